// State shared by the files of VQEngineUnpacker: the archive that unpackers on the same
// archive share, and the state of one reading pass.
#pragma once

#include "VQEngine7z.h"
#include "VQEngineDiskWriter.h"
#include "VQEngineEntrySource.h"
#include "VQEngineNameDetector.h"
#include "VQEngineRarHeaders.h"
#include "VQEngineReader.h"
#include "VQEngineSpannedZip.h"
#include "VQEngineUnpacker.h"
#include "VQEngineVolumes.h"
#include "VQEngineZipDirectory.h"

#include <QMutex>

#include <memory>
#include <optional>

struct VQEngineUnpacker::Archive
{
    QString path;
    VQEngineVolumes::Set volumes;
    /// Set when 7-Zip's program reads this archive instead of libarchive.
    std::shared_ptr<VQEngine7z::Shared> sevenZip;

    QMutex mutex; // guards everything below
    QString password;
    QString passwordEncoding = QStringLiteral("UTF-8");
    VQEngineNameDetector detector;
    /// The detector holds every foreign name of the archive (or as many as it keeps).
    bool detectorComplete = false;
    std::optional<VQEngineNameGuess> guess;
    std::optional<VQEngineRarHeaders::Facts> rar;
    /// What a zip's central directory says beyond libarchive's reading of it.
    std::optional<VQEngineZipDirectory::Facts> zip;
};

struct VQEngineUnpacker::Pass
{
    explicit Pass(const QStringList& volumes)
        : reader(volumes)
        , source(reader)
    { }

    VQEngineReader reader;
    /// What the pass reads: the reader's entries, maybe read ahead on another thread.
    VQEngineEntrySource source;
    std::unique_ptr<VQEngineDiskWriter> writer;
    /// Position of the entry being read, and the entry that had the password already.
    qint32 entryIndex = -1;
    qint32 passphraseEntry = -2;
    /// "\" separates folders in names (formats of Windows that record no host, zips made
    /// on Windows).
    bool backslashSeparators = false;
    /// The zip's directory facts, when the archive is a zip whose directory was read.
    std::optional<VQEngineZipDirectory::Facts> zip;
    /// The directory of a zip spread over several disks, which libarchive streams.
    std::unique_ptr<VQEngineSpannedZip> spanned;
    /// Where entries go: the destination, or a hidden staging folder inside it when an
    /// enclosing folder may be needed.
    QString writeRoot;
    QString staging;
    // Progress
    qint64 totalSize = 0;
    qint64 done = 0;
    qint64 lastReported = 0;
    qint64 step = 1;
    bool reported = false;
    qint64 sinceStopQuery = 0;
    // Outcome
    qint32 firstError = VQEngineError::None;
    qint32 seen = 0;
    qint64 seenSize = 0;
};
