/*
 * Installs, refreshes, removes and reports the menu files without keeping a record of its own:
 * what is in place is read from the markers in the files each time. install() picks the file
 * managers, filesFor() builds paths and texts in memory, and replaceFiles() deletes our old files
 * before writing the new ones. Deleting and counting both go through ourFilesIn(), so a file
 * without a marker is left alone. A failure adds a line to the errors and the work goes on with
 * the next manager; after install() and remove(), ok means that no line was added.
 */
#include "VQMenuInstaller.h"

#include "FinderSync.h"
#include "VQFinderStrings.h"
#include "VQMenuFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

#include <sys/stat.h>

namespace {

// A menu file of ours is small; anything larger is not read for the marker.
constexpr qint64 kMaxMenuFileBytes = 256 * 1024;

// filesFor() goes through this list, so a new action gets no static menu file until it is added
// here.
const WormMessageAction kActions[] = {WormMessageAction::extract, WormMessageAction::preview,
                                      WormMessageAction::archive};

// Usually ~/.local/share, or what XDG_DATA_HOME says.
QString dataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

// Usually ~/.config, or what XDG_CONFIG_HOME says.
QString configHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

// The title without a file name: the static menus are the same for every selection.
QString staticTitle(WormMessageAction action)
{
    return FinderSync::titleForKey(FinderSync::titleKey(action), QString());
}

// A script's name is its title, shown as the menu item.
QString scriptFileName(WormMessageAction action)
{
    // The title depends on the language, so the same action can have another file name after a
    // language change. Old scripts are therefore found by their marker and not by name.
    QString name = staticTitle(action);
    // A slash would be taken for a folder: "Pack/Send" becomes "Pack-Send".
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    // A leading dot would make the script a hidden file, and an empty title would leave no name at
    // all.
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QStringLiteral("BrennApp "));
    return name;
}

// Decides what may be deleted, so each doubt counts as no: a missing path, a link, a folder, a
// device, a file over the size limit or one that can't be opened. The checks come before the open,
// which could otherwise block on a FIFO.
bool isOurFile(const QString& path)
{
    struct stat info = {};
    // A link in our file's place was put there by someone else: never followed.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size > kMaxMenuFileBytes)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QByteArray trimmed = line.trimmed();
        // The entry marker must be the whole line, while the script marker is only its beginning,
        // because more text follows it in the scripts. Trimming lets a line with a carriage return
        // at its end match too.
        if (trimmed == VQMenuFiles::kEntryMarker || trimmed.startsWith(VQMenuFiles::kScriptMarker))
            return true;
    }
    return false;
}

// lstat() looks at the link itself, so a link whose target is gone still counts as something in
// the way.
bool pathExists(const QString& path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

} // namespace

QJsonObject VQMenuInstaller::Result::toJson() const
{
    // All four keys are written even when their values are empty, so a reader needn't test for a
    // missing one.
    return QJsonObject{
        {QStringLiteral("ok"), ok},
        {QStringLiteral("fileManagers"), QJsonArray::fromStringList(fileManagers)},
        {QStringLiteral("notes"), QJsonArray::fromStringList(notes)},
        {QStringLiteral("error"), error},
    };
}

VQMenuInstaller::VQMenuInstaller(QString program, QStringList archiveExtensions)
    : m_program(std::move(program))
    , m_archiveExtensions(std::move(archiveExtensions))
{ }

QString VQMenuInstaller::displayName(Manager manager)
{
    switch (manager) {
    case Manager::dolphin:
        return QStringLiteral("Dolphin");
    case Manager::nautilus:
        return QStringLiteral("Nautilus");
    case Manager::nemo:
        return QStringLiteral("Nemo");
    case Manager::caja:
        return QStringLiteral("Caja");
    }
    return QString();
}

// Relies on each executable being named like its manager in lower case: Nautilus gives nautilus. A
// manager for which that isn't true needs a case of its own.
QString VQMenuInstaller::programName(Manager manager)
{
    return displayName(manager).toLower();
}

// The order matters for Nautilus: filesFor() takes the first folder for the Python extension and
// the last for the scripts. Removal visits both, so changing from one kind to the other leaves
// none of the first kind behind.
QStringList VQMenuInstaller::foldersOf(Manager manager)
{
    switch (manager) {
    case Manager::dolphin:
        return {dataHome() + QStringLiteral("/kio/servicemenus")};
    case Manager::nautilus:
        return {dataHome() + QStringLiteral("/nautilus-python/extensions"),
                dataHome() + QStringLiteral("/nautilus/scripts")};
    case Manager::nemo:
        return {dataHome() + QStringLiteral("/nemo/actions")};
    case Manager::caja:
        return {configHome() + QStringLiteral("/caja/scripts")};
    }
    return {};
}

QStringList VQMenuInstaller::ourFilesIn(const QString& folder)
{
    QStringList files;
    const QDir dir(folder);
    // Hidden and System widen the listing to dot files, broken links and special files;
    // isOurFile() then drops what isn't a regular file with a marker. A folder that doesn't exist
    // gives an empty list.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString path = dir.filePath(name);
        if (isOurFile(path))
            files.append(path);
    }
    return files;
}

