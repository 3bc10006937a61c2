/*
 * Runs the general page: start and tray behaviour, notifications, how added files open, the
 * watched download folder, the task limit and the language. Widgets and connections are made
 * first, then the stored values are loaded in ways that do not set off the actions. Each action
 * stores its setting and, where needed, applies it at once through the injected services or the
 * shared download monitor. Notifications from that monitor bring changes made elsewhere back into
 * the controls. A language change differs from the rest: it is stored after the user confirms, and
 * the program then quits.
 */
#include "PreferenceGeneralVC.h"

#include "PreferenceFolderPopup.h"
#include "PreferenceNumberField.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQDownloadMonitorControl.h"
#include "BrennApp/Common/VQNotificationCenter.h"
#include "BrennApp/Common/VQSheetQueue.h"
#include "BrennApp/Common/VQUtil.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// First letter of every word upper case, the rest lower case, as the language's own rules
// have it.
QString capitalized(const QString& text, const QLocale& locale)
{
    // Splits at spaces alone, so the part after a hyphen stays lower case. Empty words from double
    // spaces are kept, and joining restores the same spacing. "american english" becomes "American
    // English".
    QStringList words = text.split(QLatin1Char(' '));
    for (QString& word : words) {
        if (!word.isEmpty())
            word = locale.toUpper(word.left(1)) + locale.toLower(word.mid(1));
    }
    return words.join(QLatin1Char(' '));
}

} // namespace

PreferenceGeneralVC::PreferenceGeneralVC(PreferenceServices services, QWidget* parent)
    : PreferenceBaseVC(parent)
    , m_services(std::move(services))
    , m_availableLanguages(VQUtil::languageList())
{
    // Widgets must exist before setupUI() fills them, and both must be done before the observers
    // below can call into the page.
    buildLayout();
    setupUI();
    VQNotificationCenter& center = VQNotificationCenter::defaultCenter();
    // The monitor posts from wherever it runs; the controls change on a later turn of the
    // GUI thread's loop.
    center.observe(QString::fromLatin1(kMonitorFolderChangedNotification), this,
                   [this](const QVariantMap&) {
                       // With the page as the timer's context, the call is dropped if the page is
                       // destroyed before the timer fires.
                       QTimer::singleShot(0, this, &PreferenceGeneralVC::monitorFolderChanged);
                   });
    center.observe(QString::fromLatin1(kMonitorStatusChangedNotification), this,
                   [this](const QVariantMap&) {
                       QTimer::singleShot(0, this, &PreferenceGeneralVC::monitorStatusChanged);
                   });
}

