// What the status item's popovers ask of the application: close the popover, the main
// window, bring it forward, start watching. The status item's controller fills them in;
// each may be empty (then it does nothing).
#pragma once

#include <functional>

class QWidget;

struct VQPopoverActions
{
    std::function<void()> closePopover;
    /// The main window, or null when there is none.
    std::function<QWidget*()> mainWindow;
    std::function<void()> openMainWindow;
    std::function<void()> startDownloadMonitor;
};
