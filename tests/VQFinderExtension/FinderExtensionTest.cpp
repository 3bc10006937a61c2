// brenn-fm as a real program, copied next to a stand-in application that only notes how
// it was started, on a private bus where the test plays the running application with the
// real channel end. Commands arrive once each, in order, with every item intact; without
// an owner, or while the application is still starting, the command is left in the shared
// suite in one step and the application started with the request link; an unanswered
// call is never followed by that route. The menu command follows the selection rules and
// shows names literally.
#include "Shared/VQPendingFinderTask.h"
#include "Shared/VQSharedIdentifiers.h"
#include "Shared/VQUserDefaults.h"
#include "Shared/VQWormhole.h"
#include "Shared/VQWormholeListener.h"
#include "Shared/WormMessage.h"
#include "support/VQPrivateBus.h"
#include "support/VQTestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

namespace {

// Bus name that the tests claim through m_app to play the running application. While nobody owns
// it, brenn-fm has no one to call. kIdentifier names the message the listeners subscribe to and
// the channel file read back at the end of the first test.
const QString kApp = QString::fromLatin1(VQShared::kMainAppIdentifier);
const QString kIdentifier = QString::fromLatin1(VQShared::kRightMouseIdentifier);

// Result of one brenn-fm run. exitCode stays -1 when the process did not start, ran out of time or
// crashed, so a comparison with 0, 1 or 2 fails in those cases instead of passing by accident.
struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

} // namespace

// An application that takes the call and never answers it.
class SilentApplication : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.brennapp.Wormhole")
public:
    // Counted so that a test can tell a single call from a repeated one.
    int calls = 0;

public slots:
    // Q_SCRIPTABLE is needed because the object is registered with ExportScriptableSlots, which
    // exports only slots marked this way. The slot's name and parameter types form the D-Bus
    // method that brenn-fm calls, so changing them makes the call fail at once instead of hanging.
    Q_SCRIPTABLE QString PostMessage(const QString&, const QByteArray&)
    {
        ++calls;
        // Tells QtDBus not to send the return value as a reply. The empty string returned below
        // therefore never reaches the caller, which waits until it gives up by itself.
        setDelayedReply(true);
        return QString();
    }
};

// The bus, the folders and the m_app connection live for the whole class, while listeners are
// local to a test. A test that claims kApp must therefore release it at its end, or the next one
// would find an owner without a working channel.
class FinderExtensionTest : public QObject
{
    Q_OBJECT

private:
    VQTest::PrivateBus m_bus;
    QTemporaryDir m_bin;
    QTemporaryDir m_files;
    // Only a placeholder until initTestCase connects it to the private bus, whose address is not
    // known before the daemon runs.
    QDBusConnection m_app{QString()};
    // Filled by the listener callbacks while run() or waitUntil() waits, and emptied before each
    // test by forgetEverything().
    QList<WormMessage> m_received;

    QString program() const { return m_bin.filePath(QStringLiteral("brenn-fm")); }
    QString startLog() const { return m_bin.filePath(QStringLiteral("started.log")); }
    QString file(const QString& name) const { return m_files.filePath(name); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
        environment.insert(QStringLiteral("STUB_LOG"), startLog());
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        environment.remove(QStringLiteral("LANGUAGE"));
        environment.remove(QStringLiteral("LC_ALL"));
        environment.remove(QStringLiteral("LC_MESSAGES"));
        return environment;
    }

    // An empty env means the default one. A caller with special needs should start from
    // environment() and change that, as theMenuSpeaksTheSystemsLanguage does, or the child loses
    // the private bus address. The working directory is m_files, so a bare "a.zip" names the file
    // created there. All of this must be set before process.start() to have an effect.
    void start(QProcess& process, const QStringList& arguments,
               const QProcessEnvironment& env = QProcessEnvironment())
    {
        process.setProcessEnvironment(env.isEmpty() ? environment() : env);
        process.setWorkingDirectory(m_files.path());
        VQTest::endWithParent(process);
        process.start(program(), arguments);
    }

