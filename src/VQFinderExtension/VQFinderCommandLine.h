// The companion's command line. Options come before the items; "--" or the first item
// ends them, and every argument after that is an item, whatever it starts with:
//   brenn-fm extract|compress|preview [--uris] [--] ITEM...
//   brenn-fm menu --json [--uris] [--] PATH...
//   brenn-fm install-menus [--json] [--refresh] [--nautilus=auto|python|scripts]
//   brenn-fm remove-menus [--json]
//   brenn-fm menus-status [--json]
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

struct VQFinderCommandLine
{
    enum class Command {
        extract,
        compress,
        preview,
        menu,
        installMenus,
        removeMenus,
        menusStatus,
        help
    };
    enum class Nautilus { automatic, python, scripts };

    Command command = Command::help;
    bool uris = false;
    bool json = false;
    bool refresh = false;
    Nautilus nautilus = Nautilus::automatic;
    QStringList items;

    /// The arguments after the program's name; none with error set when they are wrong.
    static std::optional<VQFinderCommandLine> parse(const QStringList& arguments, QString* error);
    static QString usage();
};

/// Items from outside made into local file URLs: paths relative to workingDirectory made
/// absolute, URIs (with uris) only when they are file URLs. Those left out are in
/// leftOut, as given.
QList<QUrl> localItemURLs(const QStringList& items, bool uris, const QString& workingDirectory,
                          QStringList* leftOut);
