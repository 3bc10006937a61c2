// The media-player offer over the preview pane for an audio or video entry: opens the
// entry's file in the maker's player when one is installed, else leads to the player's
// store page. Follows the light or dark palette. The preview window places it through
// makeForPreview, which offers nothing when there is neither a player nor a store link.
#pragma once

#include "VQAppearanceAwareView.h"

#include "BrennApp/Common/CustomXibView.h"

#include <QUrl>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

class VideoPromoteView : public VQAppearanceAwareView, public CustomXibView<VideoPromoteView>
{
    Q_OBJECT
public:
    explicit VideoPromoteView(QWidget* parent = nullptr);

    /// The view for a media file of the preview pane, or null when there is nothing to
    /// offer. The caller owns it.
    static QWidget* makeForPreview(const QUrl& mediaFileURL);
    /// The store link of this view.
    static QString storeLink();

    QPushButton* btnOpen() const { return m_btnOpen; }
    QLabel* lblAppName() const { return m_lblAppName; }
    QLabel* lblDescription() const { return m_lblDescription; }
    QWidget* paddingView() const { return m_paddingView; }
    /// The corner button that takes the offer away.
    QToolButton* btnClose() const { return m_btnClose; }

    QUrl mediaFileURL;
    std::function<void()> closeHandler;

    /// The installed player, looked up afresh.
    std::optional<QUrl> playerAppURL() const;
    /// The background of the current appearance: black or white, nine tenths opaque.
    QColor backgroundColor(bool dark) const override;

    void setupUI();
    void clickClose();
    void clickOpen();
    void openPlayerOrStore();
    void openMediaFileInPlayer();

private:
    QPushButton* m_btnOpen;
    QLabel* m_lblAppName;
    QLabel* m_lblDescription;
    QWidget* m_paddingView;
    QToolButton* m_btnClose;
};
