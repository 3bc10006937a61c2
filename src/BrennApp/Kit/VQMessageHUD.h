// A transient banner with an icon and a short text that drops over the top edge of a
// view to report an information, a warning or an error. Windows use it through
// showMessageHUD() and hideMessageHUDs(), from any thread; the texts arrive translated.
#pragma once

#include "HUDNSView.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>

class QGraphicsOpacityEffect;
class QPixmap;
class QPropertyAnimation;
class QWidget;

enum class HudType : int {
    Info = 0,
    Warning = 1,
    Error = 2,
};

/// The kind with that raw value; no value outside 0 to 2.
std::optional<HudType> hudTypeFromRawValue(int rawValue);

/// Adds one more overlay at the top centre of host, above the ones already there, fading
/// in; with autoDisappear it fades out by itself after its time. The work is queued on the
/// main thread in call order, also when called there.
void showMessageHUD(QWidget* host, const QString& text, HudType type, bool autoDisappear);
/// Removes at once every overlay that is a direct child of host, queued like showMessageHUD().
void hideMessageHUDs(QWidget* host);

class VQMessageHUD : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* infoImageName = "hud_info";
    static constexpr const char* warningImageName = "hud_warning";
    static constexpr const char* errorImageName = "hud_error";
    static constexpr const char* closeKey = "VQMessageHUD.button.close";
    static constexpr int fadeMs = 500;

    explicit VQMessageHUD(QObject* parent = nullptr);

    /// The banner, built on first request. Once built, the controller belongs to it.
    HUDNSView* view();
    bool isViewLoaded() const { return m_view != nullptr; }

    QWidget* mainView() const { return m_mainView; }
    QLabel* textView() const { return m_textView; }
    QLabel* iconImageView() const { return m_iconImageView; }
    QString text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }
    HudType type() const { return m_type; }
    void setType(HudType type) { m_type = type; }
    bool autoDisappear() const { return m_autoDisappear; }
    void setAutoDisappear(bool autoDisappear) { m_autoDisappear = autoDisappear; }
    std::chrono::milliseconds disappearTime() const { return m_disappearTime; }
    void setDisappearTime(std::chrono::milliseconds time) { m_disappearTime = time; }

    /// Adds the banner to host on top of its children and fades it in; what
    /// showMessageHUD() does on the main thread.
    void showIn(QWidget* host);
    /// Fades out, then removes the banner.
    void dismiss();

    /// The icon of a kind, by its image name.
    static QPixmap iconForType(HudType type);
    static QString imageNameForType(HudType type);
    /// Name of the kind's background colour.
    static QString colorNameForType(HudType type);

public slots:
    void close();

private:
    void viewDidLoad();
    void viewWillAppear();
    void viewDidAppear();

    QPointer<HUDNSView> m_view;
    QPointer<QWidget> m_mainView;
    QPointer<QLabel> m_textView;
    QPointer<QLabel> m_iconImageView;
    QString m_text;
    HudType m_type = HudType::Info;
    bool m_autoDisappear = false;
    std::chrono::milliseconds m_disappearTime{3000};
    QGraphicsOpacityEffect* m_fade = nullptr;
    QPointer<QPropertyAnimation> m_fadeAnimation;
};
