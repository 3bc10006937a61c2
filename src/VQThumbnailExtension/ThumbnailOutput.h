// Writes the thumbnail to the path the desktop named, whole or not at all: the bytes go
// into a new file beside it, which then replaces whatever was at the path. A symbolic link
// at the path is replaced itself, never followed (QSaveFile would write to its target).
#pragma once

#include <QByteArray>
#include <QString>

namespace ThumbnailOutput {

/// Returns an error text, or a null text on success. On failure nothing new is left.
QString write(const QString& path, const QByteArray& bytes);

} // namespace ThumbnailOutput
