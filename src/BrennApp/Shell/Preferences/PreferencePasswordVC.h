// The Password tab of the preferences: the default compression password, kept in the
// desktop's keyring, with the switch that makes new archives use it; and the password
// notes of the password book that extractions try, with adding and deleting. The main
// window's Passwords button opens the window on this tab.
//
// The keyring is read when the tab is first shown, and the fields stay disabled until the
// read has ended, so that nothing typed can race it. Only a password the user changed
// since the keyring last answered is written (when a field ends editing and when the tab
// goes); with no keyring the fields stay disabled and say why, and a refused save is
// shown and the password stays marked unsaved until a later save goes through.
#pragma once

#include "PreferenceBaseVC.h"

#include "BrennApp/Common/PassowrdNote.h"

#include <QList>
#include <QString>

#include <memory>

class PreferencePasswordNotesModel;
class QCheckBox;
class QInputDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

class PreferencePasswordVC : public PreferenceBaseVC
{
    Q_OBJECT
public:
    enum class KeyringState {
        notRead, // the tab was not shown yet
        reading,
        ready, // the keyring answered: the fields hold what it holds
        unavailable, // no keyring answered; read again when the tab is shown again
    };

    explicit PreferencePasswordVC(QWidget* parent = nullptr);
    ~PreferencePasswordVC() override;

    QLineEdit* passwordSecureTextField() const { return m_passwordSecureTextField; }
    QLineEdit* passwordTextField() const { return m_passwordTextField; }
    QCheckBox* usePasswordCheckBtn() const { return m_usePasswordCheckBtn; }
    QCheckBox* protectPasswordBtn() const { return m_protectPasswordBtn; }
    QTableView* passwordTableView() const { return m_passwordTableView; }
    QPushButton* addPasswordBtn() const { return m_addPasswordBtn; }
    QPushButton* deletePasswordBtn() const { return m_deletePasswordBtn; }
    /// What the pane says about the keyring (reading, unavailable, not saved); hidden
    /// while there is nothing to say.
    QLabel* keyringStatusLabel() const { return m_keyringStatusLabel; }
    PreferencePasswordNotesModel* notesModel() const { return m_notesModel; }
    const QList<std::shared_ptr<PassowrdNote>>& passwords() const;

    bool isPasswordProtected() const { return m_isPasswordProtected; }
    /// true: the password is masked (and so are the notes); false: shown in clear.
    void setPasswordProtected(bool isProtected);

    KeyringState keyringState() const { return m_keyringState; }
    /// Whether a write to the keyring is under way.
    bool isSavingPassword() const { return m_saving; }
    /// Whether the password shown differs from what the keyring holds.
    bool hasUnsavedPassword() const;

    // Actions of the controls.
    void enablePrivacy();
    void usePassword();
    /// Asks for a new note in a sheet of the window.
    void addPassword();
    /// Deletes the notes of the selected rows.
    void deletePassword();
    /// Loads the notes again (a note was saved elsewhere).
    void savedNewPasswordToNote();
    /// Writes the password shown to the keyring, when the user changed it.
    void saveDefaultPassword();

signals:
    /// The keyring answered a read (keyringState() tells how).
    void defaultPasswordReadFinished();
    /// The keyring answered a write.
    void defaultPasswordSaveFinished(bool saved);
    /// The sheet that asks for a new note is open.
    void addPasswordSheetOpened(QInputDialog* sheet);

protected:
    void viewWillAppear() override;
    void viewWillDisappear() override;

private:
    void buildLayout();
    void setupUI();
    void readDefaultPassword();
    void defaultPasswordRead(int status, const QString& password);
    void defaultPasswordWritten(bool saved, const QString& written);
    QLineEdit* shownPasswordField() const;
    void passwordEdited(QLineEdit* from, const QString& text);
    void showKeyringStatus(const QString& text, bool isError);
    void loadNotes();
    void insertNote(const QString& text);
    void updateDeleteButton();

    QLabel* m_passwordSettingsForCompressionSectionLabel = nullptr;
    QCheckBox* m_usePasswordCheckBtn = nullptr;
    QLineEdit* m_passwordSecureTextField = nullptr;
    QLineEdit* m_passwordTextField = nullptr;
    QCheckBox* m_protectPasswordBtn = nullptr;
    QLabel* m_keyringStatusLabel = nullptr;
    QLabel* m_passwordSettingsForPwNoteSectionLabel = nullptr;
    QLabel* m_notesDescLabel = nullptr;
    QTableView* m_passwordTableView = nullptr;
    QPushButton* m_addPasswordBtn = nullptr;
    QPushButton* m_deletePasswordBtn = nullptr;
    PreferencePasswordNotesModel* m_notesModel = nullptr;

    bool m_isPasswordProtected = true;
    KeyringState m_keyringState = KeyringState::notRead;
    /// What the keyring holds, as far as the pane knows (valid once ready).
    QString m_storedPassword;
    bool m_saving = false;
    /// A save was asked for while one was under way.
    bool m_saveAgain = false;
    bool m_lastSaveFailed = false;
    bool m_addingNote = false;
};
