// Rules that keep archive content inside the destination: entry names made safe, the
// links an archive may create, and the names that mark resource forks.
#pragma once

#include <QString>

#include <functional>
#include <optional>

class VQEnginePaths
{
public:
    struct Sanitized
    {
        /// "/"-separated, relative; empty for a refused name or the destination itself.
        QString path;
        /// The name climbs out of the destination with a ".." component, or is longer
        /// than 4,096 bytes (UTF-8) or deeper than 1,024 components.
        bool unsafe = false;
    };

    /// Strips leading "/", a drive letter and "." components, refuses any "..", and
    /// refuses names too long or too deep for a file system.
    /// backslashSeparators reads "\" as a folder separator (archives made on Windows).
    static Sanitized sanitize(const QString& name, bool backslashSeparators);

    /// The target of a link that is not on disk yet (one the disk writer makes last),
    /// by its path relative to root; nullopt for none.
    using PendingLinks = std::function<std::optional<QString>(const QString& relative)>;

    /// Whether a symbolic link at linkPath (relative to root) with this target ends up
    /// inside root when followed, links already on disk and pending ones included.
    /// Absolute targets and targets through more than 40 links never do. root must be a
    /// real path.
    static bool linkStaysInside(const QString& root, const QString& linkPath, const QString& target,
                                const PendingLinks& pending = {});

    /// "__MACOSX/..." trees and "._name" AppleDouble files.
    static bool isResourceFork(const QString& sanitizedPath);
};
