// The texts of the menu files each file manager reads: Dolphin service menus, Nemo
// actions, the Nautilus Python extension and the scripts of Nautilus and Caja. Every file
// runs brenn-fm by its absolute path with an argument list and carries our marker, by
// which the installer knows its own files.
#pragma once

#include "Shared/WormMessage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace VQMenuFiles {

/// The marker line of desktop-entry-like files, and of scripts (as a comment).
inline constexpr char kEntryMarker[] = "X-BrennApp-Menu=true";
inline constexpr char kScriptMarker[] = "# X-BrennApp-Menu";

/// The command-line name of an action ("extract", "compress", "preview").
QString commandName(WormMessageAction action);

/// A POSIX shell word in single quotes.
QString shellWord(const QString& word);

/// A Dolphin service menu with one action for the MIME types.
QByteArray dolphinServiceMenu(const QString& program, WormMessageAction action,
                              const QString& title, const QString& icon,
                              const QStringList& mimeTypes, bool singleItem);
/// A Nemo action for items with the extensions ("any": every item).
QByteArray nemoAction(const QString& program, WormMessageAction action, const QString& title,
                      const QString& icon, const QStringList& extensions, bool singleItem);
/// The Nautilus extension: it asks `brenn-fm menu --json` for the items (one second at most)
/// and runs `brenn-fm <command> -- <paths>` when one is chosen.
QByteArray nautilusExtension(const QString& program);
/// A script of the file manager's Scripts menu running one command on its arguments.
QByteArray script(const QString& program, WormMessageAction action);

} // namespace VQMenuFiles
