// One registered listing of an archive: its entry paths and records, never changed once
// made, with an index from each folder to the entries directly inside it. Items hold
// the listing they were made from, so a tree never sees a listing that is half made.
#pragma once

#include "VQLAEntryRecords.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>

class VQLAArchiveListing
{
public:
    /// paths and records have the same length; position i of one belongs to position i
    /// of the other. Builds the folder index at once, on the calling thread.
    VQLAArchiveListing(QStringList paths, VQLAEntryRecords records);

    const QStringList& paths() const { return m_paths; }
    const VQLAEntryRecords& records() const { return m_records; }

    /// Positions of the entries whose parent path is folder, in list order; empty for
    /// none.
    QList<qint32> contentsOfDirectory(QStringView folder) const;
    /// The first position whose path is exactly path; -1 when there is none.
    qint32 positionOf(QStringView path) const;
    /// The first position of the path at position i (an earlier one for a duplicate).
    qint32 firstPosition(qint32 i) const { return m_duplicates.value(i, i); }

private:
    struct Folder
    {
        QList<qint32> positions;
        /// Name index of a large folder, made on the first look-up by name.
        mutable std::shared_ptr<QHash<QString, qint32>> byPath;
    };

    const Folder* folder(QStringView path) const;

    const QStringList m_paths;
    const VQLAEntryRecords m_records;
    QHash<QString, Folder> m_folders;
    /// Later positions of a path listed more than once, to the first one.
    QHash<qint32, qint32> m_duplicates;
    mutable QMutex m_mutex; // guards the name indexes of the folders
};

using VQLAArchiveListingPtr = std::shared_ptr<const VQLAArchiveListing>;
