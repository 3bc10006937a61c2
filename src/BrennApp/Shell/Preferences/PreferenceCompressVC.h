// The Compression tab of the preferences: the defaults a new zip archive starts from in
// the compression sheet (split volumes and their size, the level, the folder it goes to)
// and whether the result is revealed. Each control stores its setting as soon as it
// changes.
#pragma once

#include "PreferenceBaseVC.h"

class PreferenceFolderPopup;
class PreferenceNumberField;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class QToolButton;

class PreferenceCompressVC : public PreferenceBaseVC
{
    Q_OBJECT
public:
    /// Megabytes per volume.
    static constexpr int minimumVolumeSize = 1;
    static constexpr int maximumVolumeSize = 10240;
    /// The zip writer's levels, as the compression sheet offers them.
    static constexpr int minimumLevel = 0;
    static constexpr int maximumLevel = 9;

    explicit PreferenceCompressVC(QWidget* parent = nullptr);

    QCheckBox* splitVolumeCheckBtn() const { return m_splitVolumeCheckBtn; }
    PreferenceNumberField* volumeSizeStepper() const { return m_volumeSizeStepper; }
    QLineEdit* volumeSizeInput() const;
    QSlider* compressionLvlSlider() const { return m_compressionLvlSlider; }
    QCheckBox* openFolderCheckBtn() const { return m_openFolderCheckBtn; }
    QComboBox* compressFolderPopupBtn() const;
    QToolButton* compressFolderRevealBtn() const;
    PreferenceFolderPopup* compressFolderPopup() const { return m_compressFolderPopup; }
    QString storedCompressFolder() const;

    // Actions of the controls.
    /// Stores the switch; turning it on shows a warning about split archives.
    void splitVolumeCheckAction();
    void volumeSizeStepperAction(int value);
    void sliderValueChanged(int value);
    void openTargetFolderAction();

protected:
    void viewWillAppear() override;

private:
    void buildLayout();
    void setupUI();

    QLabel* m_compressionTypesSettingsSectionLabel = nullptr;
    QCheckBox* m_splitVolumeCheckBtn = nullptr;
    QLabel* m_compressionTypesSettingsVolumeSizeLabel = nullptr;
    PreferenceNumberField* m_volumeSizeStepper = nullptr;
    QLabel* m_compressionLocationSettingsSectionLabel = nullptr;
    PreferenceFolderPopup* m_compressFolderPopup = nullptr;
    QLabel* m_onCompressionFinishedSettingsSectionLabel = nullptr;
    QCheckBox* m_openFolderCheckBtn = nullptr;
    QLabel* m_compressionStrategySettingsSectionLabel = nullptr;
    QLabel* m_compressionStrategyBestSpeedLabel = nullptr;
    QSlider* m_compressionLvlSlider = nullptr;
    QLabel* m_compressionStrategyBestCompressionLabel = nullptr;
};
