// The file managers' menus as `brenn-fm install-menus` writes them for a private home:
// every file runs brenn-fm by its absolute path (quoted for its file manager), the
// switches decide which commands are written, and only files carrying our marker are ever
// replaced or removed. The Nautilus extension runs under a stand-in for its bindings. The
// application's side (VQCompanionMenus) runs the same program and reads its answer.
#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQCompanionMenus.h"
#include "Shared/VQSharedIdentifiers.h"
#include "Shared/VQUserDefaults.h"
#include "support/VQTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// The generic location has no application name in it, so the folders of the file managers can be
// appended directly.
QString dataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString configHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

// Looks at a link itself, not at its target, and keeps only the permission bits. The zeroed struct
// makes a missing file come out as mode 0.
mode_t modeOf(const QString& path)
{
    struct stat info = {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

// (Plain literals: the meta-object compiler does not read raw strings.)
constexpr char kFakeBindings[] =
    "import importlib.util, json, subprocess, sys, types\n"
    "gi = types.ModuleType('gi')\n"
    "gi.require_version = lambda name, version: None\n"
    "repository = types.ModuleType('gi.repository')\n"
    "class GObject: pass\n"
    "class MenuProvider: pass\n"
    "class MenuItem:\n"
    "    def __init__(self, **fields):\n"
    "        self.fields = fields\n"
    "        self.handlers = []\n"
    "    def connect(self, signal, handler, *data):\n"
    "        self.handlers.append((handler, data))\n"
    "repository.GObject = types.SimpleNamespace(GObject=GObject)\n"
    "repository.Nautilus = types.SimpleNamespace(MenuProvider=MenuProvider, MenuItem=MenuItem)\n"
    "gi.repository = repository\n"
    "sys.modules['gi'] = gi\n"
    "sys.modules['gi.repository'] = repository\n"
    "spec = importlib.util.spec_from_file_location('menu', sys.argv[1])\n"
    "menu = importlib.util.module_from_spec(spec)\n"
    "spec.loader.exec_module(menu)\n"
    "class File:\n"
    "    def __init__(self, path): self.path = path\n"
    "    def get_uri_scheme(self): return 'file'\n"
    "    def get_location(self): return types.SimpleNamespace(get_path=lambda: self.path)\n"
    "items = menu.BrennAppMenuProvider().get_file_items([File(p) for p in sys.argv[2:]])\n"
    "started = []\n"
    "class Popen:\n"
    "    def __init__(self, arguments, **options): started.append(arguments)\n"
    "    def poll(self): return 0\n"
    "subprocess.Popen = Popen\n"
    "for item in items:\n"
    "    for handler, data in item.handlers: handler(item, *data)\n"
    "print(json.dumps({'labels': [item.fields['label'] for item in items], 'started': started}))\n";

} // namespace

// The tests share one program copy, one set of stub file managers and one home, so what a test
// leaves behind is seen by the next. Menus carrying our marker are cleared before each test by
// init; foreign files, changed settings and a changed PATH must be undone by the test that made
// them.
class FileManagerMenusTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root;
    // Absolute path of the copied program; the expected command lines are built from this
    // location.
    QString m_program;
    // Folder of stub executables, put in front of PATH to make the four file managers appear
    // installed.
    QString m_managers;

    // Builds the environment for child processes without touching that of the test itself. Passing
    // false leaves the stubs out of PATH, which stands for a desktop without these file managers.
    QProcessEnvironment environment(bool withManagers = true) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        // LANGUAGE and LC_ALL take precedence over LANG, so either one would bring the tester's
        // own language into the texts compared here.
        environment.remove(QStringLiteral("LANGUAGE"));
        environment.remove(QStringLiteral("LC_ALL"));
        environment.insert(QStringLiteral("PATH"),
                           (withManagers ? m_managers + u':' : QString()) +
                               QStringLiteral("/usr/bin:/bin"));
        return environment;
    }

    // Runs the program with --json added and returns its parsed answer. A timeout or unreadable
    // output gives an empty object, whose "ok" reads as false, so tests that check "ok" fail
    // without a separate check here.
    QJsonObject runMenus(const QStringList& arguments, bool withManagers = true,
                         int* exitCode = nullptr)
    {
        QProcess process;
        process.setProcessEnvironment(environment(withManagers));
        process.start(m_program, arguments + QStringList{"--json"});
        // On a timeout exitCode is left as it was, which is why callers start it at -1, a value
        // they do not expect.
        if (!process.waitForFinished(30000))
            return {};
        if (exitCode)
            *exitCode = process.exitCode();
        return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    }

    // A missing value or one that is not an array gives an empty list, so a comparison with an
    // empty list also passes when the key is absent.
    static QStringList texts(const QJsonValue& value)
    {
        QStringList list;
        for (const QJsonValue& element : value.toArray())
            list.append(element.toString());
        return list;
    }

    // Sorted by name, so that results can be compared with a fixed list. System is included
    // because Qt counts a dangling link as such an entry and would otherwise hide it; a missing
    // folder gives an empty list.
    static QStringList filesIn(const QString& folder)
    {
        return QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    }

    // Returns the first matching line without its line break, or an empty string when there is
    // none, which then fails the comparison in the test.
    static QString lineStartingWith(const QString& path, const QString& start)
    {
        for (const QString& line : QString::fromUtf8(VQTest::readFile(path)).split(u'\n')) {
            if (line.startsWith(start))
                return line;
        }
        return QString();
    }

    void removeAllMenus() { runMenus({"remove-menus"}); }

