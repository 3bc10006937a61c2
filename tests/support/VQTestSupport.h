// Helpers shared by the test programs: a private home for each test process, waiting
// for queued completions, files, and running the real tools that make fixtures.
#pragma once

#include <QAbstractItemModel>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <functional>

class QMessageBox;

namespace VQTest {

/// Gives the process private XDG folders and home under a fresh temporary folder, names
/// the time zone as the programs do, sets the offscreen platform when none is chosen.
/// Call before the application object exists. Returns the root of the private folders.
QString prepareEnvironment();

/// Sets LC_CTYPE to UTF-8 and names the application; call once the application exists.
void finishEnvironment();

/// Processes events until the predicate holds or the time is up; returns the predicate.
bool waitUntil(const std::function<bool()>& predicate, int timeoutMs = 30000);

/// Runs a program with arguments (no shell). Returns the exit code, -1 when it could not
/// start or did not finish in time. Standard output and error go to output when given.
int runTool(const QString& program, const QStringList& arguments,
            const QString& workingDirectory = QString(), QByteArray* output = nullptr,
            int timeoutMs = 120000);

/// Whether a program is on PATH.
bool toolAvailable(const QString& program);

/// Writes bytes to a file, making missing parent folders. Returns success.
bool writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

/// Deterministic pseudo-random bytes (incompressible data for fixtures).
QByteArray randomBytes(qsizetype size, quint32 seed = 1);

/// All paths below a folder, relative to it, sorted; links are listed, never followed.
QStringList listTree(const QString& root);

/// Folder for pictures that tests write for people to look at.
QString outputDirectory();

/// The message boxes on screen now, in no particular order.
QList<QMessageBox*> visibleAlerts();

/// The row of a tree model reached by the first-column texts of path ("a/b/c"), or an
/// invalid index when one of them is missing.
QModelIndex indexOfPath(const QAbstractItemModel* model, const QString& path);

} // namespace VQTest

/// main() for a Qt Test class, with the private environment of every test program.
#define VQ_QTEST_MAIN(TestClass)                                                                   \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        VQTest::prepareEnvironment();                                                              \
        QApplication app(argc, argv);                                                              \
        VQTest::finishEnvironment();                                                               \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
