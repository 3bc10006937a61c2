/*
 * Runs the password pane: a default compression password kept in the keyring, and a table of saved
 * notes. The password is read asynchronously when the pane appears, mirrored between a masked and
 * a clear field, and written back when editing finishes or the pane goes away. The keyring state
 * gates this: text counts as unsaved only in the ready state and when it differs from the last
 * stored password. Writes run one at a time, and text finished during a write is saved after it.
 * The notes come from the password manager's context and reach the table through the model, whose
 * reset also refreshes the delete button.
 */
#include "PreferencePasswordVC.h"

#include "PreferencePasswordNotesModel.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQCoreDataStack.h"
#include "BrennApp/Common/VQDefaultCompressionPassword.h"
#include "BrennApp/Common/VQManagedObjectContext.h"
#include "BrennApp/Common/VQNotificationCenter.h"
#include "BrennApp/Common/VQPasswordManager.h"
#include "BrennApp/Common/VQSheetQueue.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/MainPage/VQViewController.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
constexpr int kPasswordFieldWidth = 260;
constexpr int kNotesTableHeight = 170;
} // namespace

// The order matters: buildLayout() creates the widgets and connections that setupUI() fills in,
// and the reset caused by loadNotes() then sets the delete button's first state. The keyring is
// not read here but in viewWillAppear().
PreferencePasswordVC::PreferencePasswordVC(QWidget* parent)
    : PreferenceBaseVC(parent)
    , m_notesModel(new PreferencePasswordNotesModel(this))
{
    buildLayout();
    setupUI();
    loadNotes();
}

PreferencePasswordVC::~PreferencePasswordVC() = default;

void PreferencePasswordVC::buildLayout()
{
    m_passwordSettingsForCompressionSectionLabel = makeSectionLabel();
    m_usePasswordCheckBtn = new QCheckBox(this);
    addRow(m_passwordSettingsForCompressionSectionLabel, m_usePasswordCheckBtn);

    // Two fields in one place, one of them shown: masked, or in clear.
    m_passwordSecureTextField = new QLineEdit(this);
    m_passwordSecureTextField->setEchoMode(QLineEdit::Password);
    m_passwordTextField = new QLineEdit(this);
    m_passwordTextField->setEchoMode(QLineEdit::Normal);
    auto* fields = new QHBoxLayout;
    // The check box's height serves as the left margin, which sets the fields in beneath it.
    fields->setContentsMargins(m_usePasswordCheckBtn->sizeHint().height(), 0, 0, 0);
    for (QLineEdit* field : {m_passwordSecureTextField, m_passwordTextField}) {
        field->setFixedWidth(kPasswordFieldWidth);
        fields->addWidget(field);
    }
    fields->addStretch(1);
    addRow(nullptr, fields);

    m_protectPasswordBtn = new QCheckBox(this);
    auto* protect = new QHBoxLayout;
    protect->setContentsMargins(m_usePasswordCheckBtn->sizeHint().height(), 0, 0, 0);
    protect->addWidget(m_protectPasswordBtn);
    addRow(nullptr, protect);

    m_keyringStatusLabel = makeNoteLabel();
    m_keyringStatusLabel->hide();
    auto* status = new QHBoxLayout;
    status->setContentsMargins(m_usePasswordCheckBtn->sizeHint().height(), 0, 0, 0);
    status->addWidget(m_keyringStatusLabel);
    addRow(nullptr, status);
    addSectionGap();

    m_passwordSettingsForPwNoteSectionLabel = makeSectionLabel();
    m_notesDescLabel = makeNoteLabel();
    addRow(m_passwordSettingsForPwNoteSectionLabel, m_notesDescLabel);

    m_passwordTableView = new QTableView(this);
    m_passwordTableView->setModel(m_notesModel);
    m_passwordTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_passwordTableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_passwordTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_passwordTableView->setWordWrap(false);
    m_passwordTableView->setShowGrid(false);
    m_passwordTableView->setAlternatingRowColors(true);
    m_passwordTableView->verticalHeader()->hide();
    m_passwordTableView->horizontalHeader()->setSectionResizeMode(
        PreferencePasswordNotesModel::passwordColumn, QHeaderView::Stretch);
    m_passwordTableView->horizontalHeader()->setSectionResizeMode(
        PreferencePasswordNotesModel::revealColumn, QHeaderView::ResizeToContents);
    m_passwordTableView->setFixedHeight(kNotesTableHeight);
    addRow(nullptr, m_passwordTableView);

    m_addPasswordBtn = new QPushButton(this);
    m_deletePasswordBtn = new QPushButton(this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_addPasswordBtn);
    buttons->addWidget(m_deletePasswordBtn);
    buttons->addStretch(1);
    addRow(nullptr, buttons);
    finishRows();

    // clicked is emitted for the user's clicks but not for setChecked(), so setting a box from
    // code does not run its action.
    connect(m_protectPasswordBtn, &QCheckBox::clicked, this, &PreferencePasswordVC::enablePrivacy);
    connect(m_usePasswordCheckBtn, &QCheckBox::clicked, this, &PreferencePasswordVC::usePassword);
    for (QLineEdit* field : {m_passwordSecureTextField, m_passwordTextField}) {
        // textEdited, unlike textChanged, is not emitted by setText(). That lets passwordEdited()
        // copy into the other field without being called back in a loop.
        connect(field, &QLineEdit::textEdited, this,
                [this, field](const QString& text) { passwordEdited(field, text); });
        connect(field, &QLineEdit::editingFinished, this,
                &PreferencePasswordVC::saveDefaultPassword);
    }
    connect(m_addPasswordBtn, &QPushButton::clicked, this, &PreferencePasswordVC::addPassword);
    connect(m_deletePasswordBtn, &QPushButton::clicked, this,
            &PreferencePasswordVC::deletePassword);
    // This has to follow setModel(), which gives the view a new selection model; a connection made
    // earlier would watch the old one.
    connect(m_passwordTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PreferencePasswordVC::updateDeleteButton);
    // A model reset clears the selection without emitting selectionChanged, so the button would
    // stay enabled over an empty selection without this second connection.
    connect(m_notesModel, &QAbstractItemModel::modelReset, this,
            &PreferencePasswordVC::updateDeleteButton);
}