private slots:
    void initTestCase()
    {
        installLocalizer();
        // Quotes, blanks and '$' in the folder: every file manager's quoting is needed.
        const QString bin = m_root.filePath(QStringLiteral("bin dir's $x"));
        QVERIFY(QDir().mkpath(bin));
        m_program = bin + QStringLiteral("/brenn-fm");
        // A copy is used because the build folder's path need not contain any character that calls
        // for quoting.
        QVERIFY(QFile::copy(QStringLiteral(BRENN_FM_PROGRAM), m_program));
        QFile::setPermissions(m_program, QFile::ReadOwner | QFile::ExeOwner);
        m_managers = m_root.filePath(QStringLiteral("managers"));
        for (const char* manager : {"dolphin", "nautilus", "nemo", "caja"}) {
            const QString stub = m_managers + u'/' + QLatin1String(manager);
            // The stubs only need to exist and be executable; the script in them does nothing.
            QVERIFY(VQTest::writeFile(stub, "#!/bin/sh\n"));
            QFile::setPermissions(stub, QFile::ReadOwner | QFile::ExeOwner);
        }
    }

    // Runs before each test, including the first, so a test that failed halfway does not leave its
    // menus to the next one.
    void init() { removeAllMenus(); }

    // Installs everything once and compares the command line of each kind of menu file. Every file
    // manager reads its command by different rules, so the same program path is expected in three
    // spellings: quoted for a desktop entry, as a shell word, and as that shell word escaped
    // again.
    void everyFileRunsTheProgramByItsAbsolutePath()
    {
        int exitCode = -1;
        const QJsonObject answer =
            runMenus({"install-menus", "--nautilus=scripts"}, true, &exitCode);
        QCOMPARE(exitCode, 0);
        QCOMPARE(answer.value("ok").toBool(), true);
        // The order is part of what is compared, not only the set of names.
        QCOMPARE(texts(answer.value("fileManagers")),
                 (QStringList{"Dolphin", "Nautilus", "Nemo", "Caja"}));

        const QString services = dataHome() + QStringLiteral("/kio/servicemenus");
        QCOMPARE(filesIn(services),
                 (QStringList{"brennapp-compress.desktop", "brennapp-extract.desktop",
                              "brennapp-preview.desktop"}));
        // The literal puts two backslashes before the '$' in the file. Reading the value as a
        // desktop entry string turns them into one, and the quoting rules of Exec then turn
        // backslash and '$' into a plain '$'. The apostrophe needs nothing inside double quotes.
        const QString quotedForDesktop =
            QStringLiteral("\"") + m_root.path() + QStringLiteral("/bin dir's \\\\$x/brenn-fm\"");
        QCOMPARE(lineStartingWith(services + "/brennapp-extract.desktop", "Exec="),
                 "Exec=" + quotedForDesktop + " extract --uris -- %U");
        QVERIFY(lineStartingWith(services + "/brennapp-extract.desktop", "MimeType=")
                    .contains("application/zip;"));
        // Preview is meant for a single file, so the menu must not show for a larger selection;
        // the Nemo check of Selection below is its counterpart.
        QCOMPARE(lineStartingWith(services + "/brennapp-preview.desktop", "X-KDE-MaxNumberOfUrls="),
                 QStringLiteral("X-KDE-MaxNumberOfUrls=1"));
        QCOMPARE(lineStartingWith(services + "/brennapp-compress.desktop", "MimeType="),
                 QStringLiteral("MimeType=all/all;"));
        QCOMPARE(modeOf(services + "/brennapp-extract.desktop"), mode_t(0755));

        // Inside single quotes the shell leaves blanks and '$' alone, but an apostrophe has to
        // close the quotes, stand escaped, and open them again: dir's becomes dir'\''s.
        const QString shellWord =
            QStringLiteral("'") + m_root.path() + QStringLiteral("/bin dir'\\''s $x/brenn-fm'");
        const QString actions = dataHome() + QStringLiteral("/nemo/actions");
        // A Nemo action is a key file: its backslashes are escaped once more.
        QString nemoWord = shellWord;
        // Turns '\'' into '\\'', so that reading the key file gives back the shell word above.
        nemoWord.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
        QCOMPARE(lineStartingWith(actions + "/brennapp-preview.nemo_action", "Exec="),
                 "Exec=" + nemoWord + " preview --uris -- %U");
        QCOMPARE(lineStartingWith(actions + "/brennapp-preview.nemo_action", "Selection="),
                 QStringLiteral("Selection=s"));
        QCOMPARE(lineStartingWith(actions + "/brennapp-compress.nemo_action", "Extensions="),
                 QStringLiteral("Extensions=any;"));

        // Nautilus keeps its scripts under the data folder and Caja under the configuration
        // folder, but both get the same three files with the same content.
        for (const QString& folder : {dataHome() + QStringLiteral("/nautilus/scripts"),
                                      configHome() + QStringLiteral("/caja/scripts")}) {
            QCOMPARE(filesIn(folder),
                     (QStringList{"Compress with BrennApp", "Extract with BrennApp",
                                  "Preview with BrennApp"}));
            // The quoted "$@" passes each selected name on as one argument, and the -- before it
            // keeps a name starting with a dash from being read as an option.
            QCOMPARE(lineStartingWith(folder + "/Compress with BrennApp", "exec "),
                     "exec " + shellWord + " compress -- \"$@\"");
            QCOMPARE(modeOf(folder + "/Compress with BrennApp"), mode_t(0755));
        }
    }

    // Runs an installed script for real, with a recorder in the program's place, to show that
    // names survive the shell unchanged.
    void aScriptHandsItsArgumentsOverUntouched()
    {
        QVERIFY(runMenus({"install-menus", "--nautilus=scripts"}).value("ok").toBool());
        // The program the script runs, swapped for one that notes its arguments.
        const QString log = m_root.filePath(QStringLiteral("arguments.log"));
        // The real program is set aside under another name, because the script has the absolute
        // path written into it and can only be diverted by replacing the file there.
        const QString saved = m_program + QStringLiteral(".real");
        QVERIFY(QFile::rename(m_program, saved));
        // Writes every argument followed by a bar, so a name that was split or joined would show
        // up as a bar too many or too few.
        QVERIFY(VQTest::writeFile(m_program,
                                  "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\"; "
                                  "done > \"$ARGUMENTS_LOG\"\n"));
        QFile::setPermissions(m_program, QFile::ReadOwner | QFile::ExeOwner);
        QProcess script;
        // The log's path travels in the environment, since the arguments are what is being tested.
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("ARGUMENTS_LOG"), log);
        script.setProcessEnvironment(env);
        // One name starts with a dash and has a blank; the other holds quotes, a '$' and a line
        // break.
        script.start(configHome() + QStringLiteral("/caja/scripts/Extract with BrennApp"),
                     {"-rf x.zip", "a \"b\" $c\nd.zip"});
        QVERIFY(script.waitForFinished(10000));
        // The program is put back before the comparison, because a failing QCOMPARE leaves the
        // function at once and later tests need the real program.
        QFile::remove(m_program);
        QVERIFY(QFile::rename(saved, m_program));
        // Four arguments are expected: the command, the --, and the two names, the line break
        // still inside the second.
        QCOMPARE(QString::fromUtf8(VQTest::readFile(log)),
                 QStringLiteral("extract|--|-rf x.zip|a \"b\" $c\nd.zip|"));
    }

    // Covers a refresh in two states: with no menus in place it must add none, and with menus in
    // place it must bring them in line with the current switches.
    void theSwitchesDecideWhatIsWritten()
    {
        // Nothing in place: a refresh writes nothing.
        QCOMPARE(texts(runMenus({"install-menus", "--refresh"}).value("fileManagers")),
                 QStringList{});
        QCOMPARE(filesIn(dataHome() + QStringLiteral("/nemo/actions")), QStringList{});

        QVERIFY(runMenus({"install-menus", "--nautilus=scripts"}).value("ok").toBool());
        // Written to the shared settings, where the separately started program finds them.
        QVERIFY(VQUserDefaults::sharedSuite()->setValue("hideActionCompress", true));
        QVERIFY(VQUserDefaults::sharedSuite()->setValue("hideActionPreview", true));
        // The stubs are off PATH here, yet all four managers are expected in the answer: a refresh
        // goes by the menus already in place, not by what is installed.
        const QJsonObject answer =
            runMenus({"install-menus", "--refresh", "--nautilus=scripts"}, false);
        QVERIFY(answer.value("ok").toBool());
        QCOMPARE(texts(answer.value("fileManagers")),
                 (QStringList{"Dolphin", "Nautilus", "Nemo", "Caja"}));
        // The files of the hidden commands are gone, although the earlier installation had written
        // them.
        QCOMPARE(filesIn(dataHome() + QStringLiteral("/kio/servicemenus")),
                 QStringList{"brennapp-extract.desktop"});
        QCOMPARE(filesIn(configHome() + QStringLiteral("/caja/scripts")),
                 QStringList{"Extract with BrennApp"});
        // The settings outlast this test, so the switches are removed again; otherwise later
        // installations would lack two commands.
        QVERIFY(VQUserDefaults::sharedSuite()->remove("hideActionCompress"));
        QVERIFY(VQUserDefaults::sharedSuite()->remove("hideActionPreview"));
    }

    // Puts foreign files both beside ours and under our very names, then checks that installing
    // and removing leave them as they were.
    void onlyOurFilesAreReplacedOrRemoved()
    {
        const QString services = dataHome() + QStringLiteral("/kio/servicemenus");
        const QString actions = dataHome() + QStringLiteral("/nemo/actions");
        const QString scripts = dataHome() + QStringLiteral("/nautilus/scripts");
        QVERIFY(VQTest::writeFile(services + "/other.desktop", "[Desktop Entry]\nType=Service\n"));
        QVERIFY(VQTest::writeFile(scripts + "/My own script", "#!/bin/sh\necho mine\n"));
        // The user's own files under our names: one plain, one a link to a file of theirs.
        QVERIFY(VQTest::writeFile(actions + "/brennapp-extract.nemo_action", "[Nemo Action]\n"));
        // The link's target does carry the marker, so a check that simply read through the link
        // would take the file for ours. It is the link under our name that must be left alone.
        QVERIFY(VQTest::writeFile(m_root.filePath("mine.desktop"),
                                  QByteArray("[Desktop Entry]\nX-BrennApp-Menu=true\n")));
        QVERIFY(
            QFile::link(m_root.filePath("mine.desktop"), services + "/brennapp-preview.desktop"));

        // Two files cannot be written, so the answer is not ok and names both paths. All four
        // managers are still listed, since the obstacles do not stop the other files from being
        // installed.
        const QJsonObject installed = runMenus({"install-menus", "--nautilus=scripts"});
        QCOMPARE(installed.value("ok").toBool(), false);
        const QString error = installed.value("error").toString();
        QVERIFY2(error.contains(actions + "/brennapp-extract.nemo_action"), qPrintable(error));
        QVERIFY2(error.contains(services + "/brennapp-preview.desktop"), qPrintable(error));
        QCOMPARE(texts(installed.value("fileManagers")),
                 (QStringList{"Dolphin", "Nautilus", "Nemo", "Caja"}));
        QCOMPARE(VQTest::readFile(actions + "/brennapp-extract.nemo_action"),
                 QByteArray("[Nemo Action]\n"));

        // Leaving foreign files in place is no failure when removing: the answer is ok, and no
        // manager counts as having our menus.
        const QJsonObject removed = runMenus({"remove-menus"});
        QVERIFY(removed.value("ok").toBool());
        QCOMPARE(texts(removed.value("fileManagers")), QStringList{});
        QCOMPARE(filesIn(services), (QStringList{"brennapp-preview.desktop", "other.desktop"}));
        QVERIFY(QFileInfo(services + "/brennapp-preview.desktop").isSymLink());
        QCOMPARE(filesIn(actions), QStringList{"brennapp-extract.nemo_action"});
        QCOMPARE(filesIn(scripts), QStringList{"My own script"});
        // The file behind the link must survive as well, marker or not.
        QVERIFY(QFileInfo::exists(m_root.filePath("mine.desktop")));
        // Removing the menus leaves these files alone by design, so init would not clear them and
        // they are deleted here.
        QFile::remove(services + "/brennapp-preview.desktop");
        QFile::remove(actions + "/brennapp-extract.nemo_action");
        QFile::remove(scripts + "/My own script");
        QFile::remove(services + "/other.desktop");
    }

    // Blocks one manager by putting a plain file where its folder should be, and checks that the
    // others are still served.
    void aFileWhereAFolderBelongsFailsThatManagerOnly()
    {
        const QString nemo = dataHome() + QStringLiteral("/nemo");
        // The folder left by earlier tests has to go first, as a file cannot take its name. A
        // folder that does not exist counts as removed.
        QVERIFY(QDir(nemo).removeRecursively());
        QVERIFY(VQTest::writeFile(nemo, "in the way"));
        const QJsonObject answer = runMenus({"install-menus", "--nautilus=scripts"});
        QCOMPARE(answer.value("ok").toBool(), false);
        QVERIFY(answer.value("error").toString().contains(nemo));
        // Nemo is missing from the list, while the managers before and after it are present, so
        // the failure did not end the run.
        QCOMPARE(texts(answer.value("fileManagers")), (QStringList{"Dolphin", "Nautilus", "Caja"}));
        QCOMPARE(VQTest::readFile(nemo), QByteArray("in the way"));
        // Frees the name again so that later installations can create the folder.
        QVERIFY(QFile::remove(nemo));
    }

    // Here the failure must show in three ways: in the exit code, in "ok", and in a message that
    // can be shown to the user.
    void noFileManagerIsAClearFailure()
    {
        int exitCode = -1;
        const QJsonObject answer = runMenus({"install-menus"}, false, &exitCode);
        QCOMPARE(exitCode, 1);
        QCOMPARE(answer.value("ok").toBool(), false);
        QVERIFY(!answer.value("error").toString().isEmpty());
    }

    void theNautilusExtensionAsksForTheMenuAndRunsTheCommand()
    {
        if (!VQTest::toolAvailable(QStringLiteral("python3")))
            QSKIP("python3 is not installed");
        const QJsonObject answer = runMenus({"install-menus", "--nautilus=python"});
        QVERIFY(answer.value("ok").toBool());
        const QString extension =
            dataHome() + QStringLiteral("/nautilus-python/extensions/brennapp_menu.py");
        QVERIFY(QFileInfo::exists(extension));
        // The extension takes the place of the scripts; having both would offer each command
        // twice.
        QCOMPARE(filesIn(dataHome() + QStringLiteral("/nautilus/scripts")), QStringList{});

        const QString driver = m_root.filePath(QStringLiteral("driver.py"));
        QVERIFY(VQTest::writeFile(driver, kFakeBindings));
        // The name starts with a dash and contains double quotes, to test both the label and the
        // argument list.
        const QString archive = m_root.filePath(QStringLiteral("-a \"b\".zip"));
        QVERIFY(VQTest::writeFile(archive, "z"));
        QProcess python;
        python.setProcessEnvironment(environment());
        // The driver takes the extension's path first and treats the remaining arguments as the
        // selected files.
        python.start(QStringLiteral("python3"), {driver, extension, archive});
        QVERIFY(python.waitForFinished(30000));
        const QByteArray out = python.readAllStandardOutput();
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
        const QJsonObject result = QJsonDocument::fromJson(out).object();
        // The labels show the bare file name with its quotes unescaped. For a single zip, Extract
        // and Preview are expected but not Compress.
        QCOMPARE(texts(result.value("labels")),
                 (QStringList{"Extract \"-a \"b\".zip\" with BrennApp",
                              "Preview \"-a \"b\".zip\" with BrennApp"}));
        const QJsonArray started = result.value("started").toArray();
        QCOMPARE(started.size(), 2);
        // The command is a list with one element per argument, so no shell reads it and the
        // awkward path appears unquoted.
        QCOMPARE(texts(started.at(0)), (QStringList{m_program, "extract", "--", archive}));
        QCOMPARE(texts(started.at(1)), (QStringList{m_program, "preview", "--", archive}));
    }

    // Drives VQCompanionMenus through install, status, refresh and remove, then through its
    // failures. The calls answer through a callback, so the event loop has to run between starting
    // one and checking its result.
    void theApplicationsSideReadsTheProgramsAnswer()
    {
        // The program started by VQCompanionMenus sees this process's PATH, so the variable is
        // changed here and put back further down.
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(m_managers) + ":/usr/bin:/bin");
        VQCompanionMenus menus(m_program);
        // Calls one of the asynchronous methods and waits for its answer. A missing answer gives a
        // default result, which the checks on the caller's side then judge.
        auto call = [&](void (VQCompanionMenus::*method)(VQFileManagerMenus::Done)) {
            std::optional<VQFileManagerMenusResult> result;
            int answers = 0;
            (menus.*method)([&](const VQFileManagerMenusResult& r) {
                result = r;
                ++answers;
            });
            VQTest::waitUntil([&] { return result.has_value(); });
            // The condition never holds, so this waits the full 100 ms and gives a wrongly
            // repeated answer time to arrive and be counted.
            VQTest::waitUntil([] { return false; }, 100);
            if (answers != 1)
                qWarning("%d answers", answers);
            return result.value_or(VQFileManagerMenusResult{});
        };
        const VQFileManagerMenusResult installed = call(&VQCompanionMenus::install);
        QVERIFY2(installed.ok, qPrintable(installed.error));
        QCOMPARE(installed.fileManagers, (QStringList{"Dolphin", "Nautilus", "Nemo", "Caja"}));
        QVERIFY(!installed.notes.isEmpty());
        // The status must agree with what the installation reported, and it is asked for before
        // the refresh so that it reflects the installation alone.
        QCOMPARE(call(&VQCompanionMenus::queryStatus).fileManagers, installed.fileManagers);
        QVERIFY(call(&VQCompanionMenus::refresh).ok);
        const VQFileManagerMenusResult removed = call(&VQCompanionMenus::remove);
        QVERIFY(removed.ok);
        QCOMPARE(removed.fileManagers, QStringList{});

        // With the stubs off PATH no file manager is found, and the program's failure must arrive
        // here with its message.
        qputenv("PATH", "/usr/bin:/bin");
        const VQFileManagerMenusResult none = call(&VQCompanionMenus::install);
        QVERIFY(!none.ok);
        QVERIFY(!none.error.isEmpty());
        qputenv("PATH", path);

        // A program that cannot be started must also lead to an answer, not to silence.
        VQCompanionMenus missing(m_root.filePath(QStringLiteral("nowhere/brenn-fm")));
        std::optional<VQFileManagerMenusResult> result;
        missing.install([&](const VQFileManagerMenusResult& r) { result = r; });
        // Even this failure may not be reported from within install itself: the callback runs
        // later, from the event loop, so callers can rely on one order of events.
        QVERIFY(!result.has_value());
        QVERIFY(VQTest::waitUntil([&] { return result.has_value(); }));
        QVERIFY(!result->ok);
        QVERIFY(result->error.contains(QStringLiteral("nowhere/brenn-fm")));

        // An answer counts as good only if it can be parsed and the exit code agrees: "ok" set to
        // true does not outweigh an exit code of 1.
        QVERIFY(!VQCompanionMenus::resultFromAnswer("garbage", 0).ok);
        QVERIFY(!VQCompanionMenus::resultFromAnswer("{\"ok\":true}", 1).ok);
    }
};

// The class is declared in a source file and uses Q_OBJECT, so the generated moc code has to be
// included after it, below.
VQ_QTEST_MAIN(FileManagerMenusTest)
#include "FileManagerMenusTest.moc"
