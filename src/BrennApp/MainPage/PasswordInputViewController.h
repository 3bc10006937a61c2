// The sheet that asks for an archive's password while its extraction waits: a masked
// password box with the password book's notes to complete from or pick, the choice to
// try every saved password, and whether a password that worked is remembered.
// requestExtractionPassword() makes one per question; the sheet never stores a password.
#pragma once

#include "VQFile.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <optional>

class QCheckBox;
class QCompleter;
class QLabel;
class QLineEdit;
class QToolButton;
class VQRoundTexuredButton;

class PasswordInputViewController : public QDialog
{
    Q_OBJECT
public:
    /// fileItem is the row asked about (a copy). The notes are read here.
    explicit PasswordInputViewController(const VQFile& fileItem, QWidget* parent = nullptr);

    QLabel* primaryField() const { return m_primaryField; }
    /// Shows the archive's path, as plain text.
    QLabel* secondaryField() const { return m_secondaryField; }
    QLabel* enterPasswordLabel() const { return m_enterPasswordLabel; }
    /// The password box: masked while isSecure; its text is exactly what the user typed.
    QLineEdit* passwordComboBox() const { return m_passwordComboBox; }
    /// Opens the list of every saved note; hidden when there is none.
    QToolButton* notesButton() const { return m_notesButton; }
    /// The notes offered for the typed text, and all of them from notesButton.
    QCompleter* notesCompleter() const { return m_completer; }
    /// On: the password is masked; off: it is shown in clear.
    QCheckBox* revealPasswordButton() const { return m_revealPasswordButton; }
    QCheckBox* savePasswordButton() const { return m_savePasswordButton; }
    QCheckBox* applyToAllButton() const { return m_applyToAllButton; }
    VQRoundTexuredButton* cancelButton() const { return m_cancelButton; }
    VQRoundTexuredButton* confirmButton() const { return m_confirmButton; }

    /// Run once when the user cancels or confirms (GUI thread).
    void setCancelClosure(std::function<void()> closure) { m_cancelClosure = std::move(closure); }
    void setConfirmClosure(std::function<void()> closure) { m_confirmClosure = std::move(closure); }

    const std::optional<VQFile>& fileItem() const { return m_fileItem; }
    QString realPassword() const { return m_realPassword; }
    bool isSecure() const { return m_isSecure; }
    bool isTry() const { return m_isTry; }
    bool isCancel() const { return m_isCancel; }
    bool applyToAll() const { return m_applyToAll; }
    void setApplyToAll(bool value);
    const QStringList& pwNotes() const { return m_pwNotes; }

    /// The first note, in list order, that begins with typed when both are lower-cased
    /// (a note equal to it counts), in the note's own case; none when no note matches.
    std::optional<QString> completedString(const QString& typed) const;
    /// Takes the note at index as the password, shown in clear.
    void chooseNote(int index);

    virtual void setupUI();
    virtual void updateConfirmButtonTitle();
    virtual void savePasswordAction(bool on);
    virtual void cancelAction();
    virtual void continueAction();
    virtual void securePasswordAction(bool on);

    /// Escape and closing the window cancel, as the cancel button does.
    void reject() override;

private:
    void passwordEdited(const QString& text);
    void offerCompletions(const QString& typed);
    void showAllNotes();
    void noteActivated(const QString& note);
    void finishWith(const std::function<void()>& closure, bool accepted);

    QLabel* m_primaryField = nullptr;
    QLabel* m_secondaryField = nullptr;
    QLabel* m_enterPasswordLabel = nullptr;
    QLineEdit* m_passwordComboBox = nullptr;
    QToolButton* m_notesButton = nullptr;
    QCompleter* m_completer = nullptr;
    QCheckBox* m_revealPasswordButton = nullptr;
    QCheckBox* m_savePasswordButton = nullptr;
    QCheckBox* m_applyToAllButton = nullptr;
    VQRoundTexuredButton* m_cancelButton = nullptr;
    VQRoundTexuredButton* m_confirmButton = nullptr;

    std::function<void()> m_cancelClosure;
    std::function<void()> m_confirmClosure;
    std::optional<VQFile> m_fileItem;
    QString m_realPassword;
    bool m_isSecure = true;
    bool m_isTry = false;
    bool m_isCancel = false;
    bool m_applyToAll = false;
    bool m_finished = false;
    QStringList m_pwNotes;
};
