// Times the Password tab's notes with a large password book: 1,000 notes are stored once
// (in a private data folder, by a child process), then each run, a fresh process, makes
// the pane (which fetches every note) and paints it with its table filled, and reloads
// the notes once more as a saved note's announcement does. Prints medians and the ratio
// to the target: 100 ms to load 1,000 notes.
//
//   bench-password-notes [--runs N] [--notes N]
//
// With DISPLAY set the pane is shown on that display, otherwise offscreen.
#include "BenchPreferencesSupport.h"
#include "BenchStart.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQCoreDataStack.h"
#include "BrennApp/Common/VQManagedObjectContext.h"
#include "BrennApp/Common/VQPasswordManager.h"
#include "BrennApp/Shell/AppDelegate.h"
#include "BrennApp/Shell/Preferences/PreferencePasswordNotesModel.h"
#include "BrennApp/Shell/Preferences/PreferencePasswordVC.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>

namespace {

using namespace BenchPreferences;

// These serve when --runs or --notes is absent. With ten runs the median is the value at index 5
// of the sorted list, the sixth smallest.
constexpr int kDefaultRuns = 10;
constexpr int kDefaultNotes = 1000;
constexpr double kLoadTargetMs = 100;

// Runs in the child started with --fill. The exit code is its whole report: 1 when there is no
// book or the save fails, which stops the benchmark before anything is timed.
int fill(int argc, char** argv, int count)
{
    QApplication app(argc, argv);
    AppDelegate delegate;
    VQCoreDataStack* book = VQPasswordManager::shared().stack();
    if (!book)
        return 1;
    const auto context = book->backgroundContext();
    bool saved = false;
    // The block captures count, context and saved by reference, and saved is read straight
    // afterwards, so this has to be the waiting form. The one save after the loop covers the whole
    // batch.
    context->performAndWait([&] {
        for (int i = 0; i < count; ++i)
            context->insertNew<PassowrdNote>()->setPassword(
                QStringLiteral("note %1 with some length").arg(i));
        saved = book->saveContext();
    });
    return saved ? 0 : 1;
}

// One run: prints "load <ms>" and "reload <ms>".
int load(int argc, char** argv, int count)
{
    QApplication app(argc, argv);
    installLocalizer();
    // The result is dropped: the lookup is made here so that loading the strings falls before the
    // timer starts.
    localized("Error.OK");
    // Declared before the delegate and the pane, so it is destroyed after both of them.
    EmptySecretStore secrets;
    VQSecretStore::setShared(&secrets);
    AppDelegate delegate;

    QElapsedTimer timer;
    // Started before the pane is constructed, because the constructor's fetch of the notes belongs
    // to the load figure.
    timer.start();
    PreferencePasswordVC pane;
    pane.show();
    // windowHandle() is null until the native window exists, hence the two tests. The loop has no
    // limit of its own; the parent's two-minute wait bounds it.
    while (!pane.windowHandle() || !pane.windowHandle()->isExposed())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    // repaint() paints before it returns, whereas update() would leave the painting to a later
    // event, outside the measured time.
    pane.repaint();
    const double loaded = elapsedMs(timer);
    // Checked after the time is taken, so the check costs the figure nothing; a pane with too few
    // or too many notes fails the run instead of giving a misleading time.
    if (pane.notesModel()->rowCount() != count) {
        std::fprintf(stderr, "the pane lists %d notes, not %d\n", pane.notesModel()->rowCount(),
                     count);
        return 1;
    }
    timer.restart();
    pane.savedNewPasswordToNote();
    pane.repaint();
    const double reloaded = elapsedMs(timer);
    std::printf("load %.3f\nreload %.3f\n", loaded, reloaded);
    std::fflush(stdout);
    VQSecretStore::setShared(nullptr);
    return 0;
}

int option(const QStringList& arguments, const QString& name, int fallback)
{
    const qsizetype at = arguments.indexOf(name);
    if (at < 0 || at + 1 >= arguments.size())
        return fallback;
    // Text that is not a number converts to 0 and is raised to 1, as is "--runs 0"; the fallback
    // serves just for a missing name or value.
    return std::max(1, arguments.at(at + 1).toInt());
}

} // namespace

int main(int argc, char** argv)
{
    BenchStart::nameTimeZone();
    // The child modes are picked out before the QCoreApplication below is made, since fill and
    // load create their own QApplication and a process may hold one application object at a time.
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--fill") == 0)
            return fill(argc, argv, std::atoi(argv[i + 1]));
        if (qstrcmp(argv[i], "--load") == 0)
            return load(argc, argv, std::atoi(argv[i + 1]));
    }
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int runs = option(arguments, QStringLiteral("--runs"), kDefaultRuns);
    const int notes = option(arguments, QStringLiteral("--notes"), kDefaultNotes);

    // One private book for every run, never the user's own.
    QTemporaryDir home;
    QProcessEnvironment environment = BenchStart::startEnvironment();
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        environment.insert(QString::fromLatin1(name), home.path());
    if (!environment.contains(QStringLiteral("DISPLAY")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Starts this same program in the given mode with the shared environment, so the loads read
    // the book that --fill stored. A crash, a non-zero exit code or two minutes without an end
    // counts as failure.
    const auto runChild = [&](const QString& mode, QByteArray* output) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QCoreApplication::applicationFilePath(), {mode, QString::number(notes)});
        const bool ok = process.waitForFinished(120000) &&
            process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        if (!ok)
            std::fprintf(stderr, "%s failed: %s\n", qPrintable(mode),
                         process.readAllStandardError().constData());
        if (output)
            *output = process.readAllStandardOutput();
        return ok;
    };
    if (!runChild(QStringLiteral("--fill"), nullptr))
        return 1;

    QList<double> loads;
    QList<double> reloads;
    for (int run = 0; run < runs; ++run) {
        QByteArray output;
        if (!runChild(QStringLiteral("--load"), &output))
            return 1;
        // "load 42.5" adds 42.5 to loads; the empty piece after the last newline has one field and
        // is skipped.
        for (const QByteArray& line : output.split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() != 2)
                continue;
            if (fields.first() == "load")
                loads.append(fields.at(1).toDouble());
            else if (fields.first() == "reload")
                reloads.append(fields.at(1).toDouble());
        }
    }
    const char* where = qEnvironmentVariableIsSet("DISPLAY") ? "on DISPLAY" : "offscreen";
    std::printf("password notes, %d notes, %d runs, %s\n", notes, runs, where);
    std::printf(
        "  pane made and painted: median %.1f ms, worst %.1f ms; target %.0f ms, ratio %.2f\n",
        median(loads), worst(loads), kLoadTargetMs, median(loads) / kLoadTargetMs);
    std::printf(
        "  notes reloaded:        median %.1f ms, worst %.1f ms; target %.0f ms, ratio %.2f\n",
        median(reloads), worst(reloads), kLoadTargetMs, median(reloads) / kLoadTargetMs);
    return 0;
}
