/*
 * Builds the compression pane and ties its controls to the stored settings. The constructor
 * creates and connects the controls, then fills them from the settings with their signals blocked,
 * so that showing a value does not write it back. After that each user change goes straight to the
 * settings through its own slot, with no apply step. The target folder is handled by a separate
 * popup object, which is given its setting key and is refreshed each time the pane appears.
 */
#include "PreferenceCompressVC.h"

#include "PreferenceFolderPopup.h"
#include "PreferenceNumberField.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQSheetQueue.h"
#include "BrennApp/Common/VQUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

PreferenceCompressVC::PreferenceCompressVC(QWidget* parent)
    : PreferenceBaseVC(parent)
{
    // The order matters: setupUI() writes values and texts into controls that buildLayout()
    // creates.
    buildLayout();
    setupUI();
}

void PreferenceCompressVC::buildLayout()
{
    m_compressionTypesSettingsSectionLabel = makeSectionLabel();
    m_splitVolumeCheckBtn = new QCheckBox(this);
    m_compressionTypesSettingsVolumeSizeLabel = new QLabel(this);
    m_compressionTypesSettingsVolumeSizeLabel->setTextFormat(Qt::PlainText);
    m_volumeSizeStepper = new PreferenceNumberField(minimumVolumeSize, maximumVolumeSize, this);
    // A mnemonic in the label's text moves the focus to the size field.
    m_compressionTypesSettingsVolumeSizeLabel->setBuddy(m_volumeSizeStepper);
    addRow(m_compressionTypesSettingsSectionLabel, m_splitVolumeCheckBtn);
    // Made without a parent: addRow() hands it to the grid, which takes ownership.
    auto* volumeSize = new QHBoxLayout;
    // The left margin equals the check box's height, which indents the size under the box it
    // belongs to and follows the style and font.
    volumeSize->setContentsMargins(m_splitVolumeCheckBtn->sizeHint().height(), 0, 0, 0);
    volumeSize->addWidget(m_compressionTypesSettingsVolumeSizeLabel);
    volumeSize->addWidget(m_volumeSizeStepper);
    volumeSize->addStretch(1);
    addRow(nullptr, volumeSize);
    addSectionGap();

    m_compressionStrategySettingsSectionLabel = makeSectionLabel();
    m_compressionStrategyBestSpeedLabel = new QLabel(this);
    m_compressionStrategyBestSpeedLabel->setTextFormat(Qt::PlainText);
    m_compressionLvlSlider = new QSlider(Qt::Horizontal, this);
    // The range is set before any value is shown, because a slider forces its value into the range
    // it has at that moment.
    m_compressionLvlSlider->setRange(minimumLevel, maximumLevel);
    // The default page step is 10; with 1, a click beside the handle or a page key moves one
    // level.
    m_compressionLvlSlider->setPageStep(1);
    m_compressionLvlSlider->setTickPosition(QSlider::TicksBelow);
    m_compressionLvlSlider->setTickInterval(1);
    m_compressionStrategyBestCompressionLabel = new QLabel(this);
    m_compressionStrategyBestCompressionLabel->setTextFormat(Qt::PlainText);
    auto* level = new QHBoxLayout;
    level->setSpacing(8);
    level->addWidget(m_compressionStrategyBestSpeedLabel);
    // The slider alone has a stretch, so it takes the width the two end labels leave.
    level->addWidget(m_compressionLvlSlider, 1);
    level->addWidget(m_compressionStrategyBestCompressionLabel);
    addRow(m_compressionStrategySettingsSectionLabel, level);
    addSectionGap();

    m_compressionLocationSettingsSectionLabel = makeSectionLabel();
    // The popup receives its setting and its texts here, so setupUI() does not touch it. The four
    // texts go in by position, so their order must be kept.
    m_compressFolderPopup = new PreferenceFolderPopup(
        VQSettingsKeys::FilesCompressFolder,
        {localized("PreferenceCompressVC.NSPopUpButton.menu.compressInPlaceItem"),
         localized("PreferenceCompressVC.NSPopUpButton.menu.compressSelectNewItem"),
         localized("PreferenceCompressVC.NSPopUpButton.menu.BrokenLocation"),
         localized("PreferenceCompressVC.compressFolderRevealBtn.toolTip")},
        this);
    auto* folder = new QHBoxLayout;
    // The popup object is not placed in the layout itself; its two buttons are.
    folder->addWidget(m_compressFolderPopup->popupButton(), 1);
    folder->addWidget(m_compressFolderPopup->revealButton());
    addRow(m_compressionLocationSettingsSectionLabel, folder);
    addSectionGap();

    m_onCompressionFinishedSettingsSectionLabel = makeSectionLabel();
    m_openFolderCheckBtn = new QCheckBox(this);
    addRow(m_onCompressionFinishedSettingsSectionLabel, m_openFolderCheckBtn);
    // Must stay after the last row, since it puts the stretching row at the current end of the
    // grid.
    finishRows();

    // Check boxes are connected by clicked, which setChecked() does not emit. The size field and
    // the slider are connected by valueChanged, which setValue() does emit, so code that sets
    // those two must block their signals.
    connect(m_splitVolumeCheckBtn, &QCheckBox::clicked, this,
            &PreferenceCompressVC::splitVolumeCheckAction);
    connect(m_volumeSizeStepper, &QSpinBox::valueChanged, this,
            &PreferenceCompressVC::volumeSizeStepperAction);
    connect(m_compressionLvlSlider, &QSlider::valueChanged, this,
            &PreferenceCompressVC::sliderValueChanged);
    connect(m_openFolderCheckBtn, &QCheckBox::clicked, this,
            &PreferenceCompressVC::openTargetFolderAction);
}

