// Shows the archive library's entry-name encoding question as a sheet of the main window,
// queued behind the window's other sheets like every sheet of the application.
#pragma once

/// Installs the presenter in the library. Every program that extracts archives with
/// windows calls it once at start, next to installLocalizer().
void installEncodingPresenter();
