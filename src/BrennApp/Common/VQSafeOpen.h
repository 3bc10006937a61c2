// Opening files that came out of an archive with their default application, without
// running them: a file that would start as a program (an execute bit, a launcher or an
// executable type) is never handed to the desktop. The preview window's double click and
// the quick look's "Open with Default Application" go through here.
#pragma once

#include <QString>
#include <QUrl>

namespace VQSafeOpen {

/// Whether opening the file could run it: a file (or the target of a link) with an
/// execute bit, or whose type by content or name is a desktop launcher, an executable, a
/// shared library, a script or a Windows program. A missing file counts as launchable.
bool isLaunchable(const QString& path);

/// Hands a local file that is not launchable to the desktop (QDesktopServices::openUrl)
/// and returns whether it did.
bool openWithDefaultApplication(const QUrl& url);

} // namespace VQSafeOpen
