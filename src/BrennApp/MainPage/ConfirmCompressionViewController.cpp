/*
 * Collects the settings for a new archive and ends as accepted with a full path, or as rejected
 * with an empty one. Edits of the name or the folder flow into m_savePath through
 * updateSavePath(). The password is held twice, as the real text and as its bullets; the handlers
 * update both and then call showPassword(), which puts one of them in the field. A default
 * password may arrive later through a callback, and Compress waits for it unless the user enters a
 * password first. Compressing checks that the target folder is writable and otherwise asks for
 * another.
 */
#include "ConfirmCompressionViewController.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQBookMarkCacher.h"
#include "BrennApp/Common/VQDefaultCompressionPassword.h"
#include "BrennApp/Common/VQFileChooser.h"
#include "BrennApp/Common/VQPasswordManager.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Kit/VQMessageHUD.h"
#include "BrennApp/Kit/VQNamedColors.h"
#include "BrennApp/Kit/VQRoundTexuredButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSlider>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace {

// Characters as the user sees them, before a UTF-16 position: one bullet each.
int clustersBefore(const QString& text, int position)
{
    // toNextBoundary() returns -1 at the end, which stops the loop, also at once for an empty
    // text. A letter followed by an emoji of two UTF-16 units, with position 3, counts 2.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.left(position));
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString bulletsFor(const QString& password)
{
    // The password is passed as if it had just been entered into an empty, unmasked field; of the
    // result, just the bullets are used.
    return VQUtil::updateMaskedPassword(false, QString(), password, QString(), 0).maskedText;
}

} // namespace

ConfirmCompressionViewController::ConfirmCompressionViewController(QList<VQFile> fileItems,
                                                                   QWidget* parent)
    : QDialog(parent)
    , m_fileItems(std::move(fileItems))
{
    // The controls must exist before setupUI() fills them, and setupUI() also starts the read of
    // the default password.
    buildLayout();
    setupUI();
}

void ConfirmCompressionViewController::buildLayout()
{
    m_compressSettingsLabel = new QLabel(this);
    QFont titleFont = m_compressSettingsLabel->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    m_compressSettingsLabel->setFont(titleFont);
    m_compressionNameLabel = new QLabel(this);
    m_compressionLocationLabel = new QLabel(this);
    m_compressionPasswordLabel = new QLabel(this);
    m_compressionStradegyLabel = new QLabel(this);

    m_nameTextField = new QLineEdit(this);
    m_saveLocationPopupBtn = new QComboBox(this);
    // Two empty rows, so that setItemText() finds selectedLocationIndex and selectFolderIndex when
    // the texts are set later.
    m_saveLocationPopupBtn->addItem(QString());
    m_saveLocationPopupBtn->addItem(QString());
    m_savePathTextField = new QLineEdit(this);
    m_savePathTextField->setReadOnly(true);
    m_savePathTextField->setFrame(false);

    m_passwordComboBox = new QComboBox(this);
    m_passwordComboBox->setEditable(true);
    // Neither the typed (masked) text nor a guess from the recent passwords may end up
    // among the items.
    m_passwordComboBox->setInsertPolicy(QComboBox::NoInsert);
    m_passwordComboBox->setCompleter(nullptr);
    m_securePasswordBtn = new QCheckBox(this);
    m_defaultPasswordNoteLabel = new QLabel(this);
    m_defaultPasswordNoteLabel->setWordWrap(true);
    m_defaultPasswordNoteLabel->hide();

    m_compressLevelSlider = new QSlider(Qt::Horizontal, this);
    m_compressLevelSlider->setRange(minimumLevel, maximumLevel);
    m_compressLevelSlider->setTickPosition(QSlider::TicksBelow);
    m_compressLevelSlider->setPageStep(1);
    m_compressionSpeedMinLabel = new QLabel(this);
    m_compressionSpeedMaxLabel = new QLabel(this);

    m_cancelBtn = new VQRoundTexuredButton(this);
    m_compressBtn = new VQRoundTexuredButton(this);
    m_compressBtn->setBgColor(
        VQNamedColors::color(QString::fromLatin1(VQNamedColors::actionButtonTint)));
    m_compressBtn->setDefault(true);
    // In a dialog, an auto-default button takes over the Enter key while it has the focus; without
    // this, Enter on a focused Cancel button would follow that rule.
    m_cancelBtn->setAutoDefault(false);

    auto* password = new QHBoxLayout;
    password->addWidget(m_passwordComboBox, 1);
    password->addWidget(m_securePasswordBtn);
    auto* level = new QHBoxLayout;
    level->addWidget(m_compressionSpeedMinLabel);
    level->addWidget(m_compressLevelSlider, 1);
    level->addWidget(m_compressionSpeedMaxLabel);
    auto* form = new QFormLayout;
    form->addRow(m_compressionNameLabel, m_nameTextField);
    form->addRow(m_compressionLocationLabel, m_saveLocationPopupBtn);
    form->addRow(QString(), m_savePathTextField);
    form->addRow(m_compressionPasswordLabel, password);
    form->addRow(QString(), m_defaultPasswordNoteLabel);
    form->addRow(m_compressionStradegyLabel, level);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancelBtn);
    buttons->addWidget(m_compressBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_compressSettingsLabel);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(520);

    // textEdited, activated and clicked report user actions, not setText(), setCurrentIndex() or
    // setChecked(). The handlers below can therefore change these controls without calling
    // themselves again; with textChanged, showPassword() would re-enter passwordTextDidChange().
    connect(m_nameTextField, &QLineEdit::textEdited, this,
            &ConfirmCompressionViewController::nameTextDidChange);
    connect(m_passwordComboBox->lineEdit(), &QLineEdit::textEdited, this,
            &ConfirmCompressionViewController::passwordTextDidChange);
    connect(m_passwordComboBox, &QComboBox::activated, this,
            &ConfirmCompressionViewController::comboBoxSelectionDidChange);
    connect(m_securePasswordBtn, &QAbstractButton::clicked, this,
            &ConfirmCompressionViewController::securePasswordAction);
    connect(m_saveLocationPopupBtn, &QComboBox::activated, this, [this](int index) {
        if (index == selectFolderIndex)
            selectFolderAction();
    });
    connect(m_cancelBtn, &QAbstractButton::clicked, this,
            &ConfirmCompressionViewController::cancelAction);
    connect(m_compressBtn, &QAbstractButton::clicked, this,
            &ConfirmCompressionViewController::compressAction);
}

