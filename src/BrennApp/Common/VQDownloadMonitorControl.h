// What the windows need of the downloads-folder watcher, which the shell owns: the main
// window holds it while a compression writes, the preferences switch it on. The shell
// installs the real control at start; until then (and in tests) a silent one answers.
#pragma once

#include <QStringList>

/// Posted (no user information) when monitoring was switched on or off outside the
/// preferences, so that a pane showing the setting can refresh it.
inline constexpr char kMonitorStatusChangedNotification[] = "VQMonitorStatusChanged";
/// Posted (no user information) when a new folder to watch was chosen and stored.
inline constexpr char kMonitorFolderChangedNotification[] = "VQMonitorFolderChanged";

class VQDownloadMonitorControl
{
public:
    virtual ~VQDownloadMonitorControl() = default;

    /// A compression starts writing: new archives are not announced while any hold lasts.
    /// GUI thread.
    virtual void beginHold() { }
    /// A compression has ended; its outputs (every volume included) are never announced.
    /// When the last hold ends, archives that arrived meanwhile are announced. GUI thread.
    virtual void endHold(const QStringList& outputPaths) { Q_UNUSED(outputPaths) }
    /// Starts (or restarts) watching when "MonitorDownloadFolder" is on and a folder is
    /// set; does nothing otherwise. GUI thread.
    virtual void startDownloadMonitor() { }
    /// Switches monitoring on as the status menu does: stores the setting, starts the
    /// watcher, or asks for the folder first when none is set. GUI thread.
    virtual void enableDownloadMonitor() { }

    /// The control the application uses: the installed one, else a silent one.
    static VQDownloadMonitorControl& shared();
    /// Installs the shell's control; the caller keeps ownership. Null restores the silent one.
    static void setShared(VQDownloadMonitorControl* control);
};