void PreferenceCompressVC::setupUI()
{
    setCheckedSilently(m_splitVolumeCheckBtn, VQUtil::boolForKey(VQSettingsKeys::SplitToVolumes));
    setCheckedSilently(m_openFolderCheckBtn,
                       VQUtil::boolForKey(VQSettingsKeys::OpenTargetCompressFolder));
    {
        // Showing the stored values is no change of them.
        const QSignalBlocker blockStepper(m_volumeSizeStepper);
        const QSignalBlocker blockSlider(m_compressionLvlSlider);
        // The stored number is clamped as 64 bits before it is narrowed to int. Narrowed first,
        // 4294967301 would wrap to 5; this way it becomes the maximum. The clamped value is only
        // shown: the setting keeps its number until the user changes the field.
        m_volumeSizeStepper->setValue(
            int(std::clamp<qint64>(VQUtil::integerForKey(VQSettingsKeys::EachVolumeSize),
                                   minimumVolumeSize, maximumVolumeSize)));
        m_compressionLvlSlider->setValue(int(std::clamp<qint64>(
            VQUtil::integerForKey(VQSettingsKeys::CompressionLevel), minimumLevel, maximumLevel)));
    }

    // The texts may come after the layout, because the base class measures the pane only when its
    // preferred size is first asked for.
    m_compressionTypesSettingsSectionLabel->setText(
        localized("PreferenceCompressVC.compressionTypesSettingsSectionLabel"));
    m_splitVolumeCheckBtn->setText(
        localized("PreferenceCompressVC.compressionTypesSettingsSplitVolumeLabel"));
    m_compressionTypesSettingsVolumeSizeLabel->setText(
        localized("PreferenceCompressVC.compressionTypesSettingsVolumeSizeLabel"));
    m_compressionLocationSettingsSectionLabel->setText(
        localized("PreferenceCompressVC.compressionLocationSettingsSectionLabel"));
    m_onCompressionFinishedSettingsSectionLabel->setText(
        localized("PreferenceCompressVC.onCompressionFinishedSettingsSectionLabel"));
    m_openFolderCheckBtn->setText(
        localized("PreferenceCompressVC.onCompressionFinishedRevealInFinderLabel"));
    m_compressionStrategySettingsSectionLabel->setText(
        localized("PreferenceCompressVC.compressionStrategySettingsSectionLabel"));
    m_compressionStrategyBestSpeedLabel->setText(
        localized("PreferenceCompressVC.compressionStrategyBestSpeedLabel"));
    m_compressionStrategyBestCompressionLabel->setText(
        localized("PreferenceCompressVC.compressionStrategyBestCompressionLabel"));
}

QLineEdit* PreferenceCompressVC::volumeSizeInput() const
{
    return m_volumeSizeStepper->input();
}

QComboBox* PreferenceCompressVC::compressFolderPopupBtn() const
{
    return m_compressFolderPopup->popupButton();
}

QToolButton* PreferenceCompressVC::compressFolderRevealBtn() const
{
    return m_compressFolderPopup->revealButton();
}

QString PreferenceCompressVC::storedCompressFolder() const
{
    return m_compressFolderPopup->storedFolder();
}

void PreferenceCompressVC::viewWillAppear()
{
    // Only the folder popup is refreshed here; this pane reads its other settings once, in
    // setupUI().
    m_compressFolderPopup->refresh();
}

void PreferenceCompressVC::splitVolumeCheckAction()
{
    // The click arrives after the box has changed, so this is the new state.
    const bool on = m_splitVolumeCheckBtn->isChecked();
    // Stored before the warning appears: the warning only informs, and no answer to it undoes the
    // choice.
    store(VQSettingsKeys::SplitToVolumes, on);
    // Switching splitting off needs no warning, and a window that is not visible has nothing to
    // present one on.
    if (!on || !window()->isVisible())
        return;
    QMessageBox* warning =
        makeAlert(QMessageBox::Warning, localized("PreferenceCompressVC.ToggleOnSplitWarning"));
    QPushButton* ok = warning->addButton(localized("PreferenceCompressVC.ToggleOnSplitWarning.OK"),
                                         QMessageBox::AcceptRole);
    // Return dismisses it; so do Escape and closing, which change nothing either.
    warning->setDefaultButton(ok);
    // The single button serves for both Return and Escape, so no way of closing needs a result to
    // be handled.
    warning->setEscapeButton(ok);
    VQSheetQueue::present(window(), warning);
}

// Runs for each value the field reports, so every step is written at once, whether or not
// splitting is on.
void PreferenceCompressVC::volumeSizeStepperAction(int value)
{
    // The field lets only sizes in range through.
    store(VQSettingsKeys::EachVolumeSize,
          qint64(std::clamp(value, minimumVolumeSize, maximumVolumeSize)));
}

// Sliders track by default, so a drag stores each level it passes. No clamp is needed, since the
// slider's range already bounds the value.
void PreferenceCompressVC::sliderValueChanged(int value)
{
    store(VQSettingsKeys::CompressionLevel, qint64(value));
}

void PreferenceCompressVC::openTargetFolderAction()
{
    // The box already holds its new state when the click arrives.
    store(VQSettingsKeys::OpenTargetCompressFolder, m_openFolderCheckBtn->isChecked());
}
