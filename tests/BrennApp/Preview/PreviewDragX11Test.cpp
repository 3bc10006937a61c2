// An entry dragged out of the preview window into another program through the real X11
// drag protocol, on an X server of the test's own, with the pointer driven by xdotool:
// the drop target is offered a copy only, and the file arrives whole although the window
// (and with it the cache) is closed right after the drop, before the target copies.
// Skipped where Xvfb or xdotool is missing.
#include "PreviewTestSupport.h"

#include "BrennApp/Preview/ArchiveEntryFilterModel.h"
#include "BrennApp/Preview/ArchivePreviewViewController.h"
#include "BrennApp/Preview/ArchivePreviewWindowController.h"
#include "BrennApp/Shell/AppDelegate.h"

#include "support/VQPrivateBus.h"
#include "support/VQTestSupport.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <csignal>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace PreviewTest;

namespace {

// The X server, started before the application object, which connects to it at once.
struct XServer
{
    pid_t pid = -1;
    QByteArray display;

    bool start()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            return false;
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return false;
        pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::close(pipeFds[0]);
            // Xvfb picks a free display itself and writes its number to the pipe.
            const QByteArray fd = QByteArray::number(pipeFds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1280x800x24",
                     "-nolisten", "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        if (pid < 0) {
            ::close(pipeFds[0]);
            return false;
        }
        QByteArray number;
        pollfd waiting{pipeFds[0], POLLIN, 0};
        while (!number.endsWith('\n') && ::poll(&waiting, 1, 20000) > 0) {
            char c;
            if (::read(pipeFds[0], &c, 1) != 1)
                break;
            number += c;
        }
        ::close(pipeFds[0]);
        display = ":" + number.trimmed();
        return !number.trimmed().isEmpty();
    }
    ~XServer()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

XServer* xServer = nullptr;

} // namespace

class PreviewDragX11Test : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppDelegate> m_delegate;
    QTemporaryDir m_dir;

    static QProcessEnvironment xEnvironment()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", QString::fromLatin1(xServer->display));
        environment.insert("QT_QPA_PLATFORM", "xcb");
        return environment;
    }

private slots:
    void initTestCase()
    {
        if (!xServer || QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs Xvfb");
        if (!VQTest::toolAvailable("xdotool"))
            QSKIP("needs xdotool");
        m_delegate = std::make_unique<AppDelegate>();
    }

    void theFileArrivesWholeAfterTheWindowClosed()
    {
        const QByteArray payload = VQTest::randomBytes(3 * 1024 * 1024, 11);
        const QString archive = m_dir.filePath("x11.zip");
        QVERIFY(makeZip(archive, {{"payload #1 ü.bin", payload}, {"other.txt", "other"}}));
        const QString dropped = m_dir.filePath("dropped");
        QVERIFY(QDir().mkpath(dropped));

        // The target copies 1.5 s after the drop, as a slow file manager would.
        QProcess target;
        VQTest::endWithParent(target);
        target.setProcessEnvironment(xEnvironment());
        target.start(QCoreApplication::applicationDirPath() + "/preview_drop_target",
                     {dropped, "1500"});
        QVERIFY(target.waitForStarted());
        QStringList said;
        auto heard = [&](const QString& prefix) {
            while (target.canReadLine())
                said.append(QString::fromUtf8(target.readLine()).trimmed());
            for (const QString& line : std::as_const(said)) {
                if (line.startsWith(prefix))
                    return line;
            }
            return QString();
        };
        QVERIFY(VQTest::waitUntil([&] { return !heard("ready").isEmpty(); }, 20000));
        const QStringList ready = heard("ready").split(' ');
        const QPoint into(ready.at(1).toInt() + ready.at(3).toInt() / 2,
                          ready.at(2).toInt() + ready.at(4).toInt() / 2);

        QPointer<ArchivePreviewWindowController> window = openListedWindow(archive);
        QVERIFY(window);
        window->setGeometry(20, 40, 760, 500);
        QVERIFY(QTest::qWaitForWindowExposed(window.data()));
        ArchivePreviewViewController* content = window->archiverPreviewViewController();
        QTreeView* outline = content->archiveContentListView();
        QModelIndex row;
        for (int i = 0; i < content->filterModel()->rowCount(); ++i) {
            if (content->filterModel()->index(i, 0).data().toString() == "payload #1 ü.bin")
                row = content->filterModel()->index(i, 0);
        }
        QVERIFY(row.isValid());
        // Shown in the pane first, so the drag hands it out at once.
        outline->setCurrentIndex(row);
        QVERIFY(VQTest::waitUntil([&] { return !content->hasRunsInFlight(); }));
        QTest::qWait(50);
        QVERIFY(VQTest::waitUntil([&] { return !content->hasRunsInFlight(); }));
        const QPoint from = outline->viewport()->mapToGlobal(outline->visualRect(row).center());

        auto at = [](const QPoint& p) {
            return QStringList{QString::number(p.x()), QString::number(p.y())};
        };
        QStringList steps = QStringList{"mousemove"} + at(from) + QStringList{"mousedown", "1"};
        for (const QPoint& step : {from + QPoint(8, 4), from + QPoint(30, 10), (from + into) / 2,
                                   into, into + QPoint(6, 4)})
            steps += QStringList{"sleep", "0.25", "mousemove"} + at(step);
        steps += QStringList{"sleep", "0.4", "mouseup", "1"};
        QProcess pointer;
        VQTest::endWithParent(pointer);
        pointer.setProcessEnvironment(xEnvironment());
        pointer.start("xdotool", steps);
        QVERIFY(pointer.waitForStarted());

        // The drag runs in this process's event loop; once the target has the drop, the
        // window goes at once, its cache with it.
        QVERIFY(VQTest::waitUntil([&] { return !heard("dropped").isEmpty(); }, 30000));
        window->close();
        QVERIFY(VQTest::waitUntil([&] { return window.isNull(); }));
        const QString cached = VQLAPreviewWrapper::cacheFolderPath(archive) + "/payload #1 ü.bin";
        QVERIFY(VQTest::waitUntil([&] { return !QFileInfo::exists(cached); }));
        QVERIFY(heard("copied").isEmpty());

        QVERIFY(VQTest::waitUntil([&] { return !heard("done").isEmpty(); }, 30000));
        QCOMPARE(heard("dropped"), QString("dropped 1 copy"));
        QCOMPARE(heard("copied"), QString("copied payload #1 ü.bin"));
        QVERIFY(VQTest::readFile(dropped + "/payload #1 ü.bin") == payload);
        pointer.waitForFinished(5000);
        VQTest::stopProcess(target);
    }
};

int main(int argc, char** argv)
{
    VQTest::prepareEnvironment();
    XServer server;
    if (server.start()) {
        xServer = &server;
        qputenv("DISPLAY", server.display);
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    VQTest::finishEnvironment();
    PreviewDragX11Test test;
    return QTest::qExec(&test, argc, argv);
}

#include "PreviewDragX11Test.moc"
