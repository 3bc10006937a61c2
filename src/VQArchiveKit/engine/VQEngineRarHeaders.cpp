/*
 * Learns from block headers alone whether RAR volumes are encrypted and whether more follow. The
 * signature picks one of two walkers, which hop from header to header, seek past the data and fill
 * the caller's Facts. A walk that meets an unreadable block just stops, and what it found until
 * then stands. The facts of a set are merged volume by volume, in the order given.
 */
#include "VQEngineRarHeaders.h"

#include "VQEngineInput.h"

#include <QByteArray>
#include <QFile>

namespace {

constexpr int kMaxBlocks = 1 << 20;
// The lengths are given because both signatures contain a zero byte, at which a plain C string
// would end.
const QByteArray kRar5Signature("Rar!\x1a\x07\x01\x00", 8);
const QByteArray kRar4Signature("Rar!\x1a\x07\x00", 7);

struct Cursor
{
    const uchar* p;
    const uchar* end;
    bool ok = true;

    quint64 vint()
    {
        // Each byte adds seven bits, lowest first, and its top bit says that another follows: 0x96
        // 0x01 gives 22 + (1 << 7) = 150. Running out of bytes, or a tenth byte that still
        // continues, clears ok for good.
        quint64 value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (p >= end)
                break;
            const uchar byte = *p++;
            value |= quint64(byte & 0x7F) << shift;
            if (!(byte & 0x80))
                return value;
        }
        ok = false;
        return 0;
    }
};

void readRar5(QFile& file, VQEngineRarHeaders::Facts& facts)
{
    qint64 offset = kRar5Signature.size();
    const qint64 size = file.size();
    for (int block = 0; block < kMaxBlocks && offset + 7 <= size; ++block) {
        if (!file.seek(offset))
            return;
        // CRC, then the header size as a vint; the header follows.
        const QByteArray prefix = file.read(4 + 3);
        // Three bytes hold 21 bits, so a header size reaches at most 2097151; a third byte that
        // asks for more fails.
        Cursor sizeCursor{reinterpret_cast<const uchar*>(prefix.constData()) + 4,
                          reinterpret_cast<const uchar*>(prefix.constData()) + prefix.size()};
        const quint64 headerSize = sizeCursor.vint();
        const qint64 sizeLength =
            sizeCursor.p - reinterpret_cast<const uchar*>(prefix.constData()) - 4;
        if (!sizeCursor.ok || headerSize == 0 || headerSize > (1u << 21))
            return;
        if (!file.seek(offset + 4 + sizeLength))
            return;
        const QByteArray header = file.read(qint64(headerSize));
        if (header.size() != qsizetype(headerSize))
            return;
        Cursor c{reinterpret_cast<const uchar*>(header.constData()),
                 reinterpret_cast<const uchar*>(header.constData()) + header.size()};
        const quint64 type = c.vint();
        const quint64 flags = c.vint();
        quint64 extraSize = 0;
        quint64 dataSize = 0;
        if (flags & 0x0001)
            extraSize = c.vint();
        if (flags & 0x0002)
            dataSize = c.vint();
        if (!c.ok)
            return;
        // What follows this block is encrypted, so the walk cannot go on.
        if (type == 4) {
            facts.encryptedHeaders = true;
            return;
        }
        if (type == 5) {
            facts.continues = c.vint() & 0x0001;
            return;
        }
        // The extra area ends the header and is counted back from there: 20 extra bytes in a
        // header of 60 start at byte 40.
        if (type == 2 && extraSize > 0 && extraSize <= headerSize) {
            // Walk the extra records for the encryption record (type 1).
            Cursor extra{c.end - extraSize, c.end};
            while (extra.ok && extra.p < extra.end) {
                const quint64 recordSize = extra.vint();
                const uchar* recordEnd = extra.p + recordSize;
                if (!extra.ok || recordSize == 0 || recordEnd > extra.end)
                    break;
                if (extra.vint() == 0x01)
                    facts.encryptedEntries = true;
                extra.p = recordEnd;
            }
            // Overwritten by each such block, so the last one decides unless an end block (type 5)
            // follows.
            facts.continues = flags & 0x0010;
        }
        offset += 4 + sizeLength + qint64(headerSize) + qint64(dataSize);
    }
}

void readRar4(QFile& file, VQEngineRarHeaders::Facts& facts)
{
    qint64 offset = kRar4Signature.size();
    const qint64 size = file.size();
    for (int block = 0; block < kMaxBlocks && offset + 7 <= size; ++block) {
        if (!file.seek(offset))
            return;
        // Seven bytes are fixed, and four more hold the data size when flag 0x8000 is set; the
        // file may end after the seven.
        const QByteArray header = file.read(11);
        if (header.size() < 7)
            return;
        const auto* p = reinterpret_cast<const uchar*>(header.constData());
        const uchar type = p[2];
        const quint16 flags = quint16(p[3] | (p[4] << 8));
        const quint16 headerSize = quint16(p[5] | (p[6] << 8));
        quint32 addSize = 0;
        if ((flags & 0x8000) && header.size() >= 11)
            addSize = quint32(p[7] | (p[8] << 8) | (p[9] << 16) | (quint32(p[10]) << 24));
        // A size of 0 without data would read the same block again.
        if (headerSize < 7)
            return;
        if (type == 0x73 && (flags & 0x0080)) {
            facts.encryptedHeaders = true;
            return;
        }
        // Encryption adds up over the files, while continues keeps the last file's answer.
        if (type == 0x74) {
            facts.encryptedEntries = facts.encryptedEntries || (flags & 0x0004);
            facts.continues = flags & 0x0002;
        }
        if (type == 0x7B) {
            facts.continues = flags & 0x0001;
            return;
        }
        offset += qint64(headerSize) + addSize;
    }
}

} // namespace

VQEngineRarHeaders::Facts VQEngineRarHeaders::read(const QString& volume)
{
    Facts facts;
    QFile file;
    if (!VQEngineInput::open(file, volume))
        return facts;
    const QByteArray head = file.read(8);
    if (head.startsWith(kRar5Signature)) {
        facts.isRar = true;
        readRar5(file, facts);
    } else if (head.startsWith(kRar4Signature)) {
        facts.isRar = true;
        readRar4(file, facts);
    }
    return facts;
}

VQEngineRarHeaders::Facts VQEngineRarHeaders::read(const QStringList& volumes)
{
    Facts all;
    for (const QString& volume : volumes) {
        const Facts facts = read(volume);
        all.isRar = all.isRar || facts.isRar;
        all.encryptedEntries = all.encryptedEntries || facts.encryptedEntries;
        all.encryptedHeaders = all.encryptedHeaders || facts.encryptedHeaders;
        // Replaced, not combined: volumes that say true, true, false give false, since the earlier
        // ones only point at volumes already in the list.
        all.continues = facts.continues;
    }
    return all;
}