void ConfirmCompressionViewController::setupUI()
{
    setWindowTitle(localized("CompressSettings.Title"));
    m_passwordComboBox->lineEdit()->setPlaceholderText(
        localized("ConfirmCompressionViewController.passwordComboBox.placeholderString"));
    m_compressSettingsLabel->setText(localized("CompressSettings.Title"));
    m_compressionNameLabel->setText(localized("CompressSettings.Name"));
    m_compressionLocationLabel->setText(localized("CompressSettings.Location"));
    m_compressionPasswordLabel->setText(localized("CompressSettings.Password"));
    m_compressionStradegyLabel->setText(localized("CompressSettings.Stradegy"));
    m_compressionSpeedMinLabel->setText(localized("CompressSettings.MinSpeed"));
    m_compressionSpeedMaxLabel->setText(localized("CompressSettings.MaxSpeed"));
    m_cancelBtn->setText(localized("CompressSettings.Cancel"));
    m_compressBtn->setText(localized("CompressSettings.Compress"));
    m_saveLocationPopupBtn->setItemText(selectFolderIndex,
                                        localized("CompressSettings.SelectFoler"));
    m_securePasswordBtn->setText(
        localized("ConfirmCompressionViewController.securePasswordBtn.title"));
    m_securePasswordBtn->setChecked(m_isSecure);
    m_defaultPasswordNoteLabel->setText(
        localized("ConfirmCompressionViewController.Misc.DefaultPasswordUnavailable"));

    QStringList paths;
    for (const VQFile& file : m_fileItems)
        paths.append(file.fileObject.path());
    // Folder and name come first, because updateSavePath() joins the two.
    setSaveFolder(VQUtil::defaultCompressDestination(paths));
    updateSaveName();
    updateSavePath();
    loadPasswords();
    // Clamped while still 64 bits wide, so that the conversion to int cannot overflow: a stored 12
    // becomes 9 and -1 becomes 0.
    m_compressLevelSlider->setValue(int(std::clamp<qint64>(
        VQUtil::integerForKey(VQSettingsKeys::CompressionLevel), minimumLevel, maximumLevel)));
}

int ConfirmCompressionViewController::compressionLevel() const
{
    return m_compressLevelSlider->value();
}

// Leaves m_savePath alone: the caller has to rebuild it afterwards, with updateSavePath() or by
// hand.
void ConfirmCompressionViewController::setSaveFolder(const QString& folder)
{
    m_saveFolder = folder;
    m_saveLocationPopupBtn->setItemText(selectedLocationIndex, folder);
    m_saveLocationPopupBtn->setCurrentIndex(selectedLocationIndex);
}