void PreferencePasswordVC::setupUI()
{
    // The pane starts masked whatever was shown before; this also hides the clear field and the
    // reveal column.
    setPasswordProtected(true);
    setCheckedSilently(m_usePasswordCheckBtn, VQUtil::boolForKey(VQSettingsKeys::EnablePassword));
    // Nothing can be typed before the keyring has said what it holds.
    m_passwordSecureTextField->setEnabled(false);
    m_passwordTextField->setEnabled(false);

    m_passwordSettingsForCompressionSectionLabel->setText(
        localized("PreferencePasswordVC.passwordSettingsForCompressionSectionLabel"));
    m_usePasswordCheckBtn->setText(
        localized("PreferencePasswordVC.passwordSettingsForCompressionUsePwAsDefaultLabel"));
    m_passwordSettingsForPwNoteSectionLabel->setText(
        localized("PreferencePasswordVC.passwordSettingsForPwNoteSectionLabel"));
    m_protectPasswordBtn->setText(localized("PreferencePasswordVC.protectPasswordBtn"));
    m_notesDescLabel->setText(localized("PreferencePasswordVC.notes.desc"));
    m_addPasswordBtn->setText(localized("PreferencePasswordVC.addPasswordBtn"));
    m_deletePasswordBtn->setText(localized("PreferencePasswordVC.deletePasswordBtn"));
    const QString placeholder = localized("PreferencePasswordVC.passwordField.placeholder");
    for (QLineEdit* field : {m_passwordSecureTextField, m_passwordTextField}) {
        field->setPlaceholderText(placeholder);
        field->setAccessibleName(m_usePasswordCheckBtn->text());
    }
    m_passwordTableView->setAccessibleName(m_passwordSettingsForPwNoteSectionLabel->text());

    // Senders post on the GUI thread, or the centre carries the post there.
    VQNotificationCenter::defaultCenter().observe(
        QString::fromLatin1(VQViewController::savedNewPasswordToNoteNotification), this,
        [this](const QVariantMap&) { savedNewPasswordToNote(); });
}

