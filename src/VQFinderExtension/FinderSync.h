// The file manager's commands: which of extract, preview and compress a selection gets,
// with their titles, and handing a chosen command to BrennApp: as a message when it runs
// and has finished starting, else as a pending task in the shared settings with BrennApp
// started through its request link. The command line (main.cpp) and the menus that
// install-menus writes call it; it never reads or writes archives itself.
#pragma once

#include "Shared/VQWormhole.h"
#include "Shared/WormMessage.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

struct VQFinderMenuItem
{
    WormMessageAction action;
    QString title;
    /// A name of the desktop's icon theme.
    QString icon;
};

class FinderSync
{
public:
    FinderSync();

    /// The archive extensions (compared exactly, letter case included), loaded on first
    /// use from the program's own list; empty when the list is missing or holds anything
    /// but texts.
    const QStringList& supportArchiveType();
    void setSupportArchiveType(QStringList extensions) { m_supportArchiveType = extensions; }

    /// The commands for a selection: extract (and preview for one item) when every item
    /// is an archive, else compress; each unless its switch hides it.
    QList<VQFinderMenuItem> menuForSelection(const QList<QUrl>& selectedItemURLs);
    /// A title: the key's text with "%APPNAME%", "%%" and "%FILE%" replaced in one pass
    /// over the text itself, so the inserted names are never read as tokens. With no file
    /// text the token goes together with one blank next to it.
    static QString formatTitle(const QString& text, const QString& fileText,
                               const QString& appName);
    static QString titleForKey(const char* key, const QString& fileText);
    /// The string-table key of an action's title, its icon (a name of the desktop's icon
    /// theme), and whether its switch hides it now.
    static const char* titleKey(WormMessageAction action);
    static QString iconName(WormMessageAction action);
    static bool isHidden(WormMessageAction action);

    enum class Route { message, pendingTask };
    struct Dispatch
    {
        bool ok = false;
        Route route = Route::message;
        QString error;
    };
    /// Hands the command to BrennApp. The pending route is taken only when no one owns
    /// BrennApp's bus name or it answered that it is still starting: never after an
    /// unanswered call, which BrennApp may have taken, so no command runs twice.
    Dispatch dispatchMenuAction(WormMessageAction action, const QList<QUrl>& urls);
    Dispatch decompressionAction(const QList<QUrl>& urls);
    Dispatch previewAction(const QList<QUrl>& urls);
    Dispatch compressionAction(const QList<QUrl>& urls);
    /// Stores the command and selection in one step, then starts BrennApp with
    /// "brennveloq://rightMenu".
    Dispatch launchMainAppWithPendingTask(WormMessageAction action, const QList<QUrl>& urls);

    /// BrennApp's program: beside this one, else on the PATH; empty when not found.
    static QString mainAppProgram();
    /// How long a running BrennApp may take to answer.
    static constexpr int answerTimeoutMs = 5000;

private:
    VQWormhole m_wormhole;
    std::optional<QStringList> m_supportArchiveType;
};
