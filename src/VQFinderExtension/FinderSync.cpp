/*
 * Decides which commands a selection gets and delivers a chosen one to the main application.
 * menuForSelection() compares the items' extensions with the loaded list, picks the actions, drops
 * hidden ones and adds title and icon. dispatchMenuAction(), behind the three named action
 * methods, first sends a message over the session bus; if the application is not running or still
 * launching, launchMainAppWithPendingTask() stores the task and starts the program. Failures come
 * back as a Dispatch with an error text.
 */
#include "FinderSync.h"

#include "VQFinderStrings.h"

#include "Shared/VQPendingFinderTask.h"
#include "Shared/VQSharedIdentifiers.h"
#include "Shared/VQUserDefaults.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>

namespace {

const QString kFileToken = QStringLiteral("%FILE%");
const QString kAppNameToken = QStringLiteral("%APPNAME%");

// All or nothing: a list such as ["zip", 7] yields no extensions at all, not just "zip". Callers
// cannot tell an unreadable list from an empty one.
QStringList loadExtensionList()
{
    QFile file(QStringLiteral(":/lists/SupportArchiveType.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isArray())
        return {};
    QStringList extensions;
    for (const QJsonValue& value : document.array()) {
        if (!value.isString())
            return {};
        extensions.append(value.toString());
    }
    return extensions;
}

// The extension as the file manager shows it: what follows the last full stop of the
// name, letter case kept; none for a name without one.
QString pathExtension(const QUrl& url)
{
    // The folder part is cut off first, so a full stop in a folder name does not count:
    // "/a.b/readme" has no extension. "x.tar.gz" gives "gz", and ".zip" gives "zip".
    const QString name = QFileInfo(url.path()).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

} // namespace

FinderSync::FinderSync()
    : m_wormhole(QString::fromLatin1(VQShared::kAppGroupIdentifier),
                 QString::fromLatin1(VQShared::kWormholeFolderName))
{ }

const QStringList& FinderSync::supportArchiveType()
{
    // The optional tells "not loaded yet" from "loaded but empty", so a list that failed to load
    // is not read again by this object.
    if (!m_supportArchiveType)
        m_supportArchiveType = loadExtensionList();
    return *m_supportArchiveType;
}

QString FinderSync::formatTitle(const QString& text, const QString& fileText,
                                const QString& appName)
{
    QString title;
    title.reserve(text.size() + fileText.size() + appName.size());
    for (qsizetype i = 0; i < text.size();) {
        if (text.mid(i, kFileToken.size()) == kFileToken) {
            // If the title so far ends in a blank, that blank goes; otherwise a blank after the
            // token is skipped, the extra ++i adding to the token's length below. "(%FILE% x)"
            // thus becomes "(x)".
            if (fileText.isEmpty()) {
                // "Extract %FILE% with" must not become "Extract  with".
                if (title.endsWith(QLatin1Char(' ')))
                    title.chop(1);
                else if (text.mid(i + kFileToken.size(), 1) == QLatin1String(" "))
                    ++i;
            }
            title += fileText;
            i += kFileToken.size();
        } else if (text.mid(i, kAppNameToken.size()) == kAppNameToken) {
            title += appName;
            i += kAppNameToken.size();
        } else if (text.mid(i, 2) == QLatin1String("%%")) {
            // Both signs are consumed together, so "%%FILE%" comes out as the literal text
            // "%FILE%" and not as the file name.
            title += QLatin1Char('%');
            i += 2;
        } else {
            // A lone percent sign matches no token and is copied as it stands.
            title += text.at(i);
            ++i;
        }
    }
    return title.trimmed();
}

QString FinderSync::titleForKey(const char* key, const QString& fileText)
{
    return formatTitle(VQFinderStrings::text(key), fileText, VQFinderStrings::text("app.name"));
}

const char* FinderSync::titleKey(WormMessageAction action)
{
    // Extract leaves the switch for the shared return at the end, so a value outside the enum gets
    // the decompress title too. iconName() and isHidden() are built the same way; a new action
    // needs a case in all three.
    switch (action) {
    case WormMessageAction::archive:
        return "contextMenu.action.compress";
    case WormMessageAction::preview:
        return "contextMenu.action.preview";
    case WormMessageAction::extract:
        break;
    }
    return "contextMenu.action.decompress";
}

QString FinderSync::iconName(WormMessageAction action)
{
    switch (action) {
    case WormMessageAction::archive:
        return QStringLiteral("archive-insert");
    case WormMessageAction::preview:
        return QStringLiteral("document-preview");
    case WormMessageAction::extract:
        break;
    }
    return QStringLiteral("archive-extract");
}

bool FinderSync::isHidden(WormMessageAction action)
{
    // The switches are read from the shared suite whichever store is asked.
    const VQUserDefaults& settings = VQUserDefaults::standardUserDefaults();
    switch (action) {
    case WormMessageAction::archive:
        return settings.hideActionCompress();
    case WormMessageAction::preview:
        return settings.hideActionPreview();
    case WormMessageAction::extract:
        break;
    }
    return settings.hideActionExtract();
}

QList<VQFinderMenuItem> FinderSync::menuForSelection(const QList<QUrl>& selectedItemURLs)
{
    if (selectedItemURLs.isEmpty())
        return {};
    const QStringList& extensions = supportArchiveType();
    // Without a list nothing counts as an archive, so the selection is offered compress.
    bool allArchives = !extensions.isEmpty();
    for (const QUrl& url : selectedItemURLs) {
        if (!allArchives)
            break;
        allArchives = extensions.contains(pathExtension(url));
    }

    // A single item is named in quotes in the title. For several the text stays empty, and
    // formatTitle() then removes the token with its blank.
    const QString fileText = selectedItemURLs.size() == 1 ? QLatin1Char('"') +
            QFileInfo(selectedItemURLs.first().path()).fileName() + QLatin1Char('"')
                                                          : QString();
    QList<WormMessageAction> actions;
    // One item that is not an archive turns the whole selection to compress; extract and compress
    // are never offered together.
    if (allArchives) {
        actions.append(WormMessageAction::extract);
        if (selectedItemURLs.size() == 1)
            actions.append(WormMessageAction::preview);
    } else {
        actions.append(WormMessageAction::archive);
    }
    QList<VQFinderMenuItem> items;
    for (WormMessageAction action : std::as_const(actions)) {
        // The switch is asked on each call, so a changed setting shows in the next menu. The menu
        // can end up empty when its actions are all hidden.
        if (!isHidden(action))
            items.append({action, titleForKey(titleKey(action), fileText), iconName(action)});
    }
    return items;
}

FinderSync::Dispatch FinderSync::dispatchMenuAction(WormMessageAction action,
                                                    const QList<QUrl>& urls)
{
    if (urls.isEmpty())
        return {false, Route::message, VQFinderStrings::text("Command.Error.NoItems")};
    const WormMessage message(action, urls);
    const VQWormhole::Result result = m_wormhole.passMessage(
        QString::fromLatin1(VQShared::kRightMouseIdentifier), message.archivedData(),
        QDBusConnection::sessionBus(), answerTimeoutMs);
    // notRunning and stillLaunching share the pending route. A failed delivery is only reported,
    // with the wormhole's own error put into the text.
    switch (result.delivery) {
    case VQWormhole::Delivery::taken:
        return {true, Route::message, QString()};
    case VQWormhole::Delivery::notRunning:
    case VQWormhole::Delivery::stillLaunching:
        return launchMainAppWithPendingTask(action, urls);
    case VQWormhole::Delivery::failed:
        break;
    }
    return {false, Route::message,
            VQFinderStrings::text("Command.Error.NoAnswer").arg(result.error)};
}

FinderSync::Dispatch FinderSync::decompressionAction(const QList<QUrl>& urls)
{
    return dispatchMenuAction(WormMessageAction::extract, urls);
}

FinderSync::Dispatch FinderSync::previewAction(const QList<QUrl>& urls)
{
    return dispatchMenuAction(WormMessageAction::preview, urls);
}

FinderSync::Dispatch FinderSync::compressionAction(const QList<QUrl>& urls)
{
    return dispatchMenuAction(WormMessageAction::archive, urls);
}

QString FinderSync::mainAppProgram()
{
    // applicationDirPath() needs the QCoreApplication object to exist already. The neighbouring
    // program is preferred, so a copy elsewhere on the PATH is used only when there is none here.
    const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') +
        QLatin1String(VQShared::kMainAppProgramName);
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QStandardPaths::findExecutable(QLatin1String(VQShared::kMainAppProgramName));
}

FinderSync::Dispatch FinderSync::launchMainAppWithPendingTask(WormMessageAction action,
                                                              const QList<QUrl>& urls)
{
    // Stored before the start, so the new process can find the task as soon as it looks. If
    // storing fails nothing is started, since the application would open with no work to do.
    if (!VQPendingFinderTask::store(action, urls))
        return {false, Route::pendingTask, VQFinderStrings::text("Command.Error.NotStored")};
    const QString program = mainAppProgram();
    if (program.isEmpty())
        return {false, Route::pendingTask, VQFinderStrings::text("Command.Error.NoApplication")};
    QProcess launch;
    launch.setProgram(program);
    // The link is the only argument; the action and the items travel in the stored task, not on
    // the command line.
    launch.setArguments({QString::fromLatin1(VQShared::kRightMenuUrl)});
    // Nothing of ours is kept open in the application: whoever reads our output (a file
    // manager, a test) sees it end with us.
    launch.setStandardInputFile(QProcess::nullDevice());
    launch.setStandardOutputFile(QProcess::nullDevice());
    launch.setStandardErrorFile(QProcess::nullDevice());
    // Success here means that the process started, not that the task was carried out.
    if (!launch.startDetached())
        return {false, Route::pendingTask, VQFinderStrings::text("Command.Error.StartFailed")};
    return {true, Route::pendingTask, QString()};
}