const QList<std::shared_ptr<PassowrdNote>>& PreferencePasswordVC::passwords() const
{
    return m_notesModel->notes();
}

void PreferencePasswordVC::viewWillAppear()
{
    // A keyring that did not answer may have been started or unlocked since.
    if (m_keyringState == KeyringState::notRead || m_keyringState == KeyringState::unavailable)
        readDefaultPassword();
}

void PreferencePasswordVC::viewWillDisappear()
{
    // Catches an edit whose field has not yet reported that editing finished; without unsaved text
    // it does nothing.
    saveDefaultPassword();
}

// The default compression password

void PreferencePasswordVC::setPasswordProtected(bool isProtected)
{
    // Set first because shownPasswordField() depends on it, and a save can be triggered while the
    // fields are being swapped below.
    m_isPasswordProtected = isProtected;
    setCheckedSilently(m_protectPasswordBtn, isProtected);
    QLineEdit* shown = isProtected ? m_passwordSecureTextField : m_passwordTextField;
    QLineEdit* hidden = isProtected ? m_passwordTextField : m_passwordSecureTextField;
    // The text must be copied before the other field is hidden. Hiding a focused field can emit
    // editingFinished, and the save that follows reads the field of the new mode.
    shown->setText(hidden->text());
    // Asked before hide(), since a hidden field loses the focus; the user can then go on typing in
    // the field that replaces it.
    const bool hadFocus = hidden->hasFocus();
    hidden->hide();
    shown->show();
    if (hadFocus)
        shown->setFocus();
    m_notesModel->setMasked(isProtected);
    // With every password in clear, revealing single rows has no effect, so the column goes away.
    // The model keeps its revealed rows, and they show again when masking returns.
    m_passwordTableView->setColumnHidden(PreferencePasswordNotesModel::revealColumn, !isProtected);
}

void PreferencePasswordVC::enablePrivacy()
{
    setPasswordProtected(m_protectPasswordBtn->isChecked());
}

void PreferencePasswordVC::usePassword()
{
    store(VQSettingsKeys::EnablePassword, m_usePasswordCheckBtn->isChecked());
}

QLineEdit* PreferencePasswordVC::shownPasswordField() const
{
    return m_isPasswordProtected ? m_passwordSecureTextField : m_passwordTextField;
}

void PreferencePasswordVC::passwordEdited(QLineEdit* from, const QString& text)
{
    // Both fields hold the same password at every moment.
    QLineEdit* other =
        from == m_passwordSecureTextField ? m_passwordTextField : m_passwordSecureTextField;
    other->setText(text);
    // Typed back to what the keyring holds: nothing is left unsaved.
    if (m_lastSaveFailed && !hasUnsavedPassword()) {
        m_lastSaveFailed = false;
        showKeyringStatus(QString(), false);
    }
}

bool PreferencePasswordVC::hasUnsavedPassword() const
{
    // The comparison is with the last text read from or written to the keyring. With "abc" stored,
    // "abcd" is unsaved, and so is an emptied field, which is how a stored password gets removed.
    // In any state but ready the answer is false, so neither a pending nor a failed read can lead
    // to a write.
    return m_keyringState == KeyringState::ready &&
        shownPasswordField()->text() != m_storedPassword;
}

void PreferencePasswordVC::showKeyringStatus(const QString& text, bool isError)
{
    m_keyringStatusLabel->setText(text);
    setNoteIsError(m_keyringStatusLabel, isError);
    m_keyringStatusLabel->setVisible(!text.isEmpty());
    // Showing or hiding the label alters the height of the pane's content.
    noteContentHeightChanged();
}