void PreferenceGeneralVC::buildLayout()
{
    m_generalSystemSettingsSectionLabel = makeSectionLabel();
    m_launchAppCheckBtn = new QCheckBox(this);
    m_hideAppIconCheckBtn = new QCheckBox(this);
    m_hideAppIconUnavailableLabel = makeNoteLabel();
    // Hidden until showTrayAvailability() has asked whether there is a tray.
    m_hideAppIconUnavailableLabel->hide();
    m_notificationCheckBtn = new QCheckBox(this);
    addRow(m_generalSystemSettingsSectionLabel, m_launchAppCheckBtn);
    addRow(nullptr, m_hideAppIconCheckBtn);
    auto* unavailable = new QHBoxLayout;
    // In line with the check box's text.
    unavailable->setContentsMargins(m_hideAppIconCheckBtn->sizeHint().height(), 0, 0, 0);
    unavailable->addWidget(m_hideAppIconUnavailableLabel);
    addRow(nullptr, unavailable);
    addRow(nullptr, m_notificationCheckBtn);
    addSectionGap();

    m_generalAddOpenBeaviorLabel = makeSectionLabel();
    m_addFileBehaviorPopupBtn = new QComboBox(this);
    // Two blank items hold the places of addToListIndex and openPreviewIndex; setupUI() fills
    // their texts by index, which works on existing items only.
    m_addFileBehaviorPopupBtn->addItem(QString());
    m_addFileBehaviorPopupBtn->addItem(QString());
    auto* addFiles = new QHBoxLayout;
    addFiles->addWidget(m_addFileBehaviorPopupBtn);
    addFiles->addStretch(1);
    addRow(m_generalAddOpenBeaviorLabel, addFiles);
    addSectionGap();

    m_generalDownloadSettingsSectionLabel = makeSectionLabel();
    m_monitorDownloadBtn = new QCheckBox(this);
    // Shares its setting with the download monitor, whose folder notification leads to a refresh
    // of this menu.
    m_downloadFolderPopup = new PreferenceFolderPopup(
        VQSettingsKeys::DownloadFolder,
        {localized("PreferenceGeneralVC.NSPopUpButton.menu.None"),
         localized("PreferenceGeneralVC.NSPopUpButton.menu.SelectNewLocaltion"),
         localized("PreferenceGeneralVC.NSPopUpButton.menu.BrokenLocation"),
         localized("PreferenceGeneralVC.downloadFolderRevealBtn.toolTip")},
        this);
    addRow(m_generalDownloadSettingsSectionLabel, m_monitorDownloadBtn);
    auto* folder = new QHBoxLayout;
    folder->setContentsMargins(m_monitorDownloadBtn->sizeHint().height(), 0, 0, 0);
    folder->addWidget(m_downloadFolderPopup->popupButton(), 1);
    folder->addWidget(m_downloadFolderPopup->revealButton());
    addRow(nullptr, folder);
    addSectionGap();

    m_generalConcurentSettingsSectionLabel = makeSectionLabel();
    m_maximumTaskStepper = new PreferenceNumberField(minimumTasks, maximumTasks, this);
    m_generalConcurentSettingsMaxTasksDesc = new QLabel(this);
    m_generalConcurentSettingsMaxTasksDesc->setTextFormat(Qt::PlainText);
    m_generalConcurentSettingsMaxTasksDesc->setWordWrap(true);
    m_generalConcurentSettingsMaxTasksDesc->setBuddy(m_maximumTaskStepper);
    auto* tasks = new QHBoxLayout;
    tasks->setSpacing(8);
    tasks->addWidget(m_maximumTaskStepper);
    tasks->addWidget(m_generalConcurentSettingsMaxTasksDesc, 1);
    addRow(m_generalConcurentSettingsSectionLabel, tasks);
    addSectionGap();

    m_languageLabel = makeSectionLabel();
    m_languagePopupBtn = new QComboBox(this);
    m_languageLabel->setBuddy(m_languagePopupBtn);
    auto* language = new QHBoxLayout;
    language->addWidget(m_languagePopupBtn);
    language->addStretch(1);
    addRow(m_languageLabel, language);
    finishRows();

    // Connected before setupUI() loads the values. The clicked and activated signals come from the
    // user, so loading does not trigger them; the spin box's valueChanged fires for changes by
    // code too and is blocked there.
    connect(m_launchAppCheckBtn, &QCheckBox::clicked, this, &PreferenceGeneralVC::launchAppAction);
    connect(m_hideAppIconCheckBtn, &QCheckBox::clicked, this, &PreferenceGeneralVC::hideAppAction);
    connect(m_notificationCheckBtn, &QCheckBox::clicked, this,
            &PreferenceGeneralVC::sendNotificationAction);
    connect(m_addFileBehaviorPopupBtn, &QComboBox::activated, this,
            &PreferenceGeneralVC::changeAddFileBehaviorAction);
    connect(m_monitorDownloadBtn, &QCheckBox::clicked, this,
            &PreferenceGeneralVC::monitorDownloadAction);
    // Both signals end in the same slot, which drops the path that folderChosen carries, because
    // the setting already holds the folder when either is emitted. Choosing "none" emits neither.
    connect(m_downloadFolderPopup, &PreferenceFolderPopup::folderReselected, this,
            &PreferenceGeneralVC::watchChosenFolder);
    connect(m_downloadFolderPopup, &PreferenceFolderPopup::folderChosen, this,
            &PreferenceGeneralVC::watchChosenFolder);
    connect(m_maximumTaskStepper, &QSpinBox::valueChanged, this,
            &PreferenceGeneralVC::changeRunningTasksAction);
    connect(m_languagePopupBtn, &QComboBox::activated, this, &PreferenceGeneralVC::changeLanguage);
}