    // Runs brenn-fm while this process, the application of the bus, keeps answering.
    Run run(const QStringList& arguments, const QProcessEnvironment& env = QProcessEnvironment())
    {
        QProcess process;
        start(process, arguments, env);
        Run result;
        if (!process.waitForStarted(10000))
            return result;
        // Waits by polling the state instead of with waitForFinished(), which would block this
        // thread: the listener lives here too, and brenn-fm would wait for an answer that could
        // not be given while the test waited for brenn-fm.
        if (!VQTest::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 30000)) {
            VQTest::stopProcess(process);
            return result;
        }
        // exitCode() has no meaning after a crash, so that case is mapped to -1.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

    QStringList startedWith() const
    {
        const QByteArray log = VQTest::readFile(startLog());
        QStringList lines = QString::fromUtf8(log).split(u'\n', Qt::SkipEmptyParts);
        return lines;
    }

    // Removes what an earlier test or data row left behind: the start log, the received messages,
    // the pending command and the hide switches. A switch left on would remove entries from the
    // menus of later rows.
    void forgetEverything()
    {
        QFile::remove(startLog());
        m_received.clear();
        if (VQUserDefaults* suite = VQUserDefaults::sharedSuite()) {
            suite->setValues(
                {{QString::fromLatin1(VQShared::kRightMouseSelectedUrlsKey), QVariant()},
                 {QString::fromLatin1(VQShared::kRightMouseActionKey), QVariant()},
                 {QString::fromLatin1(VQShared::kRightMouseRequestTimeKey), QVariant()},
                 {QString::fromLatin1(VQShared::kHideActionExtractKey), QVariant()},
                 {QString::fromLatin1(VQShared::kHideActionPreviewKey), QVariant()},
                 {QString::fromLatin1(VQShared::kHideActionCompressKey), QVariant()}});
        }
    }