void PreferencePasswordVC::readDefaultPassword()
{
    // This state blocks both a second read from viewWillAppear() and any save until the answer
    // comes.
    m_keyringState = KeyringState::reading;
    m_passwordSecureTextField->setEnabled(false);
    m_passwordTextField->setEnabled(false);
    showKeyringStatus(localized("PreferencePasswordVC.keyring.reading"), false);
    // The answer may come after the pane is destroyed; the guarded pointer is then null and the
    // answer is dropped.
    QPointer<PreferencePasswordVC> self(this);
    VQDefaultCompressionPassword::read([self](const VQSecretStore::Result& result) {
        if (self)
            self->defaultPasswordRead(int(result.status), result.secret);
    });
}

void PreferencePasswordVC::defaultPasswordRead(int status, const QString& password)
{
    // Undoes the conversion to int made by the callback in readDefaultPassword().
    const auto answer = VQSecretStore::Status(status);
    if (answer == VQSecretStore::Status::unavailable) {
        // The fields stay disabled, and this state makes the next viewWillAppear() try again.
        m_keyringState = KeyringState::unavailable;
        m_storedPassword.clear();
        m_passwordSecureTextField->clear();
        m_passwordTextField->clear();
        showKeyringStatus(localized("PreferencePasswordVC.keyring.unavailable"), true);
        emit defaultPasswordReadFinished();
        return;
    }
    m_keyringState = KeyringState::ready;
    // Any answer other than found or unavailable is treated as an empty password. The fields are
    // still enabled, so a first password can be typed.
    m_storedPassword = answer == VQSecretStore::Status::found ? password : QString();
    m_lastSaveFailed = false;
    // Both fields are set to the same text as m_storedPassword, so nothing counts as unsaved after
    // a read.
    m_passwordSecureTextField->setText(m_storedPassword);
    m_passwordTextField->setText(m_storedPassword);
    m_passwordSecureTextField->setEnabled(true);
    m_passwordTextField->setEnabled(true);
    showKeyringStatus(QString(), false);
    emit defaultPasswordReadFinished();
}

void PreferencePasswordVC::saveDefaultPassword()
{
    // Before the keyring has answered the field holds nothing of the user's: writing it
    // would delete the stored password.
    if (!hasUnsavedPassword())
        return;
    // Only one write runs at a time. The flag holds no text: the later save reads the field again,
    // so several edits during one write lead to a single further write of the newest text. For
    // example, if "abc" is finished while "ab" is being written, "ab" becomes the stored text,
    // "abc" differs from it, and "abc" is written next.
    if (m_saving) {
        m_saveAgain = true;
        return;
    }
    m_saving = true;
    // The text is captured by value, because the field may change before the answer; what was
    // written, not what is shown then, becomes m_storedPassword.
    const QString password = shownPasswordField()->text();
    QPointer<PreferencePasswordVC> self(this);
    VQDefaultCompressionPassword::write(
        password, [self, password](const VQSecretStore::Result& result) {
            if (self)
                self->defaultPasswordWritten(result.status == VQSecretStore::Status::found,
                                             password);
        });
}

void PreferencePasswordVC::defaultPasswordWritten(bool saved, const QString& written)
{
    // Cleared before the follow-up save below, which would otherwise only set m_saveAgain once
    // more and never write.
    m_saving = false;
    m_lastSaveFailed = !saved;
    if (saved) {
        // Updated only on success. After a failure the field still differs from it, so the next
        // save tries the same text again.
        m_storedPassword = written;
        showKeyringStatus(QString(), false);
    } else {
        // The keyring keeps what it held; the field keeps what was typed, marked unsaved.
        showKeyringStatus(localized("PreferencePasswordVC.keyring.saveFailed"), true);
    }
    // Reports the write that has just ended; a follow-up write started below emits its own signal.
    emit defaultPasswordSaveFinished(saved);
    // Typed again while the keyring was busy: that text is saved now.
    if (std::exchange(m_saveAgain, false))
        saveDefaultPassword();
}

// The password notes

