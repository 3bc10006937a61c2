/*
 * Lays out the bar's buttons and turns a click on Compress or Extract into a call on the delegate,
 * with copies of the rows selected at that moment. The delegate and the file list are both set
 * after construction: without a delegate a click does nothing, and without a list the delegate
 * gets an empty one. The phone button depends on a stored setting, read once while the bar is
 * built and again after each refresh notification, and its own click just emits a signal.
 */
#include "VQFooterViewController.h"

#include "VQFile.h"
#include "VQFileListViewController.h"
#include "VQFooterViewControllerDelegate.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQAnalytics.h"
#include "BrennApp/Common/VQNotificationCenter.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Kit/CompressButton.h"
#include "BrennApp/Kit/ExtractButton.h"

#include <QHBoxLayout>
#include <QPushButton>

VQFooterViewController::VQFooterViewController(QWidget* parent)
    : QWidget(parent)
    , m_referIOSButton(new QPushButton(this))
    , m_compressButton(new CompressButton(this))
    , m_extractButton(new ExtractButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 12);
    layout->setSpacing(16);
    layout->addWidget(m_referIOSButton);
    layout->addStretch(1);
    layout->addWidget(m_compressButton);
    layout->addWidget(m_extractButton);
    // The size is frozen at the hint of this moment, so the stretch before the two buttons takes
    // up the spare width.
    m_compressButton->setFixedSize(m_compressButton->sizeHint());
    m_extractButton->setFixedSize(m_extractButton->sizeHint());
    m_referIOSButton->setFlat(true);
    m_referIOSButton->setCursor(Qt::PointingHandCursor);

    connect(m_compressButton, &QPushButton::clicked, this, &VQFooterViewController::actionCompress);
    connect(m_extractButton, &QPushButton::clicked, this, &VQFooterViewController::actionExtract);
    connect(m_referIOSButton, &QPushButton::clicked, this,
            &VQFooterViewController::actionShowReferIOS);

    m_referIOSButton->setText(localized(referIOSKey));
    // With the setting already on, the button is hidden for good and no observer is needed.
    // Otherwise the notification is the cue to read the setting again.
    if (VQUtil::boolForKey(VQSettingsKeys::alreadyInstalliPhone)) {
        m_referIOSButton->hide();
    } else {
        VQNotificationCenter::defaultCenter().observe(
            QString::fromLatin1(refreshiPhoneInstalledStatusNotification), this,
            [this](const QVariantMap&) { refreshiPhoneInstalledStatus(); });
    }
}

VQFooterViewControllerDelegate* VQFooterViewController::delegate() const
{
    // m_delegate keeps its old value when the object behind it is destroyed, and just the guard
    // turns null. The flag tells that case from a delegate that was never a QObject, which is
    // returned as it is and so has to outlive its use here.
    if (m_delegateIsObject && !m_delegateGuard)
        return nullptr;
    return m_delegate;
}

void VQFooterViewController::setDelegate(VQFooterViewControllerDelegate* delegate)
{
    m_delegate = delegate;
    // A cross-cast, as the delegate interface itself does not derive from QObject. A null delegate
    // gives a null guard and a false flag, so delegate() then returns null.
    m_delegateGuard = dynamic_cast<QObject*>(delegate);
    m_delegateIsObject = m_delegateGuard != nullptr;
}

QList<VQFile> VQFooterViewController::selectedFiles() const
{
    QList<VQFile> files;
    if (!m_fileList)
        return files;
    // The indexes must belong to the list as it is now, since at() does not accept a row out of
    // range.
    for (int row : m_fileList->selectedFileIndexes())
        files.append(m_fileList->files().at(row));
    return files;
}

void VQFooterViewController::actionCompress()
{
    if (VQFooterViewControllerDelegate* target = delegate())
        target->compressFiles(selectedFiles());
}

void VQFooterViewController::actionExtract()
{
    if (VQFooterViewControllerDelegate* target = delegate())
        target->extractTargetFiles(selectedFiles());
}

void VQFooterViewController::refreshiPhoneInstalledStatus()
{
    // Queued, so the setting is read from the event loop and not inside the notification. If two
    // refreshes are waiting, the first hides the button and the second stops at isHidden(), so the
    // event is tracked once. isHidden() is also false for a button whose window is not shown yet,
    // which isVisible() could not tell apart.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!VQUtil::boolForKey(VQSettingsKeys::alreadyInstalliPhone) ||
                m_referIOSButton->isHidden())
                return;
            VQAnalytics::trackEvent(QStringLiteral("alreadyInstalliPhone"));
            m_referIOSButton->hide();
        },
        Qt::QueuedConnection);
}

void VQFooterViewController::actionShowReferIOS()
{
    VQAnalytics::trackEvent(QStringLiteral("openreferiOSVC"));
    emit referIOSPopoverRequested(m_referIOSButton);
}
