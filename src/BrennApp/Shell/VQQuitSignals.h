// Ends the application in order when the system asks it to (SIGTERM, SIGINT, SIGHUP): the
// handler only writes a byte to a socket pair, and the event loop, woken by it, quits, so
// that the quit steps run on the GUI thread. A second signal ends the process at once.
#pragma once

namespace VQQuitSignals {

/// Installs the handlers; call once, first thing in main(), so that a signal during the
/// start-up is kept for the event loop.
void install();
/// Lets the event loop hear the signals; call once the application object exists.
void listen();

} // namespace VQQuitSignals