void PreferencePasswordVC::loadNotes()
{
    // Stays empty when there is no stack, so the table is then cleared.
    QList<std::shared_ptr<PassowrdNote>> notes;
    if (VQCoreDataStack* stack = VQPasswordManager::shared().stack())
        notes = stack->backgroundContext()->fetch<PassowrdNote>(VQFetchRequest());
    m_notesModel->setNotes(std::move(notes));
}

void PreferencePasswordVC::savedNewPasswordToNote()
{
    loadNotes();
}

void PreferencePasswordVC::addPassword()
{
    // One sheet at a time: m_addingNote stays set from here until the sheet finishes, so repeated
    // clicks do not queue more of them.
    if (!window()->isVisible() || m_addingNote)
        return;
    m_addingNote = true;
    auto* sheet = new QInputDialog(window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setInputMode(QInputDialog::TextInput);
    sheet->setTextEchoMode(QLineEdit::Normal);
    sheet->setLabelText(localized("PreferencePasswordVC.Alert.Message.Text"));
    sheet->setOkButtonText(localized("PreferencePasswordVC.Alert.Button.OK"));
    sheet->setCancelButtonText(localized("PreferencePasswordVC.Alert.Button.Cancel"));
    if (auto* input = sheet->findChild<QLineEdit*>())
        input->setMinimumWidth(kPasswordFieldWidth);
    // textValueSelected comes only when the sheet is accepted, so cancelling inserts nothing.
    // finished comes either way, which is why the flag is cleared there.
    connect(sheet, &QInputDialog::textValueSelected, this, &PreferencePasswordVC::insertNote);
    connect(sheet, &QDialog::finished, this, [this] { m_addingNote = false; });
    VQSheetQueue::present(window(), sheet);
    emit addPasswordSheetOpened(sheet);
}

void PreferencePasswordVC::insertNote(const QString& text)
{
    // Spaces decide only whether anything was typed; the note keeps them.
    if (text.trimmed().isEmpty())
        return;
    // The table is fetched again only after a successful insert; otherwise the rows and their
    // selection stay as they are.
    if (VQPasswordManager::shared().insertPasswordNote(text))
        loadNotes();
}

void PreferencePasswordVC::deletePassword()
{
    QList<int> rows;
    for (const QModelIndex& index : m_passwordTableView->selectionModel()->selectedRows())
        rows.append(index.row());
    if (rows.isEmpty())
        return;
    // Puts the notes in table order whatever order they were selected in: rows 4 and 1 become 1
    // and 4.
    std::sort(rows.begin(), rows.end());
    QList<std::shared_ptr<PassowrdNote>> collected;
    // Row numbers hold only until the model is reset, so they are turned into notes first. The
    // shared pointers also keep those notes alive through the deletion.
    for (int row : std::as_const(rows))
        collected.append(passwords().at(row));
    QList<std::shared_ptr<PassowrdNote>> kept;
    for (const auto& note : passwords()) {
        // Compares pointers, not passwords, so another note with the same password is kept.
        if (!collected.contains(note))
            kept.append(note);
    }
    if (VQCoreDataStack* stack = VQPasswordManager::shared().stack()) {
        const auto context = stack->backgroundContext();
        // The lambda captures locals by reference, which relies on this call not returning before
        // the work is done.
        context->performAndWait([&] {
            for (const auto& note : std::as_const(collected)) {
                // The record is looked up by its ID in the context that deletes it; a note with no
                // record there is skipped.
                if (const auto record = context->objectWithID(note->objectID()))
                    context->deleteObject(record);
            }
            stack->saveContext();
        });
    }
    // The table takes the filtered list without a new fetch. The same note objects pass through,
    // so revealed rows among them stay revealed, and the reset disables the delete button.
    m_notesModel->setNotes(std::move(kept));
}

void PreferencePasswordVC::updateDeleteButton()
{
    // Runs after each selection change and each model reset, so the button is enabled only while a
    // row is selected.
    m_deletePasswordBtn->setEnabled(m_passwordTableView->selectionModel()->hasSelection());
}
