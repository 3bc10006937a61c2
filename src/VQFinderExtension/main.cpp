// brenn-fm, BrennApp's file-manager companion: hands the file manager's extract, preview
// and compress commands to BrennApp, tells the file manager's menu which commands a
// selection gets, and sets the menus up (see VQFinderCommandLine.h for the commands).
#include "FinderSync.h"
#include "VQFinderCommandLine.h"
#include "VQFinderStrings.h"
#include "VQMenuFiles.h"
#include "VQMenuInstaller.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <clocale>
#include <cstdio>

namespace {

// More than a selection a person makes, fewer than would make a message unwieldy.
constexpr int kMaxItems = 10000;

// Ends the output with exactly one added newline if the text has none, so a usage text that
// already ends with one gets no blank line after it.
void print(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    if (!text.endsWith(u'\n'))
        std::fputc('\n', stream);
}

// Whatever isn't compress or preview comes out as extract. A new command that is to reach the
// dispatch in main() needs its own case here, or it would extract.
WormMessageAction actionOf(VQFinderCommandLine::Command command)
{
    switch (command) {
    case VQFinderCommandLine::Command::compress:
        return WormMessageAction::archive;
    case VQFinderCommandLine::Command::preview:
        return WormMessageAction::preview;
    default:
        return WormMessageAction::extract;
    }
}

// Writes one JSON object on one line, the form the Nautilus extension reads. A menu without
// entries gives {"items":[]} and still returns 0, since having nothing to offer isn't a failure.
int printMenu(FinderSync& finder, const QList<QUrl>& urls)
{
    QJsonArray items;
    for (const VQFinderMenuItem& item : finder.menuForSelection(urls)) {
        items.append(QJsonObject{{QStringLiteral("command"), VQMenuFiles::commandName(item.action)},
                                 {QStringLiteral("title"), item.title},
                                 {QStringLiteral("icon"), item.icon}});
    }
    const QByteArray json =
        QJsonDocument(QJsonObject{{QStringLiteral("items"), items}}).toJson(QJsonDocument::Compact);
    // The bytes go out as toJson() made them, in UTF-8, and not through print(), which would
    // convert them to the locale's encoding. The extension decodes them as UTF-8.
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    std::fputc('\n', stdout);
    return 0;
}

int runMenus(const VQFinderCommandLine& line, FinderSync& finder)
{
    // The menus will run the very executable that is running now, by its absolute path. If it is
    // moved afterwards, they point to the old place until they are written again.
    VQMenuInstaller installer(QCoreApplication::applicationFilePath(), finder.supportArchiveType());
    VQMenuInstaller::Result result;
    switch (line.command) {
    case VQFinderCommandLine::Command::installMenus: {
        // The command line and the installer have separate enums; anything but an explicit python
        // or scripts becomes automatic.
        const auto nautilus = line.nautilus == VQFinderCommandLine::Nautilus::python
            ? VQMenuInstaller::NautilusMenus::python
            : line.nautilus == VQFinderCommandLine::Nautilus::scripts
            ? VQMenuInstaller::NautilusMenus::scripts
            : VQMenuInstaller::NautilusMenus::automatic;
        result = installer.install(line.refresh, nautilus);
        break;
    }
    case VQFinderCommandLine::Command::removeMenus:
        result = installer.remove();
        break;
    // Here this means menus-status, as main() sends only the three menu set-up commands to this
    // function.
    default:
        result = installer.status();
        break;
    }
    // In JSON the error is part of the object on stdout. In plain text it goes to stderr, apart
    // from the managers and notes, so a script can read stdout alone.
    if (line.json) {
        const QByteArray json = QJsonDocument(result.toJson()).toJson(QJsonDocument::Compact);
        std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
        std::fputc('\n', stdout);
    } else {
        for (const QString& manager : result.fileManagers)
            print(stdout, manager);
        for (const QString& note : result.notes)
            print(stdout, note);
        if (!result.error.isEmpty())
            print(stderr, result.error);
    }
    return result.ok ? 0 : 1;
}

} // namespace

// The exit code is 0 on success, 2 when the arguments or items can't be used, and 1 when the work
// itself failed. Help and the menu set-up commands return before any items are looked at, so they
// need none.
int main(int argc, char* argv[])
{
    // Names are bytes of the file system; read them as UTF-8 whatever the locale says.
    std::setlocale(LC_ALL, "");
    // setlocale() returns null and changes nothing if the system lacks the locale, which is when
    // the second name is tried.
    if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
        std::setlocale(LC_CTYPE, "en_US.UTF-8");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brenn-fm"));

    QString error;
    // The program's own name is cut off first, so the parser sees only the arguments. On failure
    // it returns no value and the reason is in error.
    const std::optional<VQFinderCommandLine> line =
        VQFinderCommandLine::parse(QCoreApplication::arguments().mid(1), &error);
    if (!line) {
        print(stderr, error);
        return 2;
    }
    if (line->command == VQFinderCommandLine::Command::help) {
        print(stdout, VQFinderCommandLine::usage());
        return 0;
    }

    FinderSync finder;
    if (line->command == VQFinderCommandLine::Command::installMenus ||
        line->command == VQFinderCommandLine::Command::removeMenus ||
        line->command == VQFinderCommandLine::Command::menusStatus)
        return runMenus(*line, finder);

    // Checked before the items are turned into URLs, and for the menu command as well: 10000 items
    // pass, 10001 end with code 2, which the Nautilus extension takes as no menu.
    if (line->items.size() > kMaxItems) {
        print(stderr, VQFinderStrings::text("Command.Error.TooManyItems").arg(kMaxItems));
        return 2;
    }
    QStringList leftOut;
    // Items that don't become local URLs land in leftOut. The menu and the commands below treat
    // them differently.
    const QList<QUrl> urls = localItemURLs(line->items, line->uris, QDir::currentPath(), &leftOut);
    if (line->command == VQFinderCommandLine::Command::menu) {
        // A menu for a selection with anything but local items would not fit all of it.
        return printMenu(finder, leftOut.isEmpty() ? urls : QList<QUrl>());
    }
    // A command, unlike the menu, names each item it leaves out and carries on with the rest; only
    // when none remain does it stop.
    for (const QString& item : leftOut)
        print(stderr, VQFinderStrings::text("Command.Error.NotLocal").arg(item));
    if (urls.isEmpty()) {
        print(stderr, VQFinderStrings::text("Command.Error.NoItems"));
        return 2;
    }
    // By now urls holds at least one item. A failed dispatch brings its own message, which is
    // printed as it is.
    const FinderSync::Dispatch dispatch = finder.dispatchMenuAction(actionOf(line->command), urls);
    if (!dispatch.ok) {
        print(stderr, dispatch.error);
        return 1;
    }
    return 0;
}
