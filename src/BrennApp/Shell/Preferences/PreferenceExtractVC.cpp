/*
 * Builds the rows of the extraction page and ties each check box to one boolean setting. The
 * constructor first creates the widgets and rows, then reads the stored values into the boxes,
 * connects them and sets the texts. After that a click writes straight to the setting, so there is
 * no apply step. The destination menu is handed to a PreferenceFolderPopup, which reads and writes
 * its own setting and is refreshed when the page is about to appear.
 */
#include "PreferenceExtractVC.h"

#include "PreferenceFolderPopup.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

PreferenceExtractVC::PreferenceExtractVC(QWidget* parent)
    : PreferenceBaseVC(parent)
{
    // Must run before setupUI(), which uses the widgets created here; until then the member
    // pointers are null.
    buildLayout();
    setupUI();
}

void PreferenceExtractVC::buildLayout()
{
    m_extractionLocationSettingsSectionLabel = makeSectionLabel();
    // The texts are matched by position to PreferenceFolderPopup::Texts: none, select new, broken
    // location, reveal tool tip. Swapping two of them still compiles but mislabels the menu.
    m_extractFolderPopup = new PreferenceFolderPopup(
        VQSettingsKeys::FilesExtractFolder,
        {localized("PreferenceExtractVC.NSPopUpButton.menu.None"),
         localized("PreferenceExtractVC.NSPopUpButton.menu.SelectNewLocaltion"),
         localized("PreferenceExtractVC.NSPopUpButton.menu.BrokenLocation"),
         localized("PreferenceExtractVC.extractFolderRevealBtn.toolTip")},
        this);
    auto* folder = new QHBoxLayout;
    // The stretch of 1 gives the menu the spare width, so the reveal button beside it keeps its
    // own size.
    folder->addWidget(m_extractFolderPopup->popupButton(), 1);
    folder->addWidget(m_extractFolderPopup->revealButton());
    addRow(m_extractionLocationSettingsSectionLabel, folder);
    addSectionGap();

    m_onExtractionFinishSettingsSectionLabel = makeSectionLabel();
    m_openFolderCheckBtn = new QCheckBox(this);
    m_deleteFileCheckBtn = new QCheckBox(this);
    m_autoMinimizeCheckBtn = new QCheckBox(this);
    addRow(m_onExtractionFinishSettingsSectionLabel, m_openFolderCheckBtn);
    // A null label continues the section begun by the row above.
    addRow(nullptr, m_deleteFileCheckBtn);
    addRow(nullptr, m_autoMinimizeCheckBtn);
    addSectionGap();

    m_extractionIgnoreSettingsSectionLabel = makeSectionLabel();
    m_ignoreTempCheckBtn = new QCheckBox(this);
    m_ignoreHiddenCheckBtn = new QCheckBox(this);
    addRow(m_extractionIgnoreSettingsSectionLabel, m_ignoreTempCheckBtn);
    addRow(nullptr, m_ignoreHiddenCheckBtn);
    addSectionGap();

    m_extractionSecuritySettingsSectionLabel = makeSectionLabel();
    m_suspiciousFileCheckBtn = new QCheckBox(this);
    addRow(m_extractionSecuritySettingsSectionLabel, m_suspiciousFileCheckBtn);
    finishRows();
}

void PreferenceExtractVC::setupUI()
{
    // Pairs each box with its setting by name, so the order here is free and need not follow the
    // rows. A new check box needs an entry here as well as a row, or it neither shows nor stores
    // its value.
    const struct
    {
        QCheckBox* box;
        VQBoolSetting setting;
    } boxes[] = {
        {m_openFolderCheckBtn, VQSettingsKeys::OpenTargetExtractFolder},
        {m_deleteFileCheckBtn, VQSettingsKeys::DeleteArchiveFile},
        {m_ignoreTempCheckBtn, VQSettingsKeys::IgnoreTempFile},
        {m_ignoreHiddenCheckBtn, VQSettingsKeys::IgnoreAllHiddenFile},
        {m_suspiciousFileCheckBtn, VQSettingsKeys::CheckSuspiciousFile},
        {m_autoMinimizeCheckBtn, VQSettingsKeys::autoExitOnTaskCompletion},
    };
    for (const auto& [box, setting] : boxes) {
        setCheckedSilently(box, VQUtil::boolForKey(setting));
        // The setting is captured by copy because the array ends with this function while the
        // connection lives on. The clicked signal comes from the user's clicks and not from
        // setChecked(), so loading a value does not write it back.
        connect(box, &QCheckBox::clicked, this, [setting](bool on) { store(setting, on); });
    }

    m_extractionLocationSettingsSectionLabel->setText(
        localized("PreferenceExtractVC.extractionLocationSettingsSectionLabel"));
    m_onExtractionFinishSettingsSectionLabel->setText(
        localized("PreferenceExtractVC.onExtractionFinishSettingsSectionLabel"));
    m_openFolderCheckBtn->setText(
        localized("PreferenceExtractVC.onExtractionFinishSettingsOpenDesLabel"));
    m_deleteFileCheckBtn->setText(
        localized("PreferenceExtractVC.onExtractionFinishSettingsUnlinkOriginalLabel"));
    m_extractionIgnoreSettingsSectionLabel->setText(
        localized("PreferenceExtractVC.extractionIgnoreSettingsSectionLabel"));
    m_ignoreTempCheckBtn->setText(
        localized("PreferenceExtractVC.extractionIgnoreSettingsMacResForksLabel"));
    m_ignoreHiddenCheckBtn->setText(
        localized("PreferenceExtractVC.extractionIgnoreSettingsHiddenLabel"));
    m_extractionSecuritySettingsSectionLabel->setText(
        localized("PreferenceExtractVC.extractionSecuritySettingsSectionLabel"));
    m_suspiciousFileCheckBtn->setText(
        localized("PreferenceExtractVC.extractionSecuritySettingsEnableSecureExtractLabel"));
    m_autoMinimizeCheckBtn->setText(
        localized("PreferenceExtractVC.AutoMinimizeMainWindowOnAllTasksCompleted"));
}

QComboBox* PreferenceExtractVC::extractFolderPopupBtn() const
{
    return m_extractFolderPopup->popupButton();
}

QToolButton* PreferenceExtractVC::extractFolderRevealBtn() const
{
    return m_extractFolderPopup->revealButton();
}

QString PreferenceExtractVC::storedExtractFolder() const
{
    // This is the last folder the menu knew, not the setting itself: after "none" is chosen it
    // still returns the earlier path.
    return m_extractFolderPopup->storedFolder();
}

void PreferenceExtractVC::viewWillAppear()
{
    // The folder may have been removed or mounted since the page was last shown, so it is looked
    // at again. The check boxes are not reread here; they keep what setupUI() loaded and the
    // clicks since.
    m_extractFolderPopup->refresh();
}
