// Fixtures for the archive-library tests: zip files written byte by byte (names in any
// encoding, traditional encryption with a password given as bytes), tar files with
// hostile entries written by python3, and the committed RAR files.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace VQTestArchives {

struct ZipEntry
{
    QByteArray name; // stored as given
    QByteArray data;
    bool utf8Flag = false;
    bool directory = false;
    /// Made on Windows (host 0) rather than Unix (host 3).
    bool madeOnWindows = false;
    quint32 unixMode = 0100644;
};

/// A zip of stored entries; a non-empty password encrypts them (traditional zip
/// encryption) with exactly these bytes.
QByteArray zip(const QList<ZipEntry>& entries, const QByteArray& password = QByteArray());
bool writeZip(const QString& path, const QList<ZipEntry>& entries,
              const QByteArray& password = QByteArray());

/// The text in an ICU encoding.
QByteArray encode(const char* encoding, const QString& text);

/// Runs a python3 program that gets the output path as sys.argv[1]; returns success.
bool python(const QString& program, const QString& output);

/// The path of a committed RAR fixture.
QString rar(const QString& name);

} // namespace VQTestArchives