    // A URL that is not a local file gives an empty string and keeps its place in the list, so
    // comparing with the expected paths fails instead of overlooking it.
    QStringList localPaths(const QList<QUrl>& urls) const
    {
        QStringList paths;
        for (const QUrl& url : urls)
            paths.append(url.toLocalFile());
        return paths;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_bus.start(), "a private dbus-daemon is needed");
        QVERIFY(QFile::copy(QStringLiteral(BRENN_FM_PROGRAM), program()));
        QFile::setPermissions(program(), QFile::ReadOwner | QFile::ExeOwner);
        const QString stub = m_bin.filePath(QLatin1String(VQShared::kMainAppProgramName));
        QVERIFY(VQTest::writeFile(stub, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$STUB_LOG\"\n"));
        QFile::setPermissions(stub, QFile::ReadOwner | QFile::ExeOwner);
        m_app = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("app"));
        QVERIFY(m_app.isConnected());
        for (const char* name : {"a.zip", "b.zip", "c.txt"})
            QVERIFY(VQTest::writeFile(file(QString::fromLatin1(name)), "x"));
        QVERIFY(QDir().mkpath(file(QStringLiteral("folder"))));
    }

    void cleanupTestCase() { m_bus.stop(); }

    // Qt Test calls this before each test function and again before each of its data rows, so rows
    // do not see each other's commands.
    void init() { forgetEverything(); }

    void twoQuickCommandsArriveOnceEachInOrder()
    {
        VQWormholeListener listener;
        // Needed for a command to be taken. withoutATakerTheCommandIsLeftAndTheApplicationStarted
        // leaves this call out to play an application that is still launching.
        listener.setAcceptingMessages(true);
        listener.listenForMessage(kIdentifier, this, [this](const QByteArray& document) {
            const std::optional<WormMessage> message = WormMessage::unarchive(document);
            if (message)
                m_received.append(*message);
            // A document that cannot be read is reported as not handled and not recorded, so the
            // size checks below notice it.
            return message.has_value();
        });
        QVERIFY(listener.exportOn(m_app));
        // Claimed last, once the listener is on the bus: brenn-fm may call as soon as the name has
        // an owner.
        QVERIFY(m_app.registerService(kApp));

        QCOMPARE(run({"extract", "--", file("a.zip")}).exitCode, 0);
        QCOMPARE(run({"compress", "--", file("b.zip"), file("c.txt")}).exitCode, 0);
        QCOMPARE(m_received.size(), 2);
        QCOMPARE(m_received.at(0).action(), WormMessageAction::extract);
        QCOMPARE(localPaths(m_received.at(0).selectedUrls()), QStringList{file("a.zip")});
        // The command line says "compress" while the message carries the action archive; the two
        // names mean the same command.
        QCOMPARE(m_received.at(1).action(), WormMessageAction::archive);
        QCOMPARE(localPaths(m_received.at(1).selectedUrls()),
                 (QStringList{file("b.zip"), file("c.txt")}));

        // Started together: the file holds only the last one, yet each arrives once.
        m_received.clear();
        // Both processes are started before either is waited for, so their order of arrival is
        // open. This part checks only that each command comes once, not which comes first.
        QProcess first;
        QProcess second;
        start(first, {"preview", "--", file("a.zip")});
        start(second, {"extract", "--", file("b.zip")});
        QVERIFY(VQTest::waitUntil([&] {
            return first.state() == QProcess::NotRunning && second.state() == QProcess::NotRunning;
        }));
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(m_received.size(), 2);
        QStringList arrived;
        for (const WormMessage& message : std::as_const(m_received))
            arrived.append(QString::number(int(message.action())) + u' ' +
                           localPaths(message.selectedUrls()).join(u','));
        // Sorting removes the open order. Each entry is the action's number and its paths: extract
        // of b.zip gives "0 " and its path, preview of a.zip gives "2 " and its path, so the
        // extract entry comes first whichever process was faster.
        arrived.sort();
        QCOMPARE(arrived, (QStringList{"0 " + file("b.zip"), "2 " + file("a.zip")}));

        // Neither the shared suite nor the application's program was touched.
        QVERIFY(!VQPendingFinderTask::read().has_value());
        QVERIFY(startedWith().isEmpty());
        // The channel's own file still holds a message after delivery, unlike the shared suite
        // checked above, which this route does not use.
        const VQWormhole channel(QString::fromLatin1(VQShared::kAppGroupIdentifier),
                                 QString::fromLatin1(VQShared::kWormholeFolderName));
        QVERIFY(channel.readMessage(kIdentifier).has_value());
        QVERIFY(m_app.unregisterService(kApp));
    }

    void manyItemsWithOddNamesArriveIntact_data()
    {
        QTest::addColumn<bool>("asUris");
        QTest::newRow("paths") << false;
        QTest::newRow("uris") << true;
    }

    void manyItemsWithOddNamesArriveIntact()
    {
        QFETCH(bool, asUris);
        const QString folder = file(QStringLiteral("odd names"));
        QVERIFY(QDir().mkpath(folder));
        QStringList paths;
        QStringList arguments{"extract"};
        if (asUris)
            arguments.append("--uris");
        arguments.append("--");
        for (int i = 0; i < 1000; ++i) {
            // Each name would change if a shell, a URL parser or an option parser treated it as
            // more than text. arg() replaces only the lowest place marker, so for i = 7 the name
            // starts with "-7" and "%41" stays as it is. Decoded once too often, that part would
            // become "A"; taken for a URL, the "#" would start a fragment.
            const QString name = QStringLiteral("-%1 \"q\" 'a'\nb $HOME %41 #.zip").arg(i);
            const QString path = folder + u'/' + name;
            // The second data row uses the same folder, so the files the first row wrote are kept.
            if (!QFileInfo::exists(path))
                QVERIFY(VQTest::writeFile(path, "z"));
            paths.append(path);
            arguments.append(asUris ? QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)
                                    : path);
        }
        VQWormholeListener listener;
        listener.setAcceptingMessages(true);
        listener.listenForMessage(kIdentifier, this, [this](const QByteArray& document) {
            m_received.append(*WormMessage::unarchive(document));
            return true;
        });
        QVERIFY(listener.exportOn(m_app));
        QVERIFY(m_app.registerService(kApp));
        const Run result = run(arguments);
        QCOMPARE(result.exitCode, 0);
        // All 1000 items must come in a single message, and the comparison of the lists below also
        // checks their order.
        QCOMPARE(m_received.size(), 1);
        QCOMPARE(localPaths(m_received.first().selectedUrls()), paths);
        QVERIFY(m_app.unregisterService(kApp));
    }

    void tooManyItemsAreRefusedBeforeAnythingIsSent()
    {
        QStringList arguments{"extract", "--"};
        for (int i = 0; i <= 10000; ++i)
            arguments.append(QStringLiteral("/x/%1.zip").arg(i));
        const Run result = run(arguments);
        QCOMPARE(result.exitCode, 2);
        QVERIFY(!result.err.isEmpty());
        QVERIFY(startedWith().isEmpty());
        QVERIFY(!VQPendingFinderTask::read().has_value());
    }

    void withoutATakerTheCommandIsLeftAndTheApplicationStarted_data()
    {
        QTest::addColumn<QString>("application");
        QTest::newRow("nobody owns the name") << "none";
        QTest::newRow("still launching") << "launching";
        QTest::newRow("its channel is not open yet") << "no channel";
    }

    // Three ways of having no taker. With "none" the name has no owner; with "launching" the
    // channel is exported but the listener was never told to accept messages; with "no channel"
    // the name is owned but no object is exported. The outcome must be the same for all three.
    void withoutATakerTheCommandIsLeftAndTheApplicationStarted()
    {
        QFETCH(QString, application);
        VQWormholeListener listener;
        // Counts callbacks, which must not run: a command both handed over and left in the suite
        // would be carried out twice.
        int handed = 0;
        listener.listenForMessage(kIdentifier, this, [&handed](const QByteArray&) {
            ++handed;
            return true;
        });
        if (application == "launching")
            QVERIFY(listener.exportOn(m_app));
        if (application != "none")
            QVERIFY(m_app.registerService(kApp));

        // One millisecond of slack, so that a writtenAt slightly earlier than this clock reading
        // still counts as written during the run.
        const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
        const Run result = run({"preview", file("a.zip")});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(handed, 0);
        const std::optional<VQPendingFinderTask> task = VQPendingFinderTask::read();
        QVERIFY(task);
        QCOMPARE(task->action, WormMessageAction::preview);
        QCOMPARE(localPaths(task->selectedUrls), QStringList{file("a.zip")});
        QVERIFY(task->writtenAt >= before && task->isFresh());
        // The log is written by another process and may appear only after brenn-fm has ended,
        // hence the wait.
        QVERIFY(VQTest::waitUntil([&] { return !startedWith().isEmpty(); }, 10000));
        QCOMPARE(startedWith(), QStringList{QStringLiteral("brennveloq://rightMenu")});
        if (application != "none")
            QVERIFY(m_app.unregisterService(kApp));
    }

    // A call without an answer may still have been received, as silent.calls shows here. Leaving
    // the command in the suite as well could make it run twice, so brenn-fm has to report failure
    // instead. Exit code 1 also shows that it gave up by itself: had run() stopped it after 30
    // seconds, the result would be -1.
    void anUnansweredCallIsNotFollowedByTheOtherRoute()
    {
        SilentApplication silent;
        QVERIFY(m_app.registerObject(QLatin1String(VQShared::kWormholeObjectPath), &silent,
                                     QDBusConnection::ExportScriptableSlots));
        QVERIFY(m_app.registerService(kApp));
        const Run result = run({"extract", "--", file("a.zip")});
        QCOMPARE(result.exitCode, 1);
        QVERIFY(!result.err.isEmpty());
        QCOMPARE(silent.calls, 1);
        QVERIFY(!VQPendingFinderTask::read().has_value());
        QVERIFY(startedWith().isEmpty());
        m_app.unregisterObject(QLatin1String(VQShared::kWormholeObjectPath));
        QVERIFY(m_app.unregisterService(kApp));
    }

    // Expected entries are written as command, a bar and the title. A single item is named in the
    // title, several items get a general one. Extract and preview are for archives, and one item
    // that is not an archive leaves only compress for the whole selection.
    void theMenuFollowsTheSelection_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QStringList>("expected");
        const QString extractA = "extract|Extract \"a.zip\" with BrennApp";
        const QString previewA = "preview|Preview \"a.zip\" with BrennApp";
        QTest::newRow("one archive")
            << QStringList{"a.zip"} << QStringList{} << QStringList{extractA, previewA};
        QTest::newRow("two archives") << QStringList{"a.zip", "b.zip"} << QStringList{}
                                      << QStringList{"extract|Extract with BrennApp"};
        QTest::newRow("an archive and a folder") << QStringList{"a.zip", "folder"} << QStringList{}
                                                 << QStringList{"compress|Compress with BrennApp"};
        // No test creates b.TGZ, nor the files of the token and dash rows below. These rows
        // therefore rest on the names alone, and the extension is compared with regard to case.
        QTest::newRow("upper-case extension not listed")
            << QStringList{"b.TGZ"} << QStringList{}
            << QStringList{"compress|Compress \"b.TGZ\" with BrennApp"};
        QTest::newRow("extract hidden")
            << QStringList{"a.zip"} << QStringList{"hideActionExtract"} << QStringList{previewA};
        QTest::newRow("preview hidden")
            << QStringList{"a.zip"} << QStringList{"hideActionPreview"} << QStringList{extractA};
        QTest::newRow("compress hidden")
            << QStringList{"c.txt"} << QStringList{"hideActionCompress"} << QStringList{};
        QTest::newRow("tokens in the name")
            << QStringList{"%APPNAME% 100%%.zip"} << QStringList{"hideActionPreview"}
            << QStringList{"extract|Extract \"%APPNAME% 100%%.zip\" with BrennApp"};
        QTest::newRow("a name starting with a dash")
            << QStringList{"-rf.zip"} << QStringList{"hideActionExtract"}
            << QStringList{"preview|Preview \"-rf.zip\" with BrennApp"};
        // Offers nothing, yet the menu command still ends with 0. A compress command given only
        // such links is refused with 2 in wrongCommandLinesAreRefused.
        QTest::newRow("a link") << QStringList{"smb://server/a.zip"} << QStringList{}
                                << QStringList{};
    }

    void theMenuFollowsTheSelection()
    {
        QFETCH(QStringList, items);
        QFETCH(QStringList, hidden);
        QFETCH(QStringList, expected);
        // Switches are set in the shared suite, where brenn-fm, a separate process, has to find
        // them. init() clears them before the next row.
        for (const QString& name : hidden)
            QVERIFY(VQUserDefaults::sharedSuite()->setValue(name, true));
        QStringList arguments{"menu", "--json", "--uris", "--"};
        // An item with a colon is already a URL and is passed unchanged. Others become encoded
        // file URLs: "%APPNAME% 100%%.zip" ends in "%25APPNAME%25%20100%25%25.zip" and must appear
        // decoded in the title.
        for (const QString& item : items)
            arguments.append(item.contains(u':')
                                 ? item
                                 : QUrl::fromLocalFile(file(item)).toString(QUrl::FullyEncoded));
        const Run result = run(arguments);
        QCOMPARE(result.exitCode, 0);
        QStringList shown;
        const QJsonArray entries =
            QJsonDocument::fromJson(result.out).object().value("items").toArray();
        for (const QJsonValue& entry : entries)
            shown.append(entry["command"].toString() + u'|' + entry["title"].toString());
        QCOMPARE(shown, expected);
    }

    void theMenuSpeaksTheSystemsLanguage()
    {
        QProcessEnvironment env = environment();
        // Decides the language because environment() has removed the variables that would override
        // LANG. Two archives are passed so that just the general extract entry is expected.
        env.insert(QStringLiteral("LANG"), QStringLiteral("zh_TW.UTF-8"));
        const Run result = run({"menu", "--json", "--", file("a.zip"), file("b.zip")}, env);
        QCOMPARE(result.exitCode, 0);
        const QJsonArray entries =
            QJsonDocument::fromJson(result.out).object().value("items").toArray();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first()["title"].toString(), QStringLiteral("用 BrennApp 解壓縮"));
    }

    // Compares the keys quoted in the sources with the three language tables in both directions,
    // so adding or dropping a text means changing all three. A key can contain only letters and
    // dots after its prefix; with a digit or an underscore the pattern would not match it.
    void everyTextIsInEveryLanguage()
    {
        // The keys the companion's sources name, and those of each table.
        static const QRegularExpression key(
            QStringLiteral(R"re("((?:contextMenu|Command|Menus)\.[A-Za-z.]+|app\.name)")re"));
        QSet<QString> used;
        // Without a subdirectory flag the iterator reads just the .cpp files directly in this
        // folder; keys named in headers or in subfolders are not collected.
        QDirIterator sources(QStringLiteral(BRENN_SOURCE_DIR "/src/VQFinderExtension"),
                             {QStringLiteral("*.cpp")}, QDir::Files);
        while (sources.hasNext()) {
            const QString text = QString::fromUtf8(VQTest::readFile(sources.next()));
            for (auto match = key.globalMatch(text); match.hasNext();)
                used.insert(match.next().captured(1));
        }
        // Shows that the sources were found and the pattern works. With an empty set the loop over
        // the used keys would check nothing.
        QVERIFY(used.contains(QStringLiteral("contextMenu.action.preview")));
        for (const char* language : {"en", "zh-Hans", "zh-Hant"}) {
            const QJsonObject table =
                QJsonDocument::fromJson(
                    VQTest::readFile(QStringLiteral(BRENN_SOURCE_DIR "/resources/finder/strings/") +
                                     QLatin1String(language) + QStringLiteral(".json")))
                    .object();
            for (const QString& name : std::as_const(used))
                QVERIFY2(!table.value(name).toString().isEmpty(),
                         qPrintable(QLatin1String(language) + QStringLiteral(" lacks ") + name));
            // Every used key was found above, so equal sizes mean that the table has no others.
            // With 20 keys used and 21 in the table, one is left over and the test fails.
            QCOMPARE(table.size(), used.size());
        }
    }

    void wrongCommandLinesAreRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no command") << QStringList{};
        QTest::newRow("unknown command") << QStringList{"unpack", "a.zip"};
        // Without "--" before it, a name starting with a dash is read as an option.
        QTest::newRow("an option that is a name") << QStringList{"extract", "-rf.zip"};
        QTest::newRow("no items") << QStringList{"extract", "--"};
        QTest::newRow("menu without --json") << QStringList{"menu", "--", "a.zip"};
        QTest::newRow("items for the menus") << QStringList{"install-menus", "a.zip"};
        // Neither item gives an absolute local path: one is on a server, the other is a relative
        // file URL. Nothing is left to act on.
        QTest::newRow("only links")
            << QStringList{"compress", "--uris", "--", "smb://s/a", "file:relative"};
    }

    void wrongCommandLinesAreRefused()
    {
        QFETCH(QStringList, arguments);
        const Run result = run(arguments);
        QCOMPARE(result.exitCode, 2);
        QVERIFY(!result.err.isEmpty());
        QVERIFY(startedWith().isEmpty());
        QVERIFY(!VQPendingFinderTask::read().has_value());
    }
};

// The test object is created after the application object and so destroyed before it, since its
// bus connection and processes rely on Qt's event handling. The environment is prepared before
// QCoreApplication exists and finished after; keep that order.
int main(int argc, char** argv)
{
    VQTest::prepareEnvironment();
    QCoreApplication app(argc, argv);
    VQTest::finishEnvironment();
    FinderExtensionTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "FinderExtensionTest.moc"
