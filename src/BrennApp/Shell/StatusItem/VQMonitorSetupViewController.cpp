/*
 * Asks for the folder to watch and puts the choice into effect. OK() closes the popover, checks
 * that a chooser may open, brings up the main window and starts the chooser as its sheet;
 * folderChosen() later receives the answer. By then the popover may be gone, so the callback
 * carries a copy of the actions and never uses the popover itself. The flag choosing spans the
 * time between the two and keeps a second chooser from opening.
 */
#include "VQMonitorSetupViewController.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQBookMarkCacher.h"
#include "BrennApp/Common/VQDownloadMonitorControl.h"
#include "BrennApp/Common/VQFileChooser.h"
#include "BrennApp/Common/VQNotificationCenter.h"
#include "BrennApp/Common/VQSettingsKeys.h"
#include "BrennApp/Common/VQUtil.h"

#include "Shared/VQUserDefaults.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The chooser this popover opened is still on screen.
bool choosing = false;

void folderChosen(const QList<QUrl>& urls, const VQPopoverActions& actions)
{
    // Cleared before any return, so that a cancelled or unusable choice does not block the next
    // chooser.
    choosing = false;
    if (urls.isEmpty())
        return;
    const QUrl url = urls.first();
    const QString path = url.toLocalFile();
    // Only an existing local directory is accepted. A remote address, such as an sftp one, has no
    // local path and ends here with the settings unchanged.
    if (!url.isLocalFile() || !QFileInfo(path).isDir())
        return;
    // The order matters: the status item's startDownloadMonitor() reads the stored DownloadFolder
    // and returns if it is empty, so the path must be stored before watching starts.
    VQBookMarkCacher::shared().store({url});
    VQUtil::set(path, QString::fromLatin1(VQSettingsKeys::DownloadFolder));
    VQNotificationCenter::defaultCenter().post(
        QString::fromLatin1(kMonitorFolderChangedNotification));
    if (actions.startDownloadMonitor)
        actions.startDownloadMonitor();
}

} // namespace

VQMonitorSetupViewController*
VQMonitorSetupViewController::instantiate(const VQPopoverActions& actions)
{
    return new VQMonitorSetupViewController(actions);
}

VQMonitorSetupViewController::VQMonitorSetupViewController(const VQPopoverActions& actions)
    : m_actions(actions)
{
    setObjectName(QStringLiteral("VQDownloadPermissionViewController"));
    m_permissionTitle = new QLabel(this);
    m_permissionTitle->setTextFormat(Qt::PlainText);
    m_permissionTitle->setWordWrap(true);
    m_permissionTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_okButton = new QPushButton(this);
    m_okButton->setDefault(true);
    m_okButton->setAutoDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &VQMonitorSetupViewController::OK);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_okButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->addWidget(m_permissionTitle, 1);
    layout->addLayout(buttons);
    localizeTexts();
}

void VQMonitorSetupViewController::localizeTexts()
{
    m_permissionTitle->setText(localized("VQMonitorSetupViewController.permissionTitle"));
    m_okButton->setText(localized("VQMonitorSetupViewController.okButton"));
}

void VQMonitorSetupViewController::showEvent(QShowEvent* event)
{
    // Again when it appears: the language may have changed since it was made.
    localizeTexts();
    m_okButton->setFocus();
    QWidget::showEvent(event);
}

bool VQMonitorSetupViewController::openPanelBusy()
{
    if (choosing)
        return true;
    // The flag covers the chooser opened from here; this scan finds file dialogs opened elsewhere.
    // allWidgets() also lists hidden widgets, so a dialog counts only while it is visible.
    const QWidgetList widgets = QApplication::allWidgets();
    return std::any_of(widgets.cbegin(), widgets.cend(), [](QWidget* widget) {
        return qobject_cast<QFileDialog*>(widget) && widget->isVisible();
    });
}

void VQMonitorSetupViewController::OK()
{
    // Everything below may outlive this popover: the popover's content goes when it closes.
    const VQPopoverActions actions = m_actions;
    if (actions.closePopover)
        actions.closePopover();
    // The popover is closed by now even if nothing follows. Monitoring may have been switched off
    // while it was open, and then no folder is asked for.
    if (openPanelBusy() || !VQUtil::boolForKey(VQSettingsKeys::MonitorDownloadFolder))
        return;
    QWidget* window = actions.mainWindow ? actions.mainWindow() : nullptr;
    if (!window)
        return;
    // The chooser is a sheet of the main window, which must be on screen for it.
    if (actions.openMainWindow)
        actions.openMainWindow();

    // The chooser starts in the folder stored earlier, else in the user's downloads folder. If
    // neither is known, it gets an empty URL and no starting place is requested.
    QString start = VQUtil::standardDefaults()
                        .value(QString::fromLatin1(VQSettingsKeys::DownloadFolder))
                        .toString();
    if (start.isEmpty())
        start = VQUtil::downloadsFolderPath().value_or(QString());
    VQFileChooserOptions options;
    options.message = localized("VQMonitorSetupViewController.permissionTitle");
    options.prompt = localized("VQMonitorSetupViewController.okButton");
    options.showsHiddenFiles = false;
    options.canChooseFiles = false;
    options.canChooseDirectories = true;
    options.allowsMultipleSelection = false;
    options.directoryURL = start.isEmpty() ? QUrl() : QUrl::fromLocalFile(start);
    // Set before the call: if the answer came while the call was still running, setting it
    // afterwards would leave the flag true and openPanelBusy() would block every later chooser.
    choosing = true;
    VQFileChooser::shared().beginSheetModal(
        window, options, [actions](const QList<QUrl>& urls) { folderChosen(urls, actions); });
}
