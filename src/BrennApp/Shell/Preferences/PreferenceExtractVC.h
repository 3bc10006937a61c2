// The Extraction tab of the preferences: where extracted files go, and what happens
// around an extraction (reveal the result, move the archive to the Trash, leave out
// metadata and hidden files, the suspicious-file scan, hide when all tasks are done).
// Each control stores its setting as soon as it changes.
#pragma once

#include "PreferenceBaseVC.h"

class PreferenceFolderPopup;
class QCheckBox;
class QComboBox;
class QLabel;
class QToolButton;

class PreferenceExtractVC : public PreferenceBaseVC
{
    Q_OBJECT
public:
    explicit PreferenceExtractVC(QWidget* parent = nullptr);

    QComboBox* extractFolderPopupBtn() const;
    QToolButton* extractFolderRevealBtn() const;
    PreferenceFolderPopup* extractFolderPopup() const { return m_extractFolderPopup; }
    QCheckBox* openFolderCheckBtn() const { return m_openFolderCheckBtn; }
    QCheckBox* deleteFileCheckBtn() const { return m_deleteFileCheckBtn; }
    QCheckBox* ignoreTempCheckBtn() const { return m_ignoreTempCheckBtn; }
    QCheckBox* ignoreHiddenCheckBtn() const { return m_ignoreHiddenCheckBtn; }
    QCheckBox* suspiciousFileCheckBtn() const { return m_suspiciousFileCheckBtn; }
    QCheckBox* autoMinimizeCheckBtn() const { return m_autoMinimizeCheckBtn; }
    QString storedExtractFolder() const;

protected:
    void viewWillAppear() override;

private:
    void buildLayout();
    void setupUI();

    PreferenceFolderPopup* m_extractFolderPopup = nullptr;
    QLabel* m_extractionLocationSettingsSectionLabel = nullptr;
    QLabel* m_onExtractionFinishSettingsSectionLabel = nullptr;
    QLabel* m_extractionIgnoreSettingsSectionLabel = nullptr;
    QLabel* m_extractionSecuritySettingsSectionLabel = nullptr;
    QCheckBox* m_openFolderCheckBtn = nullptr;
    QCheckBox* m_deleteFileCheckBtn = nullptr;
    QCheckBox* m_ignoreTempCheckBtn = nullptr;
    QCheckBox* m_ignoreHiddenCheckBtn = nullptr;
    QCheckBox* m_suspiciousFileCheckBtn = nullptr;
    QCheckBox* m_autoMinimizeCheckBtn = nullptr;
};
