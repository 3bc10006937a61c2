#include "VQEnginePaths.h"

#include <QFile>
#include <QStringList>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kMaxLinkDepth = 40;

bool isDriveLetter(const QString& component)
{
    return component.size() >= 2 && component.at(1) == QLatin1Char(':') &&
        component.at(0).isLetter() && component.at(0).unicode() < 128;
}

QStringList components(const QString& path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}
} // namespace

namespace {

// Most names are plain relative paths already: no empty, "." or ".." component, no
// leading or trailing "/", no drive letter, no "\\" to read as a separator.
bool isPlain(const QString& name, bool backslashSeparators)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('/')) ||
        (backslashSeparators && name.contains(QLatin1Char('\\'))) ||
        (name.size() >= 2 && name.at(1) == QLatin1Char(':')))
        return false;
    qsizetype start = 0;
    while (start <= name.size()) {
        qsizetype end = name.indexOf(QLatin1Char('/'), start);
        if (end < 0)
            end = name.size();
        const QStringView part = QStringView(name).mid(start, end - start);
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

VQEnginePaths::Sanitized VQEnginePaths::sanitize(const QString& name, bool backslashSeparators)
{
    if (isPlain(name, backslashSeparators))
        return {name, false};
    QString text = name;
    if (backslashSeparators)
        text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList kept;
    bool first = true;
    for (QString component : components(text)) {
        if (first && isDriveLetter(component)) {
            component.remove(0, 2);
            if (component.isEmpty()) {
                first = false;
                continue;
            }
        }
        first = false;
        if (component == QLatin1String("."))
            continue;
        if (component == QLatin1String(".."))
            return {QString(), true};
        kept.append(component);
    }
    return {kept.join(QLatin1Char('/')), false};
}

bool VQEnginePaths::linkStaysInside(const QString& root, const QString& linkPath,
                                    const QString& target, const PendingLinks& pending)
{
    if (target.startsWith(QLatin1Char('/')) || target.isEmpty())
        return false;
    QStringList current = components(linkPath);
    if (current.isEmpty())
        return false;
    current.removeLast(); // the link's own name; targets start from its folder
    QStringList remaining = components(target);
    int links = 0;
    while (!remaining.isEmpty()) {
        const QString component = remaining.takeFirst();
        if (component == QLatin1String("."))
            continue;
        if (component == QLatin1String("..")) {
            if (current.isEmpty())
                return false;
            current.removeLast();
            continue;
        }
        const QString relative = (current + QStringList{component}).join(QLatin1Char('/'));
        if (const std::optional<QString> next = pending ? pending(relative) : std::nullopt) {
            if (++links > kMaxLinkDepth || next->startsWith(QLatin1Char('/')))
                return false;
            remaining = components(*next) + remaining;
            continue;
        }
        const QString onDisk = root + QLatin1Char('/') + relative;
        const QByteArray native = QFile::encodeName(onDisk);
        struct stat st;
        if (::lstat(native.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
            if (++links > kMaxLinkDepth)
                return false;
            char buffer[PATH_MAX];
            const ssize_t length = ::readlink(native.constData(), buffer, sizeof buffer);
            if (length <= 0)
                return false;
            const QString next = QFile::decodeName(QByteArray(buffer, int(length)));
            if (next.startsWith(QLatin1Char('/')))
                return false;
            remaining = components(next) + remaining;
            continue;
        }
        current.append(component);
    }
    return true;
}

bool VQEnginePaths::isResourceFork(const QString& sanitizedPath)
{
    if (sanitizedPath == QLatin1String("__MACOSX") ||
        sanitizedPath.startsWith(QLatin1String("__MACOSX/")))
        return true;
    const qsizetype slash = sanitizedPath.lastIndexOf(QLatin1Char('/'));
    return sanitizedPath.mid(slash + 1).startsWith(QLatin1String("._"));
}
