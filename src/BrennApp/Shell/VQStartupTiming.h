// Start-up figures for the start-up benchmark: when BRENN_STARTUP_TIMING is set, the
// application prints to standard error how long main() took until the main window was
// first painted and how much of that the GUI thread spent in our own start-up work.
#pragma once

class QWidget;

namespace VQStartupTiming {

/// Starts the clock; first thing in main().
void begin();
/// Prints the figures once window has been painted for the first time.
void watch(QWidget* window);

} // namespace VQStartupTiming
