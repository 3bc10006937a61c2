// What the previewer accepts as its archive: a regular file (through links). Anything
// else is refused before it is opened: reading a FIFO or a device would wait for ever.
#pragma once

#include <QString>

namespace PreviewArchiveArgument {

/// A null text when path names a regular file, else why it cannot be previewed.
QString refusal(const QString& path);

} // namespace PreviewArchiveArgument
