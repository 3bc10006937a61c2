// The bar at the bottom of the main window: Compress and Extract for the rows selected
// in the task list, and the small button about the companion phone application, which
// goes away for good once the user says it is installed.
#pragma once

#include <QPointer>
#include <QWidget>

class CompressButton;
class ExtractButton;
class QPushButton;
class VQFileListViewController;
class VQFooterViewControllerDelegate;

class VQFooterViewController : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char* referIOSKey = "VQFooterViewController.footer.referIOS";
    static constexpr const char* refreshiPhoneInstalledStatusNotification =
        "refreshiPhoneInstalledStatus";

    explicit VQFooterViewController(QWidget* parent = nullptr);

    QPushButton* referIOSButton() const { return m_referIOSButton; }
    CompressButton* compressButton() const { return m_compressButton; }
    ExtractButton* extractButton() const { return m_extractButton; }

    /// Held weakly: a delegate that is a QObject is forgotten when it goes away.
    VQFooterViewControllerDelegate* delegate() const;
    void setDelegate(VQFooterViewControllerDelegate* delegate);
    /// Where the selected rows come from.
    void setFileListViewController(VQFileListViewController* list) { m_fileList = list; }

    void actionCompress();
    void actionExtract();
    void actionShowReferIOS();
    void refreshiPhoneInstalledStatus();

signals:
    /// The popover about the companion application is to be shown under the button.
    void referIOSPopoverRequested(QWidget* anchor);

private:
    QList<class VQFile> selectedFiles() const;

    QPushButton* m_referIOSButton;
    CompressButton* m_compressButton;
    ExtractButton* m_extractButton;
    VQFooterViewControllerDelegate* m_delegate = nullptr;
    QPointer<QObject> m_delegateGuard;
    bool m_delegateIsObject = false;
    QPointer<VQFileListViewController> m_fileList;
};
