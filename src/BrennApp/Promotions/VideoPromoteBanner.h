// A banner of the media-player offer for a host to place over a media file's preview:
// the player's icon and name, the offer's text, Open (the file in the installed player,
// else the banner's store page) and a close button. Opening or closing removes it.
#pragma once

#include "VQAppearanceAwareView.h"

#include "BrennApp/Common/CustomXibView.h"

#include <QUrl>

#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

class VideoPromoteBanner : public VQAppearanceAwareView, public CustomXibView<VideoPromoteBanner>
{
    Q_OBJECT
public:
    explicit VideoPromoteBanner(QWidget* parent = nullptr);

    /// A banner for a media file, or null when there is nothing to offer. The caller owns it.
    static VideoPromoteBanner* makeForMediaFile(const QUrl& mediaFileURL);
    static QString storeLink();

    QLabel* lblTitle() const { return m_lblTitle; }
    QLabel* lblSubTitle() const { return m_lblSubTitle; }
    QLabel* imgViewIcon() const { return m_imgViewIcon; }
    QPushButton* btnOpen() const { return m_btnOpen; }
    QToolButton* btnClose() const { return m_btnClose; }

    QUrl mediaFileURL;
    std::function<void()> closeHandler;

    /// The background of the current appearance: the palette's control background when
    /// dark, else opaque white.
    QColor backgroundColor(bool dark) const override;

    void clickOpen();
    void clickClose();
    void openPlayerOrStore();
    void setupUI();
    void openMediaFileInPlayer();

private:
    QLabel* m_lblTitle;
    QLabel* m_lblSubTitle;
    QLabel* m_imgViewIcon;
    QPushButton* m_btnOpen;
    QToolButton* m_btnClose;
};
