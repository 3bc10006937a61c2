/*
 * Turns entry names into relative paths and works out where a symbolic link would lead. sanitize()
 * works on the text alone and never touches the disk. linkStaysInside() walks a target component
 * by component, asking for pending links first and the disk second, and gives up as soon as a step
 * leaves the root. isResourceFork() expects a path that sanitize() has already cleaned, since it
 * compares plain prefixes.
 */
#include "VQEnginePaths.h"

#include <QFile>
#include <QStringList>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kMaxLinkDepth = 40;
// Longer or deeper names are refused like names that climb out: no file system takes
// them, and the folders they imply would cost memory by the square of their depth.
constexpr qsizetype kMaxPathBytes = 4096;
constexpr qsizetype kMaxComponents = 1024;

// The UTF-8 length of text, counted without converting it.
qsizetype utf8Length(QStringView text)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            bytes += 1;
        } else if (unit < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
                   QChar::isLowSurrogate(text[i + 1].unicode())) {
            bytes += 4;
            ++i;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

bool isTooLong(QStringView name)
{
    // Every UTF-16 unit takes at least one byte and at most three.
    if (name.size() > kMaxPathBytes)
        return true;
    // Up to 1,365 units take at most 4,095 bytes and pass without counting; only names of 1,366 to
    // 4,096 units are measured.
    return name.size() * 3 > kMaxPathBytes && utf8Length(name) > kMaxPathBytes;
}

bool isDriveLetter(QStringView component)
{
    return component.size() >= 2 && component.at(1) == QLatin1Char(':') &&
        component.at(0).isLetter() && component.at(0).unicode() < 128;
}

// Whether sanitize() would hand the name back unchanged: relative, "/"-separated, with no
// empty, "." or ".." component, no drive letter and not too deep. Most names are; they
// are then not split and joined again.
bool isClean(QStringView name, bool backslashSeparators)
{
    if (name.isEmpty())
        return false;
    qsizetype start = 0;
    qsizetype count = 0;
    for (qsizetype i = 0; i <= name.size(); ++i) {
        // A "/" is imagined after the end so that the last component is tested too. "a/" thus ends
        // in an empty component and is left to the slow path, which returns "a".
        const char16_t c = i < name.size() ? name[i].unicode() : u'/';
        if (c == u'\\' && backslashSeparators)
            return false;
        if (c != u'/')
            continue;
        const QStringView component = name.mid(start, i - start);
        if (component.isEmpty() || component == u"." || component == u"..")
            return false;
        // Only the first component can be a drive; "a/C:" passes here and is kept by sanitize() as
        // well.
        if (count == 0 && isDriveLetter(component))
            return false;
        if (++count > kMaxComponents)
            return false;
        start = i + 1;
    }
    return true;
}

QStringList components(const QString& path)
{
    // Skipping empty parts is what makes a name relative: "/a//b/" gives "a" and "b".
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}
} // namespace

VQEnginePaths::Sanitized VQEnginePaths::sanitize(const QString& name, bool backslashSeparators)
{
    if (isTooLong(name))
        return {QString(), true};
    if (isClean(name, backslashSeparators))
        return {name, false};
    QString text = name;
    if (backslashSeparators)
        text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList kept;
    bool first = true;
    for (QString component : components(text)) {
        // With backslashes as separators, "C:\a\.\b" becomes "a/b", and "C:a" becomes "a". What
        // follows the drive still goes through the tests below, so "C:.." is refused.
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
        // Refused even where it would stay inside, as in "a/../b".
        if (component == QLatin1String(".."))
            return {QString(), true};
        kept.append(component);
    }
    if (kept.size() > kMaxComponents)
        return {QString(), true};
    return {kept.join(QLatin1Char('/')), false};
}

// current holds the folder reached so far, relative to root, and remaining the components still to
// follow. For a link at "a/b/link", the target "../../c" empties current and ends at "c", inside;
// "../../../c" meets ".." with current already empty and is refused.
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
    // Pending links and links on disk share this count. Without it, two links that point at each
    // other would refill remaining for ever.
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
            // The link's target takes the place of its name, ahead of what was left. current stays
            // as it is, because a relative target starts from the folder that holds the link.
            remaining = components(*next) + remaining;
            continue;
        }
        const QString onDisk = root + QLatin1Char('/') + relative;
        const QByteArray native = QFile::encodeName(onDisk);
        struct stat st;
        // lstat() looks at the link itself, where stat() would follow it unseen. A path that does
        // not exist counts as a plain component, so targets not yet extracted are accepted.
        if (::lstat(native.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
            if (++links > kMaxLinkDepth)
                return false;
            char buffer[PATH_MAX];
            const ssize_t length = ::readlink(native.constData(), buffer, sizeof buffer);
            if (length <= 0)
                return false;
            // readlink() writes no terminating zero, so the length it returned bounds the copy.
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
    // The exact name or the name with its slash, so that "__MACOSXfiles" does not match.
    if (sanitizedPath == QLatin1String("__MACOSX") ||
        sanitizedPath.startsWith(QLatin1String("__MACOSX/")))
        return true;
    const qsizetype slash = sanitizedPath.lastIndexOf(QLatin1Char('/'));
    // Only the last component counts: "a/._b" matches, "._a/b" does not. Without a slash
    // lastIndexOf() gives -1, and mid(0) takes the whole name.
    return QStringView(sanitizedPath).mid(slash + 1).startsWith(QLatin1String("._"));
}