void PreferenceGeneralVC::setupUI()
{
    setCheckedSilently(m_launchAppCheckBtn, VQUtil::boolForKey(VQSettingsKeys::EnableAutoLaunch));
    setCheckedSilently(m_hideAppIconCheckBtn,
                       VQUtil::boolForKey(VQSettingsKeys::enableHideDockerIcon));
    setCheckedSilently(m_notificationCheckBtn,
                       VQUtil::boolForKey(VQSettingsKeys::SendNotification));
    setCheckedSilently(m_monitorDownloadBtn,
                       VQUtil::boolForKey(VQSettingsKeys::MonitorDownloadFolder));
    {
        // Showing the stored count is no change of it.
        const QSignalBlocker block(m_maximumTaskStepper);
        // Clamped as a 64-bit number before it is narrowed to int. The other way round, a stored
        // 4294967299 (2^32 + 3) would wrap to 3 and look like a valid count. An out-of-range value
        // is corrected in the field, not in the setting.
        m_maximumTaskStepper->setValue(int(std::clamp<qint64>(
            VQUtil::integerForKey(VQSettingsKeys::MaximumTasks), minimumTasks, maximumTasks)));
    }

    m_generalSystemSettingsSectionLabel->setText(
        localized("PreferenceGeneralVC.generalSystemSettingsSectionLabel"));
    m_launchAppCheckBtn->setText(
        localized("PreferenceGeneralVC.generalSystemsSettingsSectionLaunchAtLoginLabel"));
    m_hideAppIconCheckBtn->setText(
        localized("PreferenceGeneralVC.generalSystemsSectionSettingsHideOnDockLabel"));
    m_hideAppIconUnavailableLabel->setText(
        localized("PreferenceGeneralVC.generalSystemsSectionSettingsHideOnDockLabel.NoTray"));
    m_notificationCheckBtn->setText(
        localized("PreferenceGeneralVC.generalSystemsSettingsSectionEnableNotif"));
    m_generalAddOpenBeaviorLabel->setText(localized("PreferenceGeneralVC.generalAddFilesBeavior"));
    m_addFileBehaviorPopupBtn->setItemText(
        addToListIndex, localized("PreferenceGeneralVC.generalAddFilesBeaviorAdd"));
    m_addFileBehaviorPopupBtn->setItemText(
        openPreviewIndex, localized("PreferenceGeneralVC.generalAddFilesBeaviorPreview"));
    m_generalDownloadSettingsSectionLabel->setText(
        localized("PreferenceGeneralVC.generalDownloadSettingsSectionLabel"));
    m_monitorDownloadBtn->setText(
        localized("PreferenceGeneralVC.generalEnableMonitorSettingsLabel"));
    m_generalConcurentSettingsSectionLabel->setText(
        localized("PreferenceGeneralVC.generalConcurentSettingsSectionLabel"));
    m_generalConcurentSettingsMaxTasksDesc->setText(
        localized("PreferenceGeneralVC.generalConcurentSettingsMaxTasksDesc"));
    m_languageLabel->setText(localized("PreferenceGeneralVC.Language"));

    // Any stored value but 1, a missing one included, shows as adding to the list. This mirrors
    // changeAddFileBehaviorAction(), which writes 1 or 0.
    m_addFileBehaviorPopupBtn->setCurrentIndex(
        VQUtil::integerForKey(VQSettingsKeys::AddFileBehavior) == 1 ? openPreviewIndex
                                                                    : addToListIndex);

    // One item for each identifier in list order, because changeLanguage() uses the menu index to
    // look up m_availableLanguages. An identifier without a display name still gets its blank
    // item; skipping it would shift the ones after it.
    for (const QString& identifier : m_availableLanguages)
        m_languagePopupBtn->addItem(languageDisplayName(identifier));
    selectCurrentLanguage();
    showTrayAvailability();
}

QComboBox* PreferenceGeneralVC::downloadMonitorPopupBtn() const
{
    return m_downloadFolderPopup->popupButton();
}

QToolButton* PreferenceGeneralVC::downloadFolderRevealBtn() const
{
    return m_downloadFolderPopup->revealButton();
}

QLineEdit* PreferenceGeneralVC::maximumTaskInput() const
{
    return m_maximumTaskStepper->input();
}

QString PreferenceGeneralVC::storedDownloadFolder() const
{
    // May still name the previous folder while the setting is empty, since the popup keeps it
    // after "none" is chosen.
    return m_downloadFolderPopup->storedFolder();
}