// A single item lends its whole file name, extension included, so "report.txt" leads to
// "report.txt.zip"; several items, or none, get the default name. Setting the field does not
// trigger nameTextDidChange(), so updateSavePath() must follow.
void ConfirmCompressionViewController::updateSaveName()
{
    m_saveName = m_fileItems.size() == 1
        ? QFileInfo(m_fileItems.first().fileObject.path()).fileName()
        : localized("ConfirmCompressionViewController.Misc.DefaultArchiveName");
    m_nameTextField->setText(m_saveName);
}

void ConfirmCompressionViewController::updateSavePath()
{
    m_savePath = QDir(m_saveFolder).filePath(m_saveName + QLatin1Char('.') + m_saveExtension);
    m_savePathTextField->setText(m_savePath);
}

void ConfirmCompressionViewController::loadPasswords()
{
    // The recent passwords first: replacing the items must not replace what is shown.
    const QString shown = m_passwordComboBox->currentText();
    m_passwordComboBox->clear();
    m_passwordComboBox->addItems(VQPasswordManager::shared().retrieveCompressPassword());
    // Filling an empty combo box selects its first item and shows it in the field. Dropping the
    // selection and restoring the text keeps a recent password from appearing as if it had been
    // entered.
    m_passwordComboBox->setCurrentIndex(-1);
    m_passwordComboBox->setEditText(shown);

    if (!VQUtil::boolForKey(VQSettingsKeys::EnablePassword))
        return;
    // Set before the read starts, so that even an answer given during the call would find the
    // waiting state and end it.
    m_readingDefaultPassword = true;
    m_compressBtn->setEnabled(false);
    // The answer may come after the sheet is gone; the pointer is null by then and the answer is
    // dropped.
    QPointer<ConfirmCompressionViewController> self(this);
    // A status that is neither found nor unavailable ends the wait with no password and no note.
    VQDefaultCompressionPassword::read([self](const VQSecretStore::Result& result) {
        if (self)
            self->defaultPasswordRead(result.status == VQSecretStore::Status::found,
                                      result.status == VQSecretStore::Status::unavailable,
                                      result.secret);
    });
}

void ConfirmCompressionViewController::defaultPasswordRead(bool found, bool unavailable,
                                                           const QString& password)
{
    // What the user typed or chose meanwhile stays.
    if (!m_passwordTouched) {
        m_readingDefaultPassword = false;
        m_compressBtn->setEnabled(true);
        if (found && !password.isEmpty()) {
            m_realPassword = password;
            m_securePassword = bulletsFor(password);
            // Follows the current state of the checkbox, since switching the masking during the
            // wait does not count as touching the password.
            showPassword();
        }
        m_defaultPasswordNoteLabel->setVisible(unavailable);
    }
    // Emitted even when the answer was ignored in favour of the user's password.
    emit defaultPasswordReadFinished();
}

// Called by the typing and choosing handlers before they store the new password. From then on,
// defaultPasswordRead() discards a late answer.
void ConfirmCompressionViewController::passwordTouched()
{
    m_passwordTouched = true;
    // The user's own password wins: a keyring that is slow to answer holds nothing up.
    if (m_readingDefaultPassword) {
        m_readingDefaultPassword = false;
        m_compressBtn->setEnabled(true);
    }
    m_defaultPasswordNoteLabel->hide();
}

// Both stored forms must be up to date before this call. Without a caret the cursor stays where
// setText() leaves it, at the end.
void ConfirmCompressionViewController::showPassword(int caret)
{
    QLineEdit* field = m_passwordComboBox->lineEdit();
    field->setText(m_isSecure ? m_securePassword : m_realPassword);
    if (caret >= 0)
        field->setCursorPosition(caret);
}

void ConfirmCompressionViewController::nameTextDidChange(const QString& text)
{
    m_saveName = text;
    updateSavePath();
}

void ConfirmCompressionViewController::passwordTextDidChange(const QString& text)
{
    QLineEdit* field = m_passwordComboBox->lineEdit();
    // Read before showPassword() replaces the text and moves the cursor.
    const int caret = field->hasSelectedText() ? field->selectionStart() : field->cursorPosition();
    passwordTouched();
    // While masked, the field holds bullets mixed with the characters just typed, so its text
    // alone is not the password. The previous bullets, the previous password and the caret go
    // along to work out what the edit changed.
    const VQUtil::MaskedPasswordEdit edit =
        VQUtil::updateMaskedPassword(m_isSecure, m_securePassword, text, m_realPassword, caret);
    m_realPassword = edit.password;
    m_securePassword = edit.maskedText;
    // The caret counts UTF-16 units, but the field will hold one bullet per visible character. An
    // emoji of two units typed after three bullets leaves the caret at 5; clustersBefore() gives
    // 4, just behind the new bullet.
    showPassword(m_isSecure ? clustersBefore(text, caret) : caret);
}

