// The compression settings sheet: the archive's name, the folder it goes to, an optional
// password (with the recent compression passwords and the default one from the keyring)
// and the level. The main view controller presents one per request and reads the outcome
// when that sheet finishes: accepted with savePath() set, or anything else for a cancel.
#pragma once

#include "VQFile.h"

#include <QDialog>
#include <QList>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class VQRoundTexuredButton;

class ConfirmCompressionViewController : public QDialog
{
    Q_OBJECT
public:
    static constexpr int minimumLevel = 0;
    static constexpr int maximumLevel = 9;
    /// Rows of the location menu: the save folder, then the item that opens a chooser.
    static constexpr int selectedLocationIndex = 0;
    static constexpr int selectFolderIndex = 1;

    /// The sheet for these rows; parent is the window it belongs to.
    explicit ConfirmCompressionViewController(QList<VQFile> fileItems, QWidget* parent = nullptr);

    const QList<VQFile>& fileItems() const { return m_fileItems; }
    QString saveName() const { return m_saveName; }
    /// The archive's full path; empty after a cancel.
    QString savePath() const { return m_savePath; }
    QString saveFolder() const { return m_saveFolder; }
    QString saveExtension() const { return m_saveExtension; }
    /// The password as entered (empty: none). Never logged.
    QString realPassword() const { return m_realPassword; }
    QString securePassword() const { return m_securePassword; }
    bool isSecure() const { return m_isSecure; }
    /// The level the slider shows.
    int compressionLevel() const;
    /// Whether the default password is still awaited from the keyring: Compress waits
    /// until it comes or the user types or chooses a password.
    bool isReadingDefaultPassword() const { return m_readingDefaultPassword; }

    // The sheet's controls.
    QLabel* compressSettingsLabel() const { return m_compressSettingsLabel; }
    QLabel* compressionNameLabel() const { return m_compressionNameLabel; }
    QLabel* compressionLocationLabel() const { return m_compressionLocationLabel; }
    QLabel* compressionPasswordLabel() const { return m_compressionPasswordLabel; }
    QLabel* compressionStradegyLabel() const { return m_compressionStradegyLabel; }
    QLineEdit* savePathTextField() const { return m_savePathTextField; }
    QLineEdit* nameTextField() const { return m_nameTextField; }
    QComboBox* saveLocationPopupBtn() const { return m_saveLocationPopupBtn; }
    QComboBox* passwordComboBox() const { return m_passwordComboBox; }
    QCheckBox* securePasswordBtn() const { return m_securePasswordBtn; }
    QSlider* compressLevelSlider() const { return m_compressLevelSlider; }
    QLabel* compressionSpeedMinLabel() const { return m_compressionSpeedMinLabel; }
    QLabel* compressionSpeedMaxLabel() const { return m_compressionSpeedMaxLabel; }
    /// Says that the default password could not be read; hidden otherwise.
    QLabel* defaultPasswordNoteLabel() const { return m_defaultPasswordNoteLabel; }
    VQRoundTexuredButton* cancelBtn() const { return m_cancelBtn; }
    VQRoundTexuredButton* compressBtn() const { return m_compressBtn; }

    void updateSaveName();
    void updateSavePath();
    void loadPasswords();

    // Actions.
    void selectFolderAction();
    void securePasswordAction();
    void cancelAction();
    /// Confirms when the save folder is granted; otherwise asks for a folder first.
    void compressAction();
    /// Typing in the name field.
    void nameTextDidChange(const QString& text);
    /// Typing in the password box (text is the box's new text).
    void passwordTextDidChange(const QString& text);
    /// A recent password was chosen.
    void comboBoxSelectionDidChange(int index);

    /// Escape, closing the window and Cancel all end as a cancel.
    void reject() override;

signals:
    /// The keyring answered (or failed to) for the default password.
    void defaultPasswordReadFinished();

private:
    void setupUI();
    void buildLayout();
    void passwordTouched();
    void showPassword(int caret = -1);
    void setSaveFolder(const QString& folder);
    void defaultPasswordRead(bool found, bool unavailable, const QString& password);

    const QList<VQFile> m_fileItems;
    QString m_saveName;
    QString m_savePath;
    QString m_saveFolder;
    const QString m_saveExtension = QStringLiteral("zip");
    QString m_realPassword;
    QString m_securePassword;
    bool m_isSecure = true;
    bool m_readingDefaultPassword = false;
    bool m_passwordTouched = false;
    bool m_askingForFolder = false;

    QLabel* m_compressSettingsLabel = nullptr;
    QLabel* m_compressionNameLabel = nullptr;
    QLabel* m_compressionLocationLabel = nullptr;
    QLabel* m_compressionPasswordLabel = nullptr;
    QLabel* m_compressionStradegyLabel = nullptr;
    QLineEdit* m_savePathTextField = nullptr;
    QLineEdit* m_nameTextField = nullptr;
    QComboBox* m_saveLocationPopupBtn = nullptr;
    QComboBox* m_passwordComboBox = nullptr;
    QCheckBox* m_securePasswordBtn = nullptr;
    QSlider* m_compressLevelSlider = nullptr;
    QLabel* m_compressionSpeedMinLabel = nullptr;
    QLabel* m_compressionSpeedMaxLabel = nullptr;
    QLabel* m_defaultPasswordNoteLabel = nullptr;
    VQRoundTexuredButton* m_cancelBtn = nullptr;
    VQRoundTexuredButton* m_compressBtn = nullptr;
};
