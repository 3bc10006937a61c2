/*
 * Composes the menu files as text in memory and touches no file itself; VQMenuInstaller chooses
 * the paths and writes the results. The program's path is quoted for whoever reads it: a
 * desktop-entry parser, a shell or Python. Each text also carries one of the two markers on a line
 * of its own, and an edit that loses or changes that line would leave a file that the installer no
 * longer recognises, replaces or removes.
 */
#include "VQMenuFiles.h"

#include "Shared/VQDesktopEntryText.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace VQMenuFiles {

// These names are both the arguments brenn-fm is started with and parts of file names and action
// ids. Archive is called "compress" there. Extract leaves the switch, so the last return also
// covers a value outside the enum.
QString commandName(WormMessageAction action)
{
    switch (action) {
    case WormMessageAction::archive:
        return QStringLiteral("compress");
    case WormMessageAction::preview:
        return QStringLiteral("preview");
    case WormMessageAction::extract:
        break;
    }
    return QStringLiteral("extract");
}

// Inside single quotes the shell treats only another single quote as special, so each one becomes
// '\'': close, an escaped quote, open again. The word it's turns into 'it'\''s', and an empty word
// into '', which still counts as one argument.
QString shellWord(const QString& word)
{
    QString quoted = word;
    quoted.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QByteArray dolphinServiceMenu(const QString& program, WormMessageAction action,
                              const QString& title, const QString& icon,
                              const QStringList& mimeTypes, bool singleItem)
{
    // The same id must stand in the Actions line and in the Desktop Action group's header, since
    // that is how the entry finds its group. For archive it is brennappcompress.
    const QString id = QStringLiteral("brennapp") + commandName(action);
    QString text = QStringLiteral("[Desktop Entry]\nType=Service\n");
    // Each list item ends with a semicolon, the last one included: two types give "a/b;c/d;".
    text += QStringLiteral("MimeType=") + mimeTypes.join(u';') + QStringLiteral(";\n");
    text += QStringLiteral("Actions=") + id + QStringLiteral(";\n");
    text += QStringLiteral("X-KDE-Priority=TopLevel\n");
    // With this limit the entry isn't offered when more than one item is selected.
    if (singleItem)
        text += QStringLiteral("X-KDE-MaxNumberOfUrls=1\n");
    // The installer compares this whole line with the marker, so nothing may be appended to it.
    text += QLatin1String(kEntryMarker) + u'\n';
    text += QStringLiteral("\n[Desktop Action ") + id + QStringLiteral("]\n");
    text += QStringLiteral("Name=") + VQDesktopEntryText::value(title) + u'\n';
    text += QStringLiteral("Icon=") + VQDesktopEntryText::value(icon) + u'\n';
    // The path is made into one argument first, and value() then works on the finished command
    // line. %U stays outside execArgument() because it is a field code the file manager replaces
    // with the selected URIs.
    const QString exec = VQDesktopEntryText::execArgument(program) + u' ' + commandName(action) +
        QStringLiteral(" --uris -- %U");
    text += QStringLiteral("Exec=") + VQDesktopEntryText::value(exec) + u'\n';
    return text.toUtf8();
}

QByteArray nemoAction(const QString& program, WormMessageAction action, const QString& title,
                      const QString& icon, const QStringList& extensions, bool singleItem)
{
    QString text = QStringLiteral("[Nemo Action]\nActive=true\n");
    text += QStringLiteral("Name=") + VQDesktopEntryText::value(title) + u'\n';
    text += QStringLiteral("Comment=") + VQDesktopEntryText::value(title) + u'\n';
    // Nemo splits the line like a shell and quotes each URI itself (Quote=double).
    const QString exec =
        shellWord(program) + u' ' + commandName(action) + QStringLiteral(" --uris -- %U");
    // Two layers again, in this order: shellWord() for the split into arguments, then value() for
    // the entry file around it.
    text += QStringLiteral("Exec=") + VQDesktopEntryText::value(exec) + u'\n';
    text += QStringLiteral("Quote=double\n");
    text += QStringLiteral("Icon-Name=") + VQDesktopEntryText::value(icon) + u'\n';
    // "s" asks for exactly one selected item, "notnone" for at least one.
    text += QStringLiteral("Selection=") +
        (singleItem ? QStringLiteral("s") : QStringLiteral("notnone")) + u'\n';
    text += QStringLiteral("Extensions=") + extensions.join(u';') + QStringLiteral(";\n");
    text += QLatin1String(kEntryMarker) + u'\n';
    return text.toUtf8();
}

// The script is two raw strings with the path literal between them. Nautilus waits while the
// script asks for the menu, hence the timeout; a failed, late or unreadable answer gives no items.
// One item that isn't a local file also empties the menu for the whole selection. A chosen command
// is started in its own session and not waited for.
QByteArray nautilusExtension(const QString& program)
{
    // A JSON string is a valid Python string literal.
    const QByteArray literal = QJsonDocument(QJsonArray{program}).toJson(QJsonDocument::Compact);
    // Dropping the first and last byte takes off the array's brackets: ["/usr/bin/brenn-fm"]
    // becomes "/usr/bin/brenn-fm", with its quotes and any JSON escapes kept.
    const QByteArray programLiteral = literal.mid(1, literal.size() - 2);
    QByteArray text = QByteArray(kScriptMarker) +
        ": written by brenn-fm install-menus, removed by brenn-fm remove-menus.\n";
    text += R"PY("""BrennApp's commands in the Nautilus context menu."""
import json
import subprocess

import gi

try:
    gi.require_version("Nautilus", "4.0")
except ValueError:
    gi.require_version("Nautilus", "3.0")
from gi.repository import GObject, Nautilus

BRENN_FM = )PY";
    text += programLiteral;
    // The keys items, command, title and icon must match what printMenu() writes, and the three
    // accepted commands must match commandName(); an entry with another command is skipped.
    text += R"PY(
MENU_TIMEOUT_SECONDS = 1
_running = []


def _local_paths(files):
    paths = []
    for item in files:
        if item.get_uri_scheme() != "file":
            return []
        location = item.get_location()
        path = location.get_path() if location is not None else None
        if not path:
            return []
        paths.append(path)
    return paths


def _menu(paths):
    try:
        done = subprocess.run([BRENN_FM, "menu", "--json", "--"] + paths,
                              stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=MENU_TIMEOUT_SECONDS, check=False)
        if done.returncode != 0:
            return []
        return json.loads(done.stdout.decode("utf-8")).get("items", [])
    except (OSError, ValueError, subprocess.SubprocessError):
        return []


def _run(_item, command, paths):
    # Finished commands are reaped here, so none stays a zombie.
    _running[:] = [child for child in _running if child.poll() is None]
    try:
        _running.append(subprocess.Popen([BRENN_FM, command, "--"] + paths,
                                         stdin=subprocess.DEVNULL,
                                         stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL,
                                         start_new_session=True))
    except OSError:
        pass


class BrennAppMenuProvider(GObject.GObject, Nautilus.MenuProvider):
    def get_file_items(self, *arguments):
        # Nautilus 43 passes the files alone, older versions the window first.
        paths = _local_paths(arguments[-1])
        if not paths:
            return []
        items = []
        for entry in _menu(paths):
            command = entry.get("command")
            if command not in ("extract", "compress", "preview"):
                continue
            item = Nautilus.MenuItem(name="BrennAppMenuProvider::" + command,
                                     label=entry.get("title", ""),
                                     icon=entry.get("icon", ""))
            item.connect("activate", _run, command, paths)
            items.append(item)
        return items
)PY";
    return text;
}

// exec puts the program in the shell's place, so no shell stays behind while it runs. "$@" passes
// each argument on whole, even with spaces in it.
QByteArray script(const QString& program, WormMessageAction action)
{
    // The interpreter line has to come first in the file, which is why the marker takes the second
    // line.
    QString text = QStringLiteral("#!/bin/sh\n");
    text += QLatin1String(kScriptMarker) +
        QStringLiteral(": written by brenn-fm install-menus, removed by brenn-fm remove-menus.\n");
    // The file manager hands the selected items over as arguments.
    text += QStringLiteral("exec ") + shellWord(program) + u' ' + commandName(action) +
        QStringLiteral(" -- \"$@\"\n");
    return text.toUtf8();
}

} // namespace VQMenuFiles
