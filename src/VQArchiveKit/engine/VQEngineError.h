// The engine layer's error numbers and their descriptions. Every pass of the engine
// (parse, extract, a single entry) ends with one of these numbers; the wrappers compare
// 0, 2, 13 and 15 and hand the others on to the application and the log.
#pragma once

#include "VQArchiveKit/VQArchiveKitExport.h"

#include <QString>

class VQARCHIVEKIT_EXPORT VQEngineError
{
public:
    enum Code : qint32 {
        None = 0,
        /// The archive's structure is damaged; entries before the damage can be read.
        Damaged = 1,
        /// An archive file cannot be read, or a volume of a set is missing.
        Input = 2,
        /// A file or folder cannot be written (disk full, no permission, a file in the way).
        Output = 3,
        /// The file is no archive of a supported format.
        NotAnArchive = 4,
        OutOfMemory = 5,
        /// The archive ends before its last entry does.
        Truncated = 6,
        /// An entry's data does not match its checksum.
        Checksum = 7,
        /// An entry's name or link leads outside the destination; it is not extracted.
        UnsafePath = 8,
        /// An entry uses a compression method or feature that the engine cannot decode.
        Unsupported = 9,
        /// Device nodes, FIFOs and sockets are never created.
        SpecialFile = 10,
        /// libarchive failed for a reason it did not explain.
        Unknown = 11,
        /// The delegate asked the engine to stop.
        Stopped = 13,
        /// No password, or a wrong one, for an encrypted entry.
        WrongPassword = 15,
        /// Encrypted 7z and RAR archives cannot be decrypted.
        EncryptionUnsupported = 16,
        /// The engine's helper crashed, hung or said something that made no sense.
        Unreadable = 17,
        /// The engine's helper program is missing or cannot be started.
        EngineUnavailable = 18,
    };

    /// A sentence for people (localized when the application installed its texts).
    static QString description(qint32 code);
    /// The localization key of a description.
    static QString descriptionKey(qint32 code);
};
