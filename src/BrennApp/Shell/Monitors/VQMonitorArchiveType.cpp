/*
 * Reads the archive extensions from a JSON resource and tests file names against them. The list is
 * loaded once, when shared() is first called. matchesName() looks up the bytes after the last dot
 * and, for "rar" alone, passes the rest of the name to isLaterRarVolume().
 */
#include "VQMonitorArchiveType.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {

const char* const kMonitorArchiveTypeResource = ":/lists/MonitorArchiveType.json";

QList<QByteArray> loadList()
{
    QFile file(QString::fromLatin1(kMonitorArchiveTypeResource));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Text that does not parse gives a null document, so broken JSON also ends as an empty list,
    // which matches no name.
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isArray())
        return {};
    QList<QByteArray> extensions;
    for (const QJsonValue& value : document.array()) {
        // One foreign value makes the whole list suspect.
        if (!value.isString())
            return {};
        extensions.append(value.toString().toUtf8());
    }
    return extensions;
}

// "name.part3.rar" (any number of leading zeros) with a number above 1: a later volume.
bool isLaterRarVolume(QByteArrayView stem)
{
    const qsizetype dot = stem.lastIndexOf('.');
    if (dot < 0)
        return false;
    const QByteArrayView part = stem.sliced(dot + 1);
    if (part.size() < 5 || part.first(4).compare("part", Qt::CaseInsensitive) != 0)
        return false;
    const QByteArrayView digits = part.sliced(4);
    qint64 number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        // The cap stops a long run of digits from overflowing; only "above 1" matters. "part003"
        // gives 0, 0, 3 and is a later volume, "part01" gives 1 and is not.
        number = std::min<qint64>(number * 10 + (c - '0'), 1000000);
    }
    return number > 1;
}

} // namespace

const VQMonitorArchiveType& VQMonitorArchiveType::shared()
{
    static const VQMonitorArchiveType types(loadList());
    return types;
}

VQMonitorArchiveType::VQMonitorArchiveType(const QList<QByteArray>& extensions)
    : m_extensions(extensions)
{ }

bool VQMonitorArchiveType::matchesName(QByteArrayView name) const
{
    const qsizetype dot = name.lastIndexOf('.');
    // A name whose only dot is its first character (".zip") has no extension.
    if (dot <= 0)
        return false;
    const QByteArrayView extension = name.sliced(dot + 1);
    const bool listed =
        std::any_of(m_extensions.cbegin(), m_extensions.cend(),
                    [extension](const QByteArray& listedOne) { return listedOne == extension; });
    if (!listed)
        return false;
    // For "set.part2.rar" the stem is "set.part2", so the name is refused; "set.rar" has no dot
    // left in its stem and passes.
    return extension != "rar" || !isLaterRarVolume(name.first(dot));
}
