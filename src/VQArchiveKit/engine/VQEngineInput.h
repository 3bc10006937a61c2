// Opens the files of an archive for reading. Only regular files are read, and never in
// a way that can block: a FIFO or a device named like an archive would otherwise hang
// the open (or the first read) for ever. Every file the engine reads goes through here.
#pragma once

#include <QByteArray>
#include <QString>

class QFile;

class VQEngineInput
{
public:
    /// 0 when path names a regular file (links followed); VQEngineError::SpecialFile for
    /// a FIFO, socket or device; VQEngineError::Input for anything else (missing, a
    /// folder, not readable).
    static qint32 check(const QString& path);

    /// A descriptor open for reading on the regular file, or -1 with errno set (EISDIR
    /// for a folder, ENXIO for any other file that is not regular). size receives the
    /// file's size.
    static int openRegular(const QByteArray& nativePath, qint64* size = nullptr);
    /// The same into a QFile, which then owns the descriptor.
    static bool open(QFile& file, const QString& path);
};
