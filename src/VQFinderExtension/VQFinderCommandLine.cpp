/*
 * Turns raw arguments into a VQFinderCommandLine, and item texts into file URLs. parse() looks up
 * the first argument in kCommands, then walks the rest once, checking options against that
 * command; the first mistake ends it with an error text that includes usage(). Items stay plain
 * text there. localItemURLs() is a separate step that resolves them and sets unusable ones aside,
 * so one bad item does not spoil the others.
 */
#include "VQFinderCommandLine.h"

#include <QDir>

namespace {

struct CommandName
{
    const char* name;
    VQFinderCommandLine::Command command;
    // Governs both whether items are accepted and whether --uris is.
    bool takesItems;
};

// Help is not listed, because parse() answers it before the lookup.
constexpr CommandName kCommands[] = {
    {"extract", VQFinderCommandLine::Command::extract, true},
    {"compress", VQFinderCommandLine::Command::compress, true},
    {"preview", VQFinderCommandLine::Command::preview, true},
    {"menu", VQFinderCommandLine::Command::menu, true},
    {"install-menus", VQFinderCommandLine::Command::installMenus, false},
    {"remove-menus", VQFinderCommandLine::Command::removeMenus, false},
    {"menus-status", VQFinderCommandLine::Command::menusStatus, false},
};

} // namespace

QString VQFinderCommandLine::usage()
{
    return QStringLiteral(
        "Usage:\n"
        "  brenn-fm extract|compress|preview [--uris] [--] ITEM...\n"
        "      Hand the items to BrennApp (started when it does not run).\n"
        "  brenn-fm menu --json [--uris] [--] PATH...\n"
        "      Print the commands the file manager offers for the items.\n"
        "  brenn-fm install-menus [--json] [--refresh] [--nautilus=auto|python|scripts]\n"
        "      Set up the commands in the file managers found (--refresh: only where they\n"
        "      are in place already).\n"
        "  brenn-fm remove-menus [--json]\n"
        "  brenn-fm menus-status [--json]\n"
        "Everything after \"--\" (or after the first item) is an item, whatever it starts "
        "with.\n");
}

std::optional<VQFinderCommandLine> VQFinderCommandLine::parse(const QStringList& arguments,
                                                              QString* error)
{
    // The caller may pass a null error when it only needs to know whether parsing worked.
    auto fail = [error](const QString& why) -> std::optional<VQFinderCommandLine> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    VQFinderCommandLine line;
    if (arguments.isEmpty())
        return fail(usage());
    const QString& first = arguments.first();
    // The untouched line already has Command::help as its default. Arguments after the help word
    // are ignored.
    if (first == QLatin1String("--help") || first == QLatin1String("-h") ||
        first == QLatin1String("help"))
        return line;
    const CommandName* found = nullptr;
    for (const CommandName& command : kCommands) {
        if (first == QLatin1String(command.name))
            found = &command;
    }
    if (!found)
        return fail(QStringLiteral("Unknown command \"%1\".\n").arg(first) + usage());
    line.command = found->command;

    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // "extract --uris a" sets the option and has one item, while "extract a --uris" has two
        // items. A lone "-" before any item counts as an unknown option.
        if (optionsEnded || !argument.startsWith(QLatin1Char('-'))) {
            if (!found->takesItems)
                return fail(QStringLiteral("\"%1\" takes no items.\n").arg(first) + usage());
            optionsEnded = true;
            line.items.append(argument);
        } else if (argument == QLatin1String("--")) {
            // Only the first "--" is swallowed; a second one is an item.
            optionsEnded = true;
        } else if (argument == QLatin1String("--uris") && found->takesItems) {
            line.uris = true;
        } else if (argument == QLatin1String("--json") && line.command != Command::extract &&
                   line.command != Command::compress && line.command != Command::preview) {
            line.json = true;
        } else if (argument == QLatin1String("--refresh") &&
                   line.command == Command::installMenus) {
            line.refresh = true;
        } else if (argument.startsWith(QLatin1String("--nautilus=")) &&
                   line.command == Command::installMenus) {
            // "--nautilus=python" leaves "python". An empty value is refused like any unknown one,
            // and when the option is repeated the last value wins.
            const QString value = argument.mid(int(qstrlen("--nautilus=")));
            if (value == QLatin1String("auto"))
                line.nautilus = Nautilus::automatic;
            else if (value == QLatin1String("python"))
                line.nautilus = Nautilus::python;
            else if (value == QLatin1String("scripts"))
                line.nautilus = Nautilus::scripts;
            else
                return fail(QStringLiteral("Unknown value of --nautilus: \"%1\".\n").arg(value) +
                            usage());
        } else {
            // An option that belongs to another command ends here too: "extract --json" is
            // reported as unknown.
            return fail(QStringLiteral("Unknown option \"%1\" (put items that start with "
                                       "\"-\" after \"--\").\n")
                            .arg(argument) +
                        usage());
        }
    }
    // Checked after the loop, since --json may stand anywhere among the options. A missing item
    // list is not an error at this point.
    if (line.command == Command::menu && !line.json)
        return fail(QStringLiteral("\"menu\" needs --json.\n") + usage());
    return line;
}

// The result keeps the order and any duplicates of the input, but can be shorter than it, so
// positions in the two lists need not match.
QList<QUrl> localItemURLs(const QStringList& items, bool uris, const QString& workingDirectory,
                          QStringList* leftOut)
{
    QList<QUrl> urls;
    urls.reserve(items.size());
    for (const QString& item : items) {
        QString path;
        if (uris) {
            // Strict mode refuses malformed URIs instead of repairing them into a different path.
            const QUrl url(item, QUrl::StrictMode);
            if (url.isValid() && url.isLocalFile() && url.host().isEmpty() && !url.hasQuery() &&
                !url.hasFragment())
                path = url.toLocalFile();
            // Also reached with an empty path when the URI was refused above; it stays empty and
            // the item is left out.
            if (!QDir::isAbsolutePath(path))
                path.clear();
        } else if (!item.isEmpty()) {
            path =
                QDir::isAbsolutePath(item) ? item : QDir(workingDirectory).absoluteFilePath(item);
        }
        // "%00" in a URI can decode to a null character, at which system calls would end the path
        // early.
        if (path.isEmpty() || path.contains(QChar(0))) {
            if (leftOut)
                leftOut->append(item);
            continue;
        }
        // "/home/a/../b.zip" becomes "/home/b.zip". This works on the text alone, without looking
        // at links on disk.
        urls.append(QUrl::fromLocalFile(QDir::cleanPath(path)));
    }
    return urls;
}