void ConfirmCompressionViewController::comboBoxSelectionDidChange(int index)
{
    if (index < 0 || index >= m_passwordComboBox->count())
        return;
    passwordTouched();
    m_realPassword = m_passwordComboBox->itemText(index);
    m_securePassword = bulletsFor(m_realPassword);
    // A chosen recent password stays readable, as the list showed it.
    m_isSecure = false;
    // setChecked() does not emit clicked, so securePasswordAction() does not run and the box has
    // to be brought in line here.
    m_securePasswordBtn->setChecked(false);
    showPassword();
}

// Takes the mode from the checkbox, so a direct caller must set that first. The password itself
// does not change; when masking starts, the bullets are made anew from it.
void ConfirmCompressionViewController::securePasswordAction()
{
    m_isSecure = m_securePasswordBtn->isChecked();
    if (m_isSecure)
        m_securePassword = bulletsFor(m_realPassword);
    showPassword();
}

void ConfirmCompressionViewController::selectFolderAction()
{
    QPointer<ConfirmCompressionViewController> self(this);
    chooseFolderSheet(this, QString(), QString(), QUrl::fromLocalFile(m_saveFolder),
                      [self](std::optional<QUrl> chosen) {
                          if (!self)
                              return;
                          if (chosen) {
                              VQBookMarkCacher::shared().store({*chosen});
                              self->setSaveFolder(chosen->toLocalFile());
                          }
                          // Opening the chooser left the menu on its chooser row. It goes back to
                          // the folder row after a cancel too, where the old folder still stands.
                          self->m_saveLocationPopupBtn->setCurrentIndex(selectedLocationIndex);
                          self->updateSavePath();
                      });
}

// Goes through the override below, which also clears the path.
void ConfirmCompressionViewController::cancelAction()
{
    reject();
}

void ConfirmCompressionViewController::reject()
{
    // Cleared before QDialog::reject() emits its signals, so that a slot reading savePath()
    // already finds it empty.
    m_savePath.clear();
    QDialog::reject();
}

// Accepts at once if the target folder is writable. Otherwise a chooser opens and its callback
// accepts later, so a return from here does not mean that the sheet has finished.
void ConfirmCompressionViewController::compressAction()
{
    // Blocks a second chooser while one is open. The wait for the default password is tested here
    // as well as on the button, because this method can be called directly.
    if (m_askingForFolder || m_readingDefaultPassword)
        return;
    // A folder the program may write into needs no grant; the chooser is for one it
    // cannot use.
    constexpr auto write = VQBookMarkCacher::Access::write;
    // Taken from the full path, not from m_saveFolder: the name "sub/a" in "/tmp" makes "/tmp/sub"
    // the folder to check.
    const QString folder = QFileInfo(m_savePath).path();
    if (VQBookMarkCacher::shared().isAccessible(QUrl::fromLocalFile(folder), write)) {
        accept();
        return;
    }
    m_askingForFolder = true;
    QPointer<ConfirmCompressionViewController> self(this);
    chooseFolderSheet(
        this, QString(), localized("CompressSettings.Save"), QUrl::fromLocalFile(m_saveFolder),
        [self](std::optional<QUrl> chosen) {
            if (!self)
                return;
            // Reset before the outcome is looked at, so that after a cancel or an unusable folder
            // Compress can be pressed again.
            self->m_askingForFolder = false;
            // Without a usable folder the sheet stays open: try again or
            // cancel.
            if (!chosen)
                return;
            VQBookMarkCacher::shared().store({*chosen});
            // Choosing a folder does not prove that it can be written to, so the same test as
            // above is repeated before accepting.
            if (!VQBookMarkCacher::shared().isAccessible(*chosen, write)) {
                showMessageHUD(
                    self,
                    localized("HUD.message.DestinationNotWritable").arg(chosen->toLocalFile()),
                    HudType::Error, true);
                return;
            }
            // The last part of the old path is kept and just the folder changes: "/a/x.zip" with
            // "/b" chosen becomes "/b/x.zip". updateSavePath() would join the typed name again,
            // along with a subfolder in it that was not checked.
            const QString name = QFileInfo(self->m_savePath).fileName();
            self->setSaveFolder(chosen->toLocalFile());
            self->m_savePath = QDir(self->m_saveFolder).filePath(name);
            self->m_savePathTextField->setText(self->m_savePath);
            self->accept();
        });
}
