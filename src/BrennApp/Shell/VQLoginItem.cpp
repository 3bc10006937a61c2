/*
 * Switches the helper's start at login on and off through a desktop entry in the user's autostart
 * folder. A marker line tells our entry from a foreign one: ownerOf looks for it before setEnabled
 * changes anything and before isEnabled believes the entry. Switching off removes our entry, or
 * rewrites it as hidden where a system folder has one of the same name. The setting is stored only
 * in that file and is read afresh each time.
 */
#include "VQLoginItem.h"

#include "BrennApp/Common/StringLocalized.h"
#include "Shared/VQDesktopEntryText.h"
#include "Shared/VQSharedIdentifiers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

QStringList defaultSystemFolders()
{
    QStringList folders;
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/etc/xdg");
    // "/a:/b" gives "/a/autostart" and "/b/autostart"; empty parts are skipped.
    for (const QString& dir : dirs.split(u':', Qt::SkipEmptyParts))
        folders.append(dir + QStringLiteral("/autostart"));
    return folders;
}

} // namespace

VQLoginItem::VQLoginItem()
    : VQLoginItem(QCoreApplication::applicationDirPath() + QStringLiteral("/") +
                      QLatin1String(VQShared::kHelperProgramName),
                  QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                      QStringLiteral("/autostart"),
                  defaultSystemFolders())
{ }

VQLoginItem::VQLoginItem(QString helperProgram, QString autostartFolder, QStringList systemFolders)
    : m_helperProgram(std::move(helperProgram))
    , m_autostartFolder(std::move(autostartFolder))
    , m_systemFolders(std::move(systemFolders))
{ }

QString VQLoginItem::entryFileName()
{
    // User and system folders must use the same file name, since that is how the user's entry
    // overrides the system's.
    return QLatin1String(VQShared::kHelperIdentifier) + QStringLiteral(".desktop");
}

QString VQLoginItem::entryPath() const
{
    return m_autostartFolder + QLatin1Char('/') + entryFileName();
}

QString VQLoginItem::execValue(const QString& program)
{
    // The order matters: the path becomes an Exec argument first and an entry value second, and a
    // reader undoes the two in reverse.
    return VQDesktopEntryText::value(VQDesktopEntryText::execArgument(program));
}

QByteArray VQLoginItem::entryText(const QString& program, bool hidden)
{
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=BrennApp\n"
                                  "Comment=Starts BrennApp when you log in\n");
    text += QStringLiteral("Exec=") + execValue(program) + u'\n';
    text += QStringLiteral("Icon=") + QLatin1String(VQShared::kMainAppIdentifier) + u'\n';
    text += QStringLiteral("Terminal=false\nNoDisplay=true\n");
    // isEnabled searches for exactly this line with a newline on either side, so the two must
    // change together.
    if (hidden)
        text += QStringLiteral("Hidden=true\n");
    text += QLatin1String(kMarkerKey) + QStringLiteral("=true\n");
    return text.toUtf8();
}

VQLoginItem::Owner VQLoginItem::ownerOf(const QString& path) const
{
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one; the second test keeps such a link
    // from passing as a free place.
    if (!info.exists() && !info.isSymLink())
        return Owner::none;
    // A link or a folder in our entry's place was not written by us.
    if (info.isSymLink() || !info.isFile())
        return Owner::foreign;
    QFile file(path);
    // An entry that cannot be read counts as foreign, so it is never overwritten or removed.
    if (!file.open(QIODevice::ReadOnly))
        return Owner::foreign;
    const QByteArray marker = QByteArray(kMarkerKey) + "=true";
    // The marker counts only inside the main group and only in the exact form entryText writes.
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(64 * 1024).trimmed();
        if (line.startsWith('['))
            inMainGroup = line == "[Desktop Entry]";
        else if (inMainGroup && line == marker)
            return Owner::ours;
    }
    return Owner::foreign;
}

bool VQLoginItem::systemEntryExists() const
{
    for (const QString& folder : m_systemFolders) {
        if (QFileInfo::exists(folder + QLatin1Char('/') + entryFileName()))
            return true;
    }
    return false;
}

VQLoginItem::Result VQLoginItem::write(const QByteArray& text)
{
    if (!QDir().mkpath(m_autostartFolder) || !QFileInfo(m_autostartFolder).isDir())
        return {false, localized("VQLoginItem.Error.Folder").arg(m_autostartFolder)};
    // QSaveFile replaces the entry only on commit, so a failed write leaves the earlier one whole.
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        return {false, localized("VQLoginItem.Error.Write").arg(entryPath(), file.errorString())};
    return {true, QString()};
}

VQLoginItem::Result VQLoginItem::setEnabled(bool enabled)
{
    const QString path = entryPath();
    const Owner owner = ownerOf(path);
    // Checked for both directions: a foreign entry makes switching off fail too.
    if (owner == Owner::foreign) {
        return {false, localized("VQLoginItem.Error.Foreign").arg(path)};
    }
    if (enabled) {
        // Needed only for switching on; a hiding entry is written even when the helper is missing.
        if (!QFileInfo(m_helperProgram).isExecutable()) {
            return {false, localized("VQLoginItem.Error.NoHelper").arg(m_helperProgram)};
        }
        return write(entryText(m_helperProgram, false));
    }
    // A system entry of the same name would still start the helper: ours hides it.
    if (systemEntryExists())
        return write(entryText(m_helperProgram, true));
    // With no entry there is nothing to remove, and switching off succeeds.
    if (owner == Owner::ours && !QFile::remove(path))
        return {false, localized("VQLoginItem.Error.Remove").arg(path)};
    return {true, QString()};
}

bool VQLoginItem::isEnabled() const
{
    if (ownerOf(entryPath()) != Owner::ours)
        return false;
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A hidden entry is ours too, but it means the start is switched off.
    return !file.readAll().contains("\nHidden=true\n");
}
