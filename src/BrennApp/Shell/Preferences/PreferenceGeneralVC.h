// The General tab of the preferences: start at login, keep running in the tray, task
// notifications, what adding files does, the watched downloads folder, the number of
// archive tasks at a time and the interface language. Each control stores its setting
// as soon as it changes; the language takes effect after the restart its alert offers.
#pragma once

#include "PreferenceBaseVC.h"
#include "PreferenceServices.h"

#include <QStringList>

class PreferenceFolderPopup;
class PreferenceNumberField;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

class PreferenceGeneralVC : public PreferenceBaseVC
{
    Q_OBJECT
public:
    static constexpr int minimumTasks = 1;
    static constexpr int maximumTasks = 10;
    /// Items of the add-files menu.
    static constexpr int addToListIndex = 0;
    static constexpr int openPreviewIndex = 1;

    explicit PreferenceGeneralVC(PreferenceServices services, QWidget* parent = nullptr);

    QCheckBox* launchAppCheckBtn() const { return m_launchAppCheckBtn; }
    QCheckBox* hideAppIconCheckBtn() const { return m_hideAppIconCheckBtn; }
    /// Says why the tray option is off where no tray exists; hidden otherwise.
    QLabel* hideAppIconUnavailableLabel() const { return m_hideAppIconUnavailableLabel; }
    QCheckBox* notificationCheckBtn() const { return m_notificationCheckBtn; }
    QComboBox* addFileBehaviorPopupBtn() const { return m_addFileBehaviorPopupBtn; }
    QCheckBox* monitorDownloadBtn() const { return m_monitorDownloadBtn; }
    QComboBox* downloadMonitorPopupBtn() const;
    QToolButton* downloadFolderRevealBtn() const;
    PreferenceFolderPopup* downloadFolderPopup() const { return m_downloadFolderPopup; }
    PreferenceNumberField* maximumTaskStepper() const { return m_maximumTaskStepper; }
    QLineEdit* maximumTaskInput() const;
    QComboBox* languagePopupBtn() const { return m_languagePopupBtn; }
    /// The shipped interface languages, in the language menu's order.
    const QStringList& availableLanguages() const { return m_availableLanguages; }
    QString storedDownloadFolder() const;

    // Actions of the controls.
    void launchAppAction();
    void hideAppAction();
    void sendNotificationAction();
    void changeAddFileBehaviorAction(int index);
    void monitorDownloadAction();
    void changeRunningTasksAction(int value);
    void changeLanguage(int index);
    // The monitor's announcements.
    void monitorStatusChanged();
    void monitorFolderChanged();

    /// A language's name in that language ("English", "简体中文"); empty when unknown.
    static QString languageDisplayName(const QString& identifier);
    /// Applies "enableHideDockerIcon": with a tray, closing the last window keeps the
    /// application running; without one it always quits, or nothing would bring it back.
    static void applyHideDockIconSetting(bool trayAvailable);

protected:
    void viewWillAppear() override;

private:
    void buildLayout();
    void setupUI();
    void showTrayAvailability();
    /// A folder was chosen (or chosen again) for the watcher: watching it is on.
    void watchChosenFolder();
    void selectCurrentLanguage();

    const PreferenceServices m_services;
    const QStringList m_availableLanguages;

    QLabel* m_generalSystemSettingsSectionLabel = nullptr;
    QCheckBox* m_launchAppCheckBtn = nullptr;
    QCheckBox* m_hideAppIconCheckBtn = nullptr;
    QLabel* m_hideAppIconUnavailableLabel = nullptr;
    QCheckBox* m_notificationCheckBtn = nullptr;
    QLabel* m_generalAddOpenBeaviorLabel = nullptr;
    QComboBox* m_addFileBehaviorPopupBtn = nullptr;
    QLabel* m_generalDownloadSettingsSectionLabel = nullptr;
    QCheckBox* m_monitorDownloadBtn = nullptr;
    PreferenceFolderPopup* m_downloadFolderPopup = nullptr;
    QLabel* m_generalConcurentSettingsSectionLabel = nullptr;
    PreferenceNumberField* m_maximumTaskStepper = nullptr;
    QLabel* m_generalConcurentSettingsMaxTasksDesc = nullptr;
    QLabel* m_languageLabel = nullptr;
    QComboBox* m_languagePopupBtn = nullptr;
};
