// The start-up promotion's window: the promoted application's icon, a title, a text and
// a download button that opens the promotion's link in the browser (the window stays).
// Every text is shown as plain text. Made once per process and reused.
#pragma once

#include <QDialog>
#include <QImage>
#include <QUrl>

#include <optional>

class QLabel;
class QPushButton;

namespace StartUpPromotion {

class StartUpPromotionWindowController : public QDialog
{
    Q_OBJECT
public:
    explicit StartUpPromotionWindowController(QWidget* parent = nullptr);

    QLabel* iconImage() const { return m_iconImage; }
    QLabel* promotionTitle() const { return m_promotionTitle; }
    QLabel* promotionDesc() const { return m_promotionDesc; }
    QPushButton* downloadBtn() const { return m_downloadBtn; }

    std::optional<QString> promotionTitleString;
    std::optional<QString> promotionDescString;
    std::optional<QString> btnTextString;
    QImage promotionIcon;
    /// Set only to a web address.
    std::optional<QUrl> downloadUrl;

    /// Copies the stored values into the window (missing texts become empty).
    void setupUI();
    /// Shows the window with the stored values, raised and active.
    void showWindow();
    /// Opens downloadUrl when it is set; the window stays open.
    void openDownloadUrl();
    void clickDownload() { openDownloadUrl(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_iconImage;
    QLabel* m_promotionTitle;
    QLabel* m_promotionDesc;
    QPushButton* m_downloadBtn;
};

} // namespace StartUpPromotion
