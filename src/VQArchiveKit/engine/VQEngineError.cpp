/*
 * Turns an engine error number into a localization key or a sentence for people. Both lookups
 * search one constant table, whose rows tie a number to its key and its English text. A number
 * without a row gets the key or text of Unknown, so a caller may pass a number from outside the
 * enum.
 */
#include "VQEngineError.h"

#include "VQArchiveKit/VQArchiveKit.h"

namespace {

struct Description
{
    qint32 code;
    // Decoded as Latin-1, while the English text is decoded as UTF-8.
    const char* key;
    const char* english;
};

// English texts stand in when the application has no table for the key.
const Description kDescriptions[] = {
    {VQEngineError::None, "VQEngineError.none", "No error."},
    {VQEngineError::Damaged, "VQEngineError.damaged", "The archive is damaged."},
    {VQEngineError::Input, "VQEngineError.input",
     "The archive cannot be read completely; a volume of the set may be missing."},
    {VQEngineError::Output, "VQEngineError.output",
     "A file could not be written to the destination."},
    {VQEngineError::NotAnArchive, "VQEngineError.notAnArchive",
     "The file is not an archive of a supported format."},
    {VQEngineError::OutOfMemory, "VQEngineError.outOfMemory", "There is not enough memory."},
    {VQEngineError::Truncated, "VQEngineError.truncated", "The archive ends too early."},
    {VQEngineError::Checksum, "VQEngineError.checksum",
     "The data of an entry does not match its checksum."},
    {VQEngineError::UnsafePath, "VQEngineError.unsafePath",
     "An entry would be written outside the destination folder and was skipped."},
    {VQEngineError::Unsupported, "VQEngineError.unsupported",
     "An entry uses a compression method that is not supported."},
    {VQEngineError::SpecialFile, "VQEngineError.specialFile",
     "Device files, pipes and sockets are not extracted."},
    {VQEngineError::Unknown, "VQEngineError.unknown", "The archive could not be extracted."},
    {VQEngineError::Stopped, "VQEngineError.stopped", "Stopped on request."},
    {VQEngineError::WrongPassword, "VQEngineError.wrongPassword",
     "The password is missing or wrong."},
    {VQEngineError::EncryptionUnsupported, "VQEngineError.encryptionUnsupported",
     "Encrypted 7z and RAR archives are not supported."},
    {VQEngineError::Unreadable, "VQEngineError.unreadable", "The archive could not be read."},
    {VQEngineError::EngineUnavailable, "VQEngineError.engineUnavailable",
     "The archive engine (brenn-engine) is missing or cannot be started."},
};

const Description* find(qint32 code)
{
    for (const Description& description : kDescriptions) {
        // The first match wins: a second row with the same code would never be reached.
        if (description.code == code)
            return &description;
    }
    // The enum skips 12 and 14, for example, so they end here.
    return nullptr;
}

} // namespace

QString VQEngineError::descriptionKey(qint32 code)
{
    const Description* description = find(code);
    // This literal has to stay equal to the key in the Unknown row, or the two lookups would
    // disagree about 12.
    return QString::fromLatin1(description ? description->key : "VQEngineError.unknown");
}

QString VQEngineError::description(qint32 code)
{
    const Description* description = find(code);
    // The Unknown row must stay in the table: the pointer is used next without another check.
    if (!description)
        description = find(Unknown);
    const QString key = QString::fromLatin1(description->key);
    const QString text = VQArchiveKit::localizedString(key);
    // An empty text or the key itself counts as untranslated: if 7 yields
    // "VQEngineError.checksum", the English checksum sentence is returned.
    return text.isEmpty() || text == key ? QString::fromUtf8(description->english) : text;
}
