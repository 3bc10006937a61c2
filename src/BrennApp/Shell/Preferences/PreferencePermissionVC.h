// The Permission tab of the preferences: lasting grants of the home folder and of folders
// on external volumes (kept by VQBookMarkCacher), the file-manager menu commands (set up
// or taken away through VQFileManagerMenus), and which of those commands the menus show
// (three switches of the settings shared with the companion).
//
// There is no sandbox here: BrennApp can reach every folder the user can, and a grant
// means that it may write into that folder without asking first. The home button follows
// a grant of exactly the home folder (a grant above home is no grant of home). The menus
// are static files on Linux, so changing a switch also has them written again.
#pragma once

#include "PreferenceBaseVC.h"

#include "BrennApp/Common/VQFileManagerMenus.h"

#include <QString>
#include <QStringList>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

class PreferencePermissionVC : public PreferenceBaseVC
{
    Q_OBJECT
public:
    enum class MenusState {
        unknown, // not asked yet
        busy, // a question or a change is under way
        missing, // in no file manager's menu
        installed,
        unavailable, // the commands cannot be set up here
    };

    explicit PreferencePermissionVC(QWidget* parent = nullptr);

    QPushButton* enableHomeFolderBtn() const { return m_enableHomeFolderBtn; }
    QPushButton* enableExternalVolumeBtn() const { return m_enableExternalVolumeBtn; }
    QPushButton* selectExtensionBtn() const { return m_selectExtensionBtn; }
    QPushButton* removeExtensionBtn() const { return m_removeExtensionBtn; }
    QCheckBox* showExtractCheckBtn() const { return m_showExtractCheckBtn; }
    QCheckBox* showCompressionCheckBtn() const { return m_showCompressionCheckBtn; }
    QCheckBox* showPreviewCheckBtn() const { return m_showPreviewCheckBtn; }
    QTableWidget* volumeTableView() const { return m_volumeTableView; }
    QLabel* permissionSettingsForFolderAccessDescLabel() const
    {
        return m_permissionSettingsForFolderAccessDescLabel;
    }
    /// What the pane says about the file-manager commands; hidden while it says nothing.
    QLabel* menusStatusLabel() const { return m_menusStatusLabel; }

    /// The home folder, fixed when the pane is made.
    QString homeFolder() const { return m_homeFolder; }
    /// The folders external volumes are mounted under (the machine's own by default).
    QStringList mountRoots() const { return m_mountRoots; }
    /// Replaces the mount roots (tests use folders of their own) and lists the grants again.
    void setMountRoots(const QStringList& roots);
    /// The granted folders on external volumes, one table row each.
    QStringList volumes() const { return m_volumes; }
    /// Whether the home folder itself is granted.
    bool isHomeFolderGranted() const;
    MenusState menusState() const { return m_menusState; }

    // Actions of the controls.
    void enableHomeFolder();
    void enableExternalVolume();
    /// Sets up the file-manager commands (only while they are missing).
    void enableExtension();
    /// Takes the file-manager commands away (only while they are in place).
    void removeExtension();
    void enableExtractAction();
    void enablePreviewAction();
    void enableCompressAction();

signals:
    /// The folder chooser of a grant has closed, whatever the user did.
    void grantChooserFinished();
    /// The file-manager commands answered (menusState() tells what they are now).
    void menusAnswered();

protected:
    void viewWillAppear() override;

private:
    void buildLayout();
    void setupUI();
    void reloadGrants();
    /// The grants of exactly the home folder (none, or one under each of its names).
    QStringList homeGrants() const;
    void updateHomeButton();
    /// Opens the grant sheet at start; chosenAction gets the folder the user chose.
    void chooseGrant(const QString& start,
                     void (PreferencePermissionVC::*chosenAction)(const QString&));
    void tableViewSelectionDidChange();
    QString selectedVolume() const;
    QString volumeChooserStart() const;
    void homeFolderChosen(const QString& path);
    void volumeChosen(const QString& path);
    void setMenuSwitch(const char* key, QCheckBox* box);
    /// Asks the menus one thing (query, install, remove); changing for install and remove.
    void askMenus(void (VQFileManagerMenus::*call)(VQFileManagerMenus::Done), bool changing);
    void queryMenus();
    void menusFinished(const VQFileManagerMenusResult& result, bool changing);
    void setMenusState(MenusState state);
    void showMenusStatus(const QString& text, bool isError);

    QLabel* m_permissionSettingsForFolderAccessSectionLabel = nullptr;
    QLabel* m_permissionSettingsForFolderAccessDescLabel = nullptr;
    QPushButton* m_enableHomeFolderBtn = nullptr;
    QTableWidget* m_volumeTableView = nullptr;
    QPushButton* m_enableExternalVolumeBtn = nullptr;
    QLabel* m_permissionSettingsForEnableContexualMenuSectionLabel = nullptr;
    QPushButton* m_selectExtensionBtn = nullptr;
    QPushButton* m_removeExtensionBtn = nullptr;
    QLabel* m_menusStatusLabel = nullptr;
    QCheckBox* m_showExtractCheckBtn = nullptr;
    QCheckBox* m_showCompressionCheckBtn = nullptr;
    QCheckBox* m_showPreviewCheckBtn = nullptr;
    QLabel* m_sharedSettingsMissingLabel = nullptr;

    const QString m_homeFolder;
    QStringList m_mountRoots;
    QStringList m_volumes;
    bool m_choosing = false;
    MenusState m_menusState = MenusState::unknown;
    /// Numbers the questions to the menus, so that only the latest answer counts.
    quint64 m_menusRequest = 0;
    /// Why the last install or removal failed, shown with the state asked for after it.
    QString m_menusChangeError;
};
