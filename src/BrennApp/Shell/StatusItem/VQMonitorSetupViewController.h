// The status popover that asks for the folder to watch: a line of explanation and one
// button, which opens the folder chooser on the main window (shown first if hidden).
// A chosen folder is granted, stored as "DownloadFolder" and watched at once.
#pragma once

#include "VQPopoverActions.h"

#include <QWidget>

class QLabel;
class QPushButton;

class VQMonitorSetupViewController : public QWidget
{
    Q_OBJECT
public:
    /// A new set-up popover; the status popover takes it as content.
    static VQMonitorSetupViewController* instantiate(const VQPopoverActions& actions);

    QLabel* permissionTitle() const { return m_permissionTitle; }
    QPushButton* okButton() const { return m_okButton; }

    /// The button: closes the popover and lets the user choose the folder.
    void OK();

    /// Whether a folder chooser is on screen already (this one's or another window's).
    static bool openPanelBusy();

protected:
    void showEvent(QShowEvent* event) override;

private:
    explicit VQMonitorSetupViewController(const VQPopoverActions& actions);
    void localizeTexts();

    VQPopoverActions m_actions;
    QLabel* m_permissionTitle = nullptr;
    QPushButton* m_okButton = nullptr;
};
