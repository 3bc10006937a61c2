// What the clipboard-app offer needs of the pasteboard monitor, which the shell owns: to
// stop it for the rest of the run. The shell installs the real control when it starts
// the monitor; until then (and in tests) a silent one answers.
#pragma once

class VQPasteboardMonitorControl
{
public:
    virtual ~VQPasteboardMonitorControl() = default;

    /// Stops reporting copies until the monitor is started again (at the next launch).
    /// GUI thread.
    virtual void stopMonitor() { }
    virtual bool isRunning() const { return false; }

    /// The control the application uses: the installed one, else a silent one.
    static VQPasteboardMonitorControl& shared();
    /// Installs the shell's control; the caller keeps ownership. Null restores the silent one.
    static void setShared(VQPasteboardMonitorControl* control);
};
