// Archives written for tests by the real tools: zips and tars by Python's zipfile and
// tarfile (any names, folders the archive only implies, empty files, modes), AES zips
// by 7-Zip.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace VQTest {

struct ArchiveEntry
{
    QString name;
    QByteArray data;
    bool folder = false;
    /// Permission bits; 0 leaves the tool's default.
    int mode = 0;
};

/// Writes a zip (stored) with exactly these entries, in this order.
bool makeZip(const QString& archive, const QList<ArchiveEntry>& entries);
/// Writes a tar, compressed with "gz" or "" (none).
bool makeTar(const QString& archive, const QList<ArchiveEntry>& entries,
             const QString& compression);
/// An AES-256 zip of the files (relative name -> content) under a password, by 7-Zip.
bool makeAesZip(const QString& archive, const QList<ArchiveEntry>& files, const QString& password);

} // namespace VQTest
