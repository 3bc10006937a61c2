/*
 * Asks for one archive's password and leaves the outcome in m_realPassword, m_isTry and
 * m_isCancel, where the closures can read it. Typing arrives in passwordEdited() and a picked note
 * in chooseNote(); both store the password and then call updateConfirmButtonTitle(), which decides
 * whether confirming means trying the saved notes. The buttons, Escape and closing the window all
 * meet in finishWith(), which runs the matching closure at most once and then ends the dialog. The
 * closures therefore have to be set before the user can answer.
 */
#include "PasswordInputViewController.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQPasswordManager.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Kit/VQRoundTexuredButton.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStringListModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel* plainLabel(QWidget* parent)
{
    // Archive names and paths are shown as they are, never read as markup.
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

PasswordInputViewController::PasswordInputViewController(const VQFile& fileItem, QWidget* parent)
    : QDialog(parent)
    , m_primaryField(plainLabel(this))
    , m_secondaryField(plainLabel(this))
    , m_enterPasswordLabel(plainLabel(this))
    , m_passwordComboBox(new QLineEdit(this))
    , m_notesButton(new QToolButton(this))
    , m_completer(new QCompleter(this))
    , m_revealPasswordButton(new QCheckBox(this))
    , m_savePasswordButton(new QCheckBox(this))
    , m_applyToAllButton(new QCheckBox(this))
    , m_cancelButton(new VQRoundTexuredButton(this))
    , m_confirmButton(new VQRoundTexuredButton(this))
    , m_fileItem(fileItem)
{
    QFont headline = m_primaryField->font();
    headline.setBold(true);
    m_primaryField->setFont(headline);
    m_secondaryField->setWordWrap(true);
    m_secondaryField->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_passwordComboBox->setEchoMode(QLineEdit::Password);
    m_passwordComboBox->setMinimumWidth(260);
    m_notesButton->setArrowType(Qt::DownArrow);
    // Keeps the cursor in the password box while the list of notes is opened.
    m_notesButton->setFocusPolicy(Qt::NoFocus);
    // Push buttons in a dialog are auto-default unless told otherwise, and a focused one would
    // take Enter away from the confirm button.
    m_cancelButton->setAutoDefault(false);
    m_confirmButton->setDefault(true);
    m_confirmButton->setBgColor(QColor(0x2f, 0x7c, 0xf6));
    m_cancelButton->setMinimumSize(100, 28);
    m_confirmButton->setMinimumSize(140, 28);

    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(m_enterPasswordLabel);
    passwordRow->addWidget(m_passwordComboBox, 1);
    passwordRow->addWidget(m_notesButton);
    auto* optionsRow = new QHBoxLayout;
    optionsRow->addWidget(m_revealPasswordButton);
    optionsRow->addWidget(m_savePasswordButton);
    optionsRow->addWidget(m_applyToAllButton);
    optionsRow->addStretch(1);
    auto* buttonsRow = new QHBoxLayout;
    buttonsRow->addStretch(1);
    buttonsRow->addWidget(m_cancelButton);
    buttonsRow->addWidget(m_confirmButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_primaryField);
    layout->addWidget(m_secondaryField);
    layout->addLayout(passwordRow);
    layout->addLayout(optionsRow);
    layout->addLayout(buttonsRow);

    // textEdited fires for the user's typing but not for setText(), so chooseNote() can fill the
    // box without bringing the offers up again.
    connect(m_passwordComboBox, &QLineEdit::textEdited, this,
            &PasswordInputViewController::passwordEdited);
    connect(m_notesButton, &QToolButton::clicked, this, &PasswordInputViewController::showAllNotes);
    connect(m_completer, qOverload<const QString&>(&QCompleter::activated), this,
            &PasswordInputViewController::noteActivated);
    connect(m_revealPasswordButton, &QCheckBox::toggled, this,
            &PasswordInputViewController::securePasswordAction);
    connect(m_savePasswordButton, &QCheckBox::toggled, this,
            &PasswordInputViewController::savePasswordAction);
    connect(m_cancelButton, &QPushButton::clicked, this,
            &PasswordInputViewController::cancelAction);
    connect(m_confirmButton, &QPushButton::clicked, this,
            &PasswordInputViewController::continueAction);

    // A virtual call from a constructor runs this class's version, even if a subclass overrides
    // setupUI(). It comes after the connections, which is why signals are blocked inside it.
    setupUI();
}

void PasswordInputViewController::setupUI()
{
    m_passwordComboBox->setFocus();
    // Read first, because the placeholder, the completer, the notes button and the confirm title
    // all depend on it.
    m_pwNotes = VQPasswordManager::shared().retrievePasswordNotes();
    // An empty box tries the saved passwords only when there are some; the field is made
    // wide enough for the whole hint.
    const QString placeholder = localized(
        m_pwNotes.isEmpty() ? "PasswordInputViewController.passwordComboBox.placeholderNoNotes"
                            : "PasswordInputViewController.passwordComboBox.placeholderString");
    m_passwordComboBox->setPlaceholderText(placeholder);
    // A line edit's size hint is seventeen "x" wide plus its frame and margins.
    const QFontMetrics metrics(m_passwordComboBox->font());
    // With an "x" 7 pixels wide and a hint of 142, the frame is 142 - 119 = 23. A placeholder of
    // 300 then asks for 323, while one of 200 stays at the minimum of 260.
    const int frame =
        m_passwordComboBox->sizeHint().width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
    m_passwordComboBox->setMinimumWidth(
        std::max(260, metrics.horizontalAdvance(placeholder) + frame));

    // The list keeps the notes' order; the field itself never completes while it masks,
    // so the offers are asked for by hand (offerCompletions).
    m_completer->setModel(new QStringListModel(m_pwNotes, m_completer));
    // This and the match mode have to agree with completedString(), which offerCompletions() asks
    // before it opens the popup.
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setFilterMode(Qt::MatchStartsWith);
    // Tells the completer not to count on sorted entries; a search that assumed sorting could miss
    // notes.
    m_completer->setModelSorting(QCompleter::UnsortedModel);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    // Set this way, the completer shows its popup at the field but does not write to it;
    // noteActivated() puts the picked note in.
    m_completer->setWidget(m_passwordComboBox);
    m_notesButton->setVisible(!m_pwNotes.isEmpty());

    m_secondaryField->setText(m_fileItem ? m_fileItem->fileObject.path() : QString());
    {
        // Without the blocker, setChecked() could fire toggled and savePasswordAction() would
        // write back the setting just read.
        const QSignalBlocker block(m_savePasswordButton);
        m_savePasswordButton->setChecked(
            VQUtil::boolForKey(VQSettingsKeys::kRememberUnarchivePassword));
    }
    {
        const QSignalBlocker block(m_revealPasswordButton);
        m_revealPasswordButton->setChecked(m_isSecure);
    }

    setWindowTitle(localized("PasswordInputViewController.primaryField"));
    m_primaryField->setText(localized("PasswordInputViewController.primaryField"));
    m_enterPasswordLabel->setText(localized("PasswordInputViewController.enterPasswordLabel"));
    m_applyToAllButton->setText(localized("PasswordInputViewController.applyToAllButton"));
    m_savePasswordButton->setText(localized("PasswordInputViewController.savePasswordButton"));
    m_revealPasswordButton->setText(localized("PasswordInputViewController.revealPasswordButton"));
    m_notesButton->setToolTip(localized("PasswordInputViewController.notesButton.toolTip"));
    m_cancelButton->setText(localized("PasswordInputViewController.cancelButton"));

    updateConfirmButtonTitle();
    m_applyToAllButton->setVisible(m_applyToAll);
}

void PasswordInputViewController::setApplyToAll(bool value)
{
    // Records whether the check box is offered, not whether it is ticked; the tick stays in the
    // box itself.
    m_applyToAll = value;
    m_applyToAllButton->setVisible(value);
}

void PasswordInputViewController::updateConfirmButtonTitle()
{
    // With three notes and an empty box, confirming is a try; typing "a" makes it a plain
    // extraction. With no notes an empty box is a plain extraction too, with an empty password.
    m_isTry = m_realPassword.isEmpty() && !m_pwNotes.isEmpty();
    m_confirmButton->setText(
        m_isTry ? localized("PasswordInputViewController.confirmButton.extractWithPwNote")
                : localized("PasswordInputViewController.confirmButton.justExtract"));
}

std::optional<QString> PasswordInputViewController::completedString(const QString& typed) const
{
    // For the notes "Beta", "Alpha" and "alps", typing "AL" finds "Alpha". An empty text matches
    // the first note, if there is one.
    const QString prefix = typed.toLower();
    for (const QString& note : m_pwNotes) {
        if (note.toLower().startsWith(prefix))
            return note;
    }
    return std::nullopt;
}

void PasswordInputViewController::chooseNote(int index)
{
    // Also catches the -1 that indexOf() gives noteActivated() for an unknown note.
    if (index < 0 || index >= m_pwNotes.size())
        return;
    // Stored directly, since setText() below does not trigger passwordEdited().
    m_realPassword = m_pwNotes.at(index);
    m_passwordComboBox->setText(m_realPassword);
    // The chosen note stays in clear, as the list showed it.
    m_isSecure = false;
    m_revealPasswordButton->setChecked(false);
    // Called as well because setChecked() fires toggled only on a change; if the box was already
    // off, nothing else would set the echo mode.
    securePasswordAction(false);
    updateConfirmButtonTitle();
}

void PasswordInputViewController::passwordEdited(const QString& text)
{
    // Has to come before the title update, which reads m_realPassword.
    m_realPassword = text;
    updateConfirmButtonTitle();
    offerCompletions(text);
}

void PasswordInputViewController::offerCompletions(const QString& typed)
{
    // Hiding the popup matters when the text stops matching; otherwise the offers for the earlier
    // text would stay open.
    if (typed.isEmpty() || m_pwNotes.isEmpty() || !completedString(typed)) {
        m_completer->popup()->hide();
        return;
    }
    m_completer->setCompletionPrefix(typed);
    m_completer->complete();
}

void PasswordInputViewController::showAllNotes()
{
    // An empty prefix matches every note, whatever the box holds at the moment.
    m_completer->setCompletionPrefix(QString());
    m_completer->complete();
}

void PasswordInputViewController::noteActivated(const QString& note)
{
    // Duplicates resolve to the first one, which holds the same text and so the same password.
    chooseNote(int(m_pwNotes.indexOf(note)));
}

void PasswordInputViewController::securePasswordAction(bool on)
{
    m_isSecure = on;
    m_passwordComboBox->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
}

void PasswordInputViewController::savePasswordAction(bool on)
{
    // Written as soon as the box is toggled, so the choice stands even if the sheet is then
    // cancelled.
    VQUtil::set(on, QString::fromLatin1(VQSettingsKeys::kRememberUnarchivePassword.key));
}

void PasswordInputViewController::cancelAction()
{
    m_isCancel = true;
    // An empty box with saved notes has already set this to true; it is cleared so a cancel is not
    // taken for a try.
    m_isTry = false;
    finishWith(m_cancelClosure, false);
}

void PasswordInputViewController::continueAction()
{
    // m_isTry is left as the last title update set it, so the outcome matches what the button
    // said.
    m_isCancel = false;
    finishWith(m_confirmClosure, true);
}

void PasswordInputViewController::reject()
{
    cancelAction();
}

void PasswordInputViewController::finishWith(const std::function<void()>& closure, bool accepted)
{
    if (m_finished)
        return;
    // Set before the closure runs, so a closure that leads back here cannot answer a second time.
    m_finished = true;
    m_completer->popup()->hide();
    // Runs while the dialog is still open, so the closure can read the sheet's fields.
    if (closure)
        closure();
    // The calls name QDialog on purpose: a plain reject() would reach the override above, stop at
    // the m_finished guard and leave the dialog open.
    if (accepted)
        QDialog::accept();
    else
        QDialog::reject();
}
