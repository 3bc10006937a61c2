/*
 * Builds zip archives in memory and gives the tests their other fixtures. zip() writes each
 * entry's local header and data to one buffer and its directory record to a second, then joins
 * them and adds the end record. With a password, file data first passes through ZipCrypto, which
 * shares its CRC step with the checksum code. Times and random bytes are fixed, so equal input
 * gives equal archives.
 */
#include "VQTestArchives.h"

#include "support/VQTestSupport.h"

#include <QFileInfo>
#include <QtDebug>

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <unicode/ucnv.h>

namespace VQTestArchives {

namespace {

// Computes one entry of the reflected CRC-32 table on demand. Index 128 is shifted down to 1 in
// seven rounds, and the eighth gives 0xEDB88320.
quint32 crcTable(quint32 index)
{
    quint32 value = index;
    for (int bit = 0; bit < 8; ++bit)
        value = (value & 1) ? 0xEDB88320u ^ (value >> 1) : value >> 1;
    return value;
}

// Leaves out the initial and final inversion, because ZipCrypto needs the bare step; crc32() adds
// both itself.
quint32 crcStep(quint32 crc, uchar byte)
{
    return crcTable((crc ^ byte) & 0xFF) ^ (crc >> 8);
}

quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : data)
        crc = crcStep(crc, uchar(c));
    return crc ^ 0xFFFFFFFFu;
}

// Traditional zip encryption (the key schedule over CRC-32 steps).
class ZipCrypto
{
public:
    // The keys go on changing with every encrypted byte, so each entry needs a new object.
    explicit ZipCrypto(const QByteArray& password)
    {
        for (char c : password)
            update(uchar(c));
    }
    uchar encrypt(uchar plain)
    {
        const quint16 temp = quint16(m_keys[2] | 2);
        // The unsigned casts matter: a quint16 promotes to int, and 65535 * 65534 would overflow
        // it.
        const uchar cipher = plain ^ uchar((unsigned(temp) * (unsigned(temp) ^ 1u)) >> 8);
        // The keys advance with the plain byte, after the cipher byte is made, so a reader that
        // has recovered the byte can follow.
        update(plain);
        return cipher;
    }

private:
    void update(uchar c)
    {
        // The order counts: each key is updated from the new value of the one before it.
        m_keys[0] = crcStep(m_keys[0], c);
        m_keys[1] = (m_keys[1] + (m_keys[0] & 0xFF)) * 134775813u + 1;
        m_keys[2] = crcStep(m_keys[2], uchar(m_keys[1] >> 24));
    }
    quint32 m_keys[3] = {0x12345678u, 0x23456789u, 0x34567890u};
};

void put16(QByteArray& out, quint32 value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

// Low byte first, so 0x04034b50 is written as 50 4B 03 04, which begins with "PK".
void put32(QByteArray& out, quint32 value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

} // namespace

QByteArray zip(const QList<ZipEntry>& entries, const QByteArray& password)
{
    QByteArray out;
    QByteArray directory;
    const quint32 dosTime = 0x6000; // 12:00
    const quint32 dosDate = (44 << 9) | (6 << 5) | 15;
    // Runs on across entries, so their encryption headers differ yet repeat from run to run.
    quint32 seed = 7;
    for (const ZipEntry& entry : entries) {
        const quint32 crc = crc32(entry.data);
        QByteArray data = entry.data;
        quint16 flags = entry.utf8Flag ? 0x0800 : 0;
        if (!password.isEmpty() && !entry.directory) {
            flags |= 0x0001;
            ZipCrypto crypto(password);
            QByteArray header(12, '\0');
            for (int i = 0; i < 11; ++i)
                header[i] = char((seed = seed * 1103515245u + 12345u) >> 16);
            header[11] = char(crc >> 24); // the check byte
            QByteArray sealed;
            // Header and data are encrypted in one pass, header first, so 4 bytes of data become
            // 16 stored bytes.
            for (char c : header + data)
                sealed.append(char(crypto.encrypt(uchar(c))));
            data = sealed;
        }
        // Taken before the local header is written, since the directory record must point at its
        // start.
        const quint32 offset = quint32(out.size());
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, flags);
        put16(out, 0); // stored
        put16(out, dosTime);
        put16(out, dosDate);
        put32(out, crc);
        put32(out, quint32(data.size()));
        put32(out, quint32(entry.data.size()));
        put16(out, quint32(entry.name.size()));
        put16(out, 0);
        out.append(entry.name);
        out.append(data);

        put32(directory, 0x02014b50);
        // The high byte is the host system, which tells readers how to take the attributes below:
        // Unix mode in the upper 16 bits (0100644 becomes 0x81A40000) or DOS flags.
        put16(directory, (entry.madeOnWindows ? 0 : 3) << 8 | 20);
        put16(directory, 20);
        put16(directory, flags);
        put16(directory, 0);
        put16(directory, dosTime);
        put16(directory, dosDate);
        put32(directory, crc);
        put32(directory, quint32(data.size()));
        put32(directory, quint32(entry.data.size()));
        put16(directory, quint32(entry.name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        const quint32 mode = entry.directory ? 040755 : entry.unixMode;
        put32(directory, entry.madeOnWindows ? (entry.directory ? 0x10 : 0x20) : mode << 16);
        put32(directory, offset);
        directory.append(entry.name);
    }
    // Must be read before the directory is appended.
    const quint32 directoryOffset = quint32(out.size());
    out.append(directory);
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint32(entries.size()));
    put16(out, quint32(entries.size()));
    put32(out, quint32(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

bool writeZip(const QString& path, const QList<ZipEntry>& entries, const QByteArray& password)
{
    return VQTest::writeFile(path, zip(entries, password));
}

QByteArray encode(const char* encoding, const QString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    // Four bytes per UTF-16 unit plus some spare; a failed conversion, such as an unknown
    // encoding, returns an empty array.
    QByteArray out(text.size() * 4 + 8, '\0');
    const QByteArray utf8 = text.toUtf8();
    const int32_t length = ucnv_convert(encoding, "UTF-8", out.data(), int32_t(out.size()),
                                        utf8.constData(), int32_t(utf8.size()), &status);
    if (U_FAILURE(status))
        return QByteArray();
    out.truncate(length);
    return out;
}

bool python(const QString& program, const QString& output)
{
    // Creates the parent folder first, so programs can open their output directly.
    QDir().mkpath(QFileInfo(output).absolutePath());
    QByteArray log;
    const int code = VQTest::runTool(QStringLiteral("python3"),
                                     {QStringLiteral("-c"), program, output}, QString(), &log);
    if (code != 0)
        qWarning().noquote() << "python3 failed:" << log;
    return code == 0;
}

QString rar(const QString& name)
{
    // The macro must expand to a string literal, and the file's existence is not checked.
    return QStringLiteral(BRENN_TEST_DATA_DIR) + QStringLiteral("/rar/") + name;
}

} // namespace VQTestArchives