bool VQMenuInstaller::hasOurFiles(Manager manager) const
{
    for (const QString& folder : foldersOf(manager)) {
        if (!ourFilesIn(folder).isEmpty())
            return true;
    }
    return false;
}

// Only looks for the loader's file and starts nothing. Distributions differ in where it lies, so
// both the plain folder and one level of subfolders are tried, such as
// /usr/lib/x86_64-linux-gnu/nautilus/extensions-4.
bool VQMenuInstaller::nautilusPythonAvailable()
{
    // python3-nautilus puts its loader among Nautilus's extensions.
    const QStringList bases = {QStringLiteral("/usr/lib"), QStringLiteral("/usr/lib64"),
                               QStringLiteral("/usr/local/lib")};
    for (const QString& base : bases) {
        QStringList candidates = {base + QStringLiteral("/nautilus")};
        for (const QString& arch : QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            candidates.append(base + u'/' + arch + QStringLiteral("/nautilus"));
        for (const QString& nautilus : candidates) {
            const QDir dir(nautilus);
            for (const QString& extensions :
                 dir.entryList({QStringLiteral("extensions-*")}, QDir::Dirs)) {
                if (QFileInfo::exists(dir.filePath(extensions) +
                                      QStringLiteral("/libnautilus-python.so")))
                    return true;
            }
        }
    }
    return false;
}

QStringList VQMenuInstaller::archiveMimeTypes() const
{
    const QMimeDatabase database;
    QStringList types;
    for (const QString& extension : m_archiveExtensions) {
        // MatchExtension judges by the name alone, so the made-up "x.zip" needs no file on disk.
        const QMimeType type = database.mimeTypeForFile(QStringLiteral("x.") + extension,
                                                        QMimeDatabase::MatchExtension);
        // An extension the database doesn't know gets the default type, which stands for unknown
        // data in general and would offer the command on unrelated files. Several extensions can
        // share a type, which is listed once.
        if (type.isValid() && !type.isDefault() && !types.contains(type.name()))
            types.append(type.name());
    }
    return types;
}

// Only builds the list; nothing is written here. An action switched off gets no entry, and since
// replaceFiles() removes the old files first, its earlier file disappears as well.
QList<VQMenuInstaller::Written> VQMenuInstaller::filesFor(Manager manager,
                                                          bool pythonExtension) const
{
    QList<Written> files;
    // The last folder is the only one for Dolphin, Nemo and Caja, and the scripts folder for
    // Nautilus.
    const QString folder = foldersOf(manager).constLast();
    for (WormMessageAction action : kActions) {
        if (FinderSync::isHidden(action))
            continue;
        const QString name = VQMenuFiles::commandName(action);
        // Preview takes one item at a time. Extract and preview are limited to archives, while
        // compress is offered for anything. The scripts carry neither limit, so they appear for
        // every selection.
        const bool single = action == WormMessageAction::preview;
        const bool forArchives = action != WormMessageAction::archive;
        switch (manager) {
        case Manager::dolphin:
            files.append({folder + QStringLiteral("/brennapp-") + name + QStringLiteral(".desktop"),
                          VQMenuFiles::dolphinServiceMenu(
                              m_program, action, staticTitle(action), FinderSync::iconName(action),
                              forArchives ? archiveMimeTypes() : QStringList{"all/all"}, single),
                          true});
            break;
        case Manager::nemo:
            files.append(
                {folder + QStringLiteral("/brennapp-") + name + QStringLiteral(".nemo_action"),
                 VQMenuFiles::nemoAction(
                     m_program, action, staticTitle(action), FinderSync::iconName(action),
                     forArchives ? m_archiveExtensions : QStringList{"any"}, single),
                 false});
            break;
        case Manager::nautilus:
            // With the extension in use this leaves the switch without a script, or Nautilus would
            // show the commands twice. Without it, Nautilus gets the same scripts as Caja.
            if (pythonExtension)
                break;
            [[fallthrough]];
        case Manager::caja:
            files.append({folder + u'/' + scriptFileName(action),
                          VQMenuFiles::script(m_program, action), true});
            break;
        }
    }
    // The extension asks brenn-fm for each menu, switches included: one file for all.
    if (manager == Manager::nautilus && pythonExtension)
        files.append({foldersOf(manager).constFirst() + QStringLiteral("/brennapp_menu.py"),
                      VQMenuFiles::nautilusExtension(m_program), false});
    return files;
}

// Goes on after a failed deletion, so one stubborn file doesn't keep the others in place. The
// caller must pass a valid errors list, to which messages are only added.
bool VQMenuInstaller::removeFiles(Manager manager, QStringList* errors) const
{
    bool ok = true;
    for (const QString& folder : foldersOf(manager)) {
        for (const QString& path : ourFilesIn(folder)) {
            QFile file(path);
            if (!file.remove()) {
                errors->append(
                    VQFinderStrings::text("Menus.Error.Remove").arg(path, file.errorString()));
                ok = false;
            }
        }
    }
    return ok;
}

bool VQMenuInstaller::replaceFiles(Manager manager, const QList<Written>& files,
                                   QStringList* errors) const
{
    // Clearing comes first: it removes files under old names, and afterwards anything still found
    // at a target path isn't ours. If a deletion fails, nothing new is written, so old and new
    // entries don't stand side by side.
    if (!removeFiles(manager, errors))
        return false;
    bool ok = true;
    for (const Written& written : files) {
        // Something of the user's own under our name stays as it is.
        if (pathExists(written.path)) {
            errors->append(VQFinderStrings::text("Menus.Error.Foreign").arg(written.path));
            ok = false;
            continue;
        }
        const QString folder = QFileInfo(written.path).path();
        // QSaveFile writes to a temporary file and renames it on commit(), so a file manager never
        // reads a half-written menu. Leaving the scope without a commit discards the temporary
        // file.
        QSaveFile file(written.path);
        // The order of these tests counts: the folder must exist before the open, and a short
        // write must prevent the commit.
        if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) ||
            file.write(written.text) != written.text.size() || !file.commit()) {
            // When the folder couldn't be made, the file was never opened and has no error of its
            // own to tell.
            const QString why = QDir(folder).exists() ? file.errorString()
                                                      : QStringLiteral("no folder %1").arg(folder);
            errors->append(VQFinderStrings::text("Menus.Error.Write").arg(written.path, why));
            ok = false;
            continue;
        }
        // Dolphin runs only service menus the user may execute.
        const mode_t mode = written.executable ? 0755 : 0644;
        ::chmod(QFile::encodeName(written.path).constData(), mode);
    }
    return ok;
}

