/*
 * Sets up each test process and supplies the waiting, process, file and widget helpers the tests
 * build on. prepareEnvironment() changes environment variables that Qt and child processes read,
 * so it comes before the application object, and finishEnvironment() comes after it. Failures are
 * reported through return values, so callers have to check them.
 */
#include "VQTestSupport.h"

#include "VQArchiveKit/VQArchiveKit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cstdlib>

namespace VQTest {

QString prepareEnvironment()
{
    VQArchiveKit::ensureLocalTimeZone();
    // Lives until the process ends; every test process gets its own home.
    static QTemporaryDir root(QDir::tempPath() + QStringLiteral("/brenn-test-XXXXXX"));
    const QString base = root.path();
    const struct
    {
        const char* name;
        const char* folder;
    } folders[] = {
        {"HOME", "home"},
        {"XDG_CONFIG_HOME", "home/.config"},
        {"XDG_DATA_HOME", "home/.local/share"},
        {"XDG_CACHE_HOME", "home/.cache"},
    };
    // Child processes inherit these variables, so the tools a test runs use the private home as
    // well.
    for (const auto& folder : folders) {
        const QString path = base + QLatin1Char('/') + QLatin1String(folder.folder);
        QDir().mkpath(path);
        qputenv(folder.name, QFile::encodeName(path));
    }
    // A platform chosen by the caller wins, which lets a test be watched on a real screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return base;
}

void finishEnvironment()
{
    // On Unix, constructing the application sets the locale from the environment, so this has to
    // follow it.
    VQArchiveKit::ensureUtf8Ctype();
    if (QCoreApplication::applicationName().isEmpty())
        QCoreApplication::setApplicationName(QStringLiteral("brenn-tests"));
}

bool waitUntil(const std::function<bool()>& predicate, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The predicate is tested before the clock, so it is tried at least once even with a timeout
    // of 0.
    while (!predicate()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}

int runTool(const QString& program, const QStringList& arguments, const QString& workingDirectory,
            QByteArray* output, int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return -1;
    // A tool that reads its input sees the end at once instead of waiting until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    // Left untouched when the program did not start or ran out of time.
    if (output)
        *output = process.readAll();
    // A crash has no meaningful exit code and gives -1, while a normal exit with 2 gives 2.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool toolAvailable(const QString& program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

// An unreadable file and an empty one both give an empty array.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    // Each byte takes the low eight bits of one draw. Using the draws differently would change the
    // fixtures for every seed.
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(generator.generate() & 0xff);
    return bytes;
}

QStringList listTree(const QString& root)
{
    QStringList paths;
    // Hidden adds dot files, and System adds broken links, which would otherwise be left out.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext())
        paths.append(base.relativeFilePath(it.next()));
    // The iterator's order depends on the file system; sorting makes lists comparable.
    paths.sort();
    return paths;
}

QString outputDirectory()
{
    const QString path = QStringLiteral(BRENN_TEST_OUTPUT_DIR);
    QDir().mkpath(path);
    return path;
}

QList<QMessageBox*> visibleAlerts()
{
    QList<QMessageBox*> alerts;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            alerts.append(box);
    }
    return alerts;
}

// Goes down one level per name: for "a/b" it finds "a" among the top rows, then "b" among the
// children of "a". Only rows the model already reports are searched. An empty path looks for a top
// row with empty text.
QModelIndex indexOfPath(const QAbstractItemModel* model, const QString& path)
{
    QModelIndex parent;
    QModelIndex found;
    for (const QString& name : path.split(QLatin1Char('/'))) {
        found = QModelIndex();
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            // The search goes on after a match, so the last of several equal names is taken.
            if (index.data().toString() == name)
                found = index;
        }
        if (!found.isValid())
            return QModelIndex();
        parent = found;
    }
    return found;
}

} // namespace VQTest
