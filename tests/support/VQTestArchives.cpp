/*
 * Builds archives by handing entries to outside tools and reporting success by exit code. Zips and
 * tars share one path: the entries go as JSON to a Python script, which writes them in list order.
 * AES zips instead need real files on disk, which 7zz packs from a temporary folder.
 */
#include "VQTestArchives.h"

#include "VQTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtDebug>

namespace VQTest {

namespace {

// Reads the entries from a JSON file and writes the archive with the standard library,
// which takes any name as it is.
const char* const kWriter = R"PY(
import base64, io, json, sys, tarfile, time, zipfile
kind, archive, spec = sys.argv[1], sys.argv[2], sys.argv[3]
entries = json.load(open(spec))
if kind == 'zip':
    with zipfile.ZipFile(archive, 'w', zipfile.ZIP_STORED) as z:
        for e in entries:
            info = zipfile.ZipInfo(e['name'] + ('/' if e['folder'] and not e['name'].endswith('/') else ''))
            info.date_time = (2020, 1, 2, 3, 4, 6)
            mode = e['mode'] or (0o755 if e['folder'] else 0o644)
            info.external_attr = ((0o040000 if e['folder'] else 0o100000) | mode) << 16
            info.create_system = 3
            z.writestr(info, b'' if e['folder'] else base64.b64decode(e['data']))
else:
    with tarfile.open(archive, 'w:' + kind[3:]) as t:
        for e in entries:
            info = tarfile.TarInfo(e['name'])
            info.mtime = 1577934246
            data = base64.b64decode(e['data'])
            if e['folder']:
                info.type = tarfile.DIRTYPE
                info.mode = e['mode'] or 0o755
                t.addfile(info)
            else:
                info.size = len(data)
                info.mode = e['mode'] or 0o644
                t.addfile(info, io.BytesIO(data))
)PY";

// The script treats mode 0 as unset and uses 0755 for folders and 0644 for files. In a zip, a
// folder named "docs" is stored as "docs/", while a tar marks it by entry type.
bool write(const QString& kind, const QString& archive, const QList<ArchiveEntry>& entries)
{
    QJsonArray list;
    for (const ArchiveEntry& entry : entries) {
        // JSON holds text only, so the content travels as base64 and any bytes survive.
        list.append(QJsonObject{{"name", entry.name},
                                {"data", QString::fromLatin1(entry.data.toBase64())},
                                {"folder", entry.folder},
                                {"mode", entry.mode}});
    }
    QTemporaryDir dir;
    const QString spec = dir.filePath(QStringLiteral("entries.json"));
    QDir().mkpath(QFileInfo(archive).absolutePath());
    if (!writeFile(spec, QJsonDocument(list).toJson(QJsonDocument::Compact)))
        return false;
    QByteArray output;
    const int code =
        runTool(QStringLiteral("python3"),
                {QStringLiteral("-c"), QString::fromUtf8(kWriter), kind, archive, spec}, QString(),
                &output);
    if (code != 0)
        qWarning() << "python3 failed:" << output;
    return code == 0;
}

} // namespace

bool makeZip(const QString& archive, const QList<ArchiveEntry>& entries)
{
    return write(QStringLiteral("zip"), archive, entries);
}

bool makeTar(const QString& archive, const QList<ArchiveEntry>& entries, const QString& compression)
{
    // The script cuts the first three letters off the kind to get tarfile's mode: "targz" gives
    // "w:gz", and plain "tar" gives "w:", which is uncompressed.
    return write(QStringLiteral("tar") + compression, archive, entries);
}

bool makeAesZip(const QString& archive, const QList<ArchiveEntry>& files, const QString& password)
{
    // Only names and data are used here; the folder flag and mode of an entry have no effect.
    QTemporaryDir source;
    QStringList names;
    for (const ArchiveEntry& file : files) {
        if (!writeFile(source.filePath(file.name), file.data))
            return false;
        names.append(file.name);
    }
    QDir().mkpath(QFileInfo(archive).absolutePath());
    QByteArray output;
    // 7zz runs inside the source folder so that the stored names stay relative. The archive path
    // must therefore be absolute, or it would be resolved in that temporary folder. The "a"
    // command adds to an archive that already exists.
    const int code =
        runTool(QStringLiteral("7zz"),
                QStringList{"a", "-tzip", "-bd", "-mem=AES256", "-p" + password, archive} + names,
                source.path(), &output);
    if (code != 0)
        qWarning() << "7zz failed:" << output;
    return code == 0;
}

} // namespace VQTest
