/*
 * Turns the text of a technical listing into entry records in one forward pass. The line of ten
 * dashes divides it: before it parse() looks for the archive's type and a password question, after
 * it each "Path" line opens an entry that the following lines fill. Finished entries go through
 * flush, which also keeps the totals. readAttributes() works out an entry's kind and permissions.
 */
#include "VQEngine7zListing.h"

#include <QList>

namespace {

// "D drwxr-xr-x", "A -rw-r--r--", "A lrwxrwxrwx", or only the Windows letters.
void readAttributes(const QString& value, VQEngine7zListing::Entry& entry)
{
    const QStringList words = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!words.isEmpty() && words.first().contains(QLatin1Char('D')))
        entry.directory = true;
    // The ten-character Unix word outranks the Windows letters and overwrites the directory flag
    // they set; without one, mode stays 0. Example: "-rwsr-xr-x" gives 0755 plus 04000 for the
    // "s", so 04755.
    for (const QString& word : words) {
        if (word.size() != 10 || !QStringLiteral("-dlcbps").contains(word.at(0)))
            continue;
        const QChar type = word.at(0);
        entry.directory = type == QLatin1Char('d');
        entry.symlink = type == QLatin1Char('l');
        entry.special = QStringLiteral("cbps").contains(type);
        static const char kPlain[] = "rwxrwxrwx";
        quint32 mode = 0;
        for (int i = 0; i < 9; ++i) {
            const char c = word.at(i + 1).toLatin1();
            const quint32 bit = 1u << (8 - i);
            if (c == kPlain[i])
                mode |= bit;
            // The execute place of each class also tells its set-id or sticky bit.
            const quint32 special = i == 2 ? 04000u : i == 5 ? 02000u : i == 8 ? 01000u : 0u;
            if (special && (c == 's' || c == 't'))
                mode |= special | bit;
            else if (special && (c == 'S' || c == 'T'))
                mode |= special;
        }
        entry.mode = mode;
        return;
    }
}

} // namespace

std::optional<VQEngine7zListing> VQEngine7zListing::parse(const QByteArray& output)
{
    VQEngine7zListing listing;
    bool inEntries = false;
    bool sawEntries = false;
    Entry current;
    bool inEntry = false;
    // Clearing inEntry makes repeated calls harmless: a blank line, the next "Path" and the end of
    // the text may all close the same entry, which is counted once.
    auto flush = [&] {
        if (!inEntry)
            return;
        if (current.encrypted)
            listing.anyEncrypted = true;
        listing.totalSize += current.size;
        listing.entries.append(current);
        inEntry = false;
    };
    for (const QByteArray& raw : output.split('\n')) {
        const QString line = QString::fromUtf8(raw.endsWith('\r') ? raw.chopped(1) : raw);
        if (line == QLatin1String("----------")) {
            flush();
            inEntries = true;
            sawEntries = true;
            continue;
        }
        if (line.isEmpty()) {
            flush();
            continue;
        }
        // Only the first " = " divides, so "Path = a = b" keeps "a = b" as its value.
        const qsizetype equals = line.indexOf(QLatin1String(" = "));
        // "Key =" with an empty value ends in " =".
        const bool emptyValue = equals < 0 && line.endsWith(QLatin1String(" ="));
        if (equals < 0 && !emptyValue) {
            if (line.startsWith(QLatin1String("Enter password")))
                listing.headersEncrypted = listing.headersEncrypted || !sawEntries;
            continue; // messages, summaries, progress
        }
        const QString key = line.left(emptyValue ? line.size() - 2 : equals);
        const QString value = emptyValue ? QString() : line.mid(equals + 3);
        // The archive's own block has a "Path" line too, which must not open an entry.
        if (!inEntries) {
            if (key == QLatin1String("Type"))
                listing.type = value;
            continue;
        }
        if (key == QLatin1String("Path")) {
            flush();
            current = Entry();
            current.path = value;
            inEntry = true;
            continue;
        }
        if (!inEntry)
            continue;
        // Text that is no number reads as 0, while an empty "Packed Size" leaves the field unset.
        if (key == QLatin1String("Size"))
            current.size = value.toLongLong();
        else if (key == QLatin1String("Packed Size") && !value.isEmpty())
            current.packedSize = value.toLongLong();
        else if (key == QLatin1String("Attributes"))
            readAttributes(value, current);
        else if (key == QLatin1String("Folder") && value == QLatin1String("+"))
            current.directory = true;
        else if (key == QLatin1String("Encrypted"))
            current.encrypted = value == QLatin1String("+");
    }
    flush();
    // A section without entries is a valid, empty listing; without any section list() answers
    // NotAnArchive, unless the output already told another error.
    if (!sawEntries)
        return std::nullopt;
    return listing;
}