// A first install goes by the programs on the PATH, a refresh by the files already there, so a
// refresh never adds commands to a manager that had none.
VQMenuInstaller::Result VQMenuInstaller::install(bool refresh, NautilusMenus nautilus)
{
    Result result;
    QStringList errors;
    const Manager managers[] = {Manager::dolphin, Manager::nautilus, Manager::nemo, Manager::caja};
    bool anyFound = false;
    for (Manager manager : managers) {
        const bool found = !QStandardPaths::findExecutable(programName(manager)).isEmpty();
        const bool wanted = refresh ? hasOurFiles(manager) : found;
        // Only the message about no file manager depends on this, and a refresh doesn't give that
        // message.
        anyFound = anyFound || found || wanted;
        if (!wanted)
            continue;
        bool python = false;
        if (manager == Manager::nautilus) {
            // An explicit choice of python skips the check for the loader, and scripts rules the
            // extension out even where it would load.
            python = nautilus == NautilusMenus::python ||
                (nautilus == NautilusMenus::automatic && nautilusPythonAvailable());
            result.notes.append(VQFinderStrings::text(python ? "Menus.Note.NautilusRestart"
                                                             : "Menus.Note.NautilusScripts"));
        }
        if (manager == Manager::nemo && m_program.contains(u'%')) {
            // Nemo reads '%' as the start of a field code and has no way to write one.
            errors.append(VQFinderStrings::text("Menus.Error.Write")
                              .arg(foldersOf(manager).constFirst(), m_program));
            continue;
        }
        replaceFiles(manager, filesFor(manager, python), &errors);
        // Asks the disk instead of the return value: a manager counts as set up when at least one
        // of our files is there, even if another failed.
        if (hasOurFiles(manager))
            result.fileManagers.append(displayName(manager));
    }
    // Nothing is written for Thunar; the user gets the command line to enter as a custom action.
    // It still counts as a file manager found.
    if (!refresh && !QStandardPaths::findExecutable(QStringLiteral("thunar")).isEmpty()) {
        anyFound = true;
        result.notes.append(
            VQFinderStrings::text("Menus.Note.Thunar")
                .arg(VQMenuFiles::shellWord(m_program) + QStringLiteral(" extract --uris -- %U")));
    }
    if (!anyFound && !refresh)
        errors.append(VQFinderStrings::text("Menus.Error.NoFileManager"));
    result.ok = errors.isEmpty();
    result.error = errors.join(u'\n');
    return result;
}

// Goes through all four managers whether or not they are installed, so files left by an
// uninstalled one are removed too. The managers listed in the result are those where something of
// ours remains.
VQMenuInstaller::Result VQMenuInstaller::remove()
{
    Result result;
    QStringList errors;
    for (Manager manager : {Manager::dolphin, Manager::nautilus, Manager::nemo, Manager::caja}) {
        removeFiles(manager, &errors);
        if (hasOurFiles(manager))
            result.fileManagers.append(displayName(manager));
    }
    result.ok = errors.isEmpty();
    result.error = errors.join(u'\n');
    return result;
}

// Finding no files is a valid answer and no error, so ok is true in any case.
VQMenuInstaller::Result VQMenuInstaller::status()
{
    Result result;
    for (Manager manager : {Manager::dolphin, Manager::nautilus, Manager::nemo, Manager::caja}) {
        if (hasOurFiles(manager))
            result.fileManagers.append(displayName(manager));
    }
    result.ok = true;
    return result;
}