void PreferenceGeneralVC::viewWillAppear()
{
    // The folder and the tray can both change while the page is out of sight, so both are asked
    // about again each time.
    m_downloadFolderPopup->refresh();
    showTrayAvailability();
}

void PreferenceGeneralVC::showTrayAvailability()
{
    const bool tray = m_services.hasTray();
    // Only the control is disabled; its tick and the stored setting stay, and count again once a
    // tray is there.
    m_hideAppIconCheckBtn->setEnabled(tray);
    m_hideAppIconUnavailableLabel->setVisible(!tray);
}

void PreferenceGeneralVC::launchAppAction()
{
    const bool on = m_launchAppCheckBtn->isChecked();
    // Stored first, then undone if the login item could not be changed. For a tick that fails:
    // true is stored, the service returns false, false is stored and the box is cleared before the
    // alert appears. A failed untick goes the opposite way, back to on.
    store(VQSettingsKeys::EnableAutoLaunch, on);
    if (m_services.loginItemEnabled(VQUtil::boolForKey(VQSettingsKeys::EnableAutoLaunch)))
        return;
    // The box and the setting must not claim a login item that does not exist.
    store(VQSettingsKeys::EnableAutoLaunch, !on);
    setCheckedSilently(m_launchAppCheckBtn, !on);
    QMessageBox* alert =
        makeAlert(QMessageBox::Warning, localized("PreferenceGeneralVC.LoginItem.Failed"));
    alert->setDefaultButton(alert->addButton(localized("Error.OK"), QMessageBox::AcceptRole));
    VQSheetQueue::present(window(), alert);
}

void PreferenceGeneralVC::hideAppAction()
{
    store(VQSettingsKeys::enableHideDockerIcon, m_hideAppIconCheckBtn->isChecked());
    // Applied at once, so closing the last window follows the new choice without a restart.
    applyHideDockIconSetting(m_services.hasTray());
}

void PreferenceGeneralVC::applyHideDockIconSetting(bool trayAvailable)
{
    // Both conditions are needed. With the setting on but no tray, keepRunning is false and
    // closing the last window quits; otherwise the program would go on with neither a window nor a
    // tray icon to reach it by.
    const bool keepRunning =
        trayAvailable && VQUtil::boolForKey(VQSettingsKeys::enableHideDockerIcon);
    QApplication::setQuitOnLastWindowClosed(!keepRunning);
}

void PreferenceGeneralVC::sendNotificationAction()
{
    // The poster reads the setting for every task, so storing it is all there is to do.
    store(VQSettingsKeys::SendNotification, m_notificationCheckBtn->isChecked());
}

void PreferenceGeneralVC::changeAddFileBehaviorAction(int index)
{
    // The stored number is chosen by comparison and not copied from the index, so reordering the
    // menu does not change the meaning of saved settings.
    store(VQSettingsKeys::AddFileBehavior, qint64(index == openPreviewIndex ? 1 : 0));
}

void PreferenceGeneralVC::monitorDownloadAction()
{
    const bool on = m_monitorDownloadBtn->isChecked();
    store(VQSettingsKeys::MonitorDownloadFolder, on);
    // On as the tray menu switches it on: the watcher starts, or asks for a folder first.
    // Off only silences the offers, as the tray menu's switch does.
    if (on)
        VQDownloadMonitorControl::shared().enableDownloadMonitor();
}

void PreferenceGeneralVC::watchChosenFolder()
{
    // Read before the store below, which sets it to true; afterwards the two cases could no longer
    // be told apart. If watching was on, the monitor is started for the new folder; if not, it is
    // switched on as the check box would do it.
    const bool wasOn = VQUtil::boolForKey(VQSettingsKeys::MonitorDownloadFolder);
    // The box shows watching on for the folder just chosen, so the setting says so too.
    store(VQSettingsKeys::MonitorDownloadFolder, true);
    // Set without a click, so monitorDownloadAction() does not run and call the monitor a second
    // time.
    setCheckedSilently(m_monitorDownloadBtn, true);
    if (wasOn)
        VQDownloadMonitorControl::shared().startDownloadMonitor();
    else
        VQDownloadMonitorControl::shared().enableDownloadMonitor();
}

