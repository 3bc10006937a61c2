// A name for a new file that takes nothing's place: the URL itself when nothing is there,
// else "name 2.ext", "name 3.ext", ... in the same folder. Asks the file system at the
// moment of the call.
#pragma once

#include <QUrl>

QUrl nonExistingURL(const QUrl& url);
