// The status popover that offers a newly downloaded archive: its path (plain text, elided
// in the middle, whole in the tool tip), Cancel and Extract. Extract hands the archive
// to the main window, which adds it to its list and extracts it.
#pragma once

#include "VQPopoverActions.h"

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class VQMiddleElidedLabel;

class VQAutoExtractViewController : public QWidget
{
    Q_OBJECT
public:
    /// Makes path the detected file and returns a new popover offering it.
    static VQAutoExtractViewController* instantiate(const QString& path,
                                                    const VQPopoverActions& actions);
    /// The archive offered last (kept until the next offer).
    static QString detectedFilePath();

    /// Loads what the first popover of a run needs (fonts, style), so that the first
    /// offer shows without that delay. GUI thread, at a quiet moment.
    static void warmUp();

    /// What Extract does, also for an offer made elsewhere (a desktop notification):
    /// the main window takes the archive and extracts it, and comes forward.
    static void extractDetectedFile(const QString& path, const VQPopoverActions& actions);

    QLabel* detectedTitleLabel() const { return m_detectedTitleLabel; }
    VQMiddleElidedLabel* detectedFileNameLabel() const { return m_detectedFileNameLabel; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* extractButton() const { return m_extractButton; }

    void cancel();
    void extract();

protected:
    void showEvent(QShowEvent* event) override;

private:
    explicit VQAutoExtractViewController(const VQPopoverActions& actions);
    void localizeTexts();

    VQPopoverActions m_actions;
    QLabel* m_detectedTitleLabel = nullptr;
    VQMiddleElidedLabel* m_detectedFileNameLabel = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_extractButton = nullptr;
    bool m_appeared = false;
};