// The clamp repeats the field's limits for callers that pass a value directly.
void PreferenceGeneralVC::changeRunningTasksAction(int value)
{
    // The field lets only values in range through; the queue takes it at the next start.
    store(VQSettingsKeys::MaximumTasks, qint64(std::clamp(value, minimumTasks, maximumTasks)));
}

void PreferenceGeneralVC::monitorStatusChanged()
{
    // The setting is the reference here, not the notification's contents, which are ignored.
    // Updating the box does not run monitorDownloadAction(), so the change is not sent back to the
    // monitor.
    setCheckedSilently(m_monitorDownloadBtn,
                       VQUtil::boolForKey(VQSettingsKeys::MonitorDownloadFolder));
}

void PreferenceGeneralVC::monitorFolderChanged()
{
    // A refresh emits neither folderChosen nor folderReselected, so the monitor's own change does
    // not reach watchChosenFolder() and start it again.
    m_downloadFolderPopup->refresh();
}

void PreferenceGeneralVC::selectCurrentLanguage()
{
    const qsizetype index = m_availableLanguages.indexOf(VQUtil::currentLanguage());
    // Does not emit activated, so putting the selection back cannot open the restart alert. If the
    // current language is not in the list, the selection stays where it is.
    if (index >= 0)
        m_languagePopupBtn->setCurrentIndex(int(index));
}

void PreferenceGeneralVC::changeLanguage(int index)
{
    if (index < 0 || index >= m_availableLanguages.size())
        return;
    const QString identifier = m_availableLanguages.at(index);
    if (identifier == VQUtil::currentLanguage())
        return;
    // With no visible window to carry the alert the user cannot confirm, so the menu returns to
    // the language in use and nothing is stored.
    if (!window()->isVisible()) {
        selectCurrentLanguage();
        return;
    }
    QMessageBox* alert =
        makeAlert(QMessageBox::Information, localized("PreferenceGeneralVC.Language.Restart"));
    // Quitting cancels what runs: the user hears it before choosing.
    if (m_services.tasksRunning() > 0)
        alert->setInformativeText(localized("PreferenceGeneralVC.Language.Restart.RunningTasks"));
    QPushButton* ok = alert->addButton(localized("Error.OK"), QMessageBox::AcceptRole);
    alert->addButton(localized("Error.Cancel"), QMessageBox::RejectRole);
    alert->setDefaultButton(ok);
    // A copy, so that the queued quit below does not depend on this page still existing.
    const PreferenceServices services = m_services;
    // The identifier is captured by value: what gets stored is the language the alert was opened
    // for, whatever the menu shows when it closes.
    connect(alert, &QMessageBox::finished, this, [this, alert, ok, identifier, services] {
        // Escape and closing the alert count as Cancel.
        if (alert->clickedButton() != ok) {
            // The menu already moved to the new entry when the user picked it, so a refusal has to
            // move it back.
            selectCurrentLanguage();
            return;
        }
        // Stored before the quit is queued, so the choice is in place for the next start.
        VQUtil::setLanguage(identifier);
        // Once the alert has gone.
        QMetaObject::invokeMethod(
            qApp, [services] { services.quit(); }, Qt::QueuedConnection);
    });
    VQSheetQueue::present(window(), alert);
}

QString PreferenceGeneralVC::languageDisplayName(const QString& identifier)
{
    // QLocale falls back to the C locale for identifiers it does not know, so these give an empty
    // name rather than a misleading one.
    const QLocale locale(identifier);
    if (identifier.isEmpty() || locale.language() == QLocale::C)
        return QString();
    QString name;
    // A bare language ("en") is named as such, not as its first country's variant
    // ("American English").
    if (!identifier.contains(QLatin1Char('-')) && !identifier.contains(QLatin1Char('_'))) {
        // QLocale may substitute another locale when it has no data for the one asked for. The
        // check below accepts the result only if both language and territory are as requested;
        // otherwise the name stays empty and the plain locale's name is used.
        const QLocale world(locale.language(), QLocale::World);
        if (world.language() == locale.language() && world.territory() == QLocale::World)
            name = world.nativeLanguageName();
    }
    if (name.isEmpty())
        name = locale.nativeLanguageName();
    // Many languages write their own name in lower case, so "español" becomes "Español" for the
    // menu. An identifier with a region, such as "en-US", skips the branch above and keeps its
    // regional name, "American English".
    return capitalized(name, locale);
}
