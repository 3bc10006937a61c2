/*
 * Starts the companion once per call, collects what it prints and turns its ending into one result
 * for the caller. The work is driven by signals, so installMenus does not wait for the process to
 * end. A failed start, an exit and the deadline all go through the same closing step, which
 * answers, silences the process and deletes it. The completion is shared between these endings and
 * emptied on first use, so a second ending finds nothing to call.
 */
#include "VQCompanionMenuInstaller.h"

#include "StringLocalized.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

namespace {

const QString kCompanion = QStringLiteral("brenn-fm");
// The companion prints a few names; anything much longer is not its answer.
constexpr qint64 kMaximumOutputBytes = 64 * 1024;

} // namespace

VQCompanionMenuInstaller::VQCompanionMenuInstaller(QString program, int timeoutMs)
    : m_program(std::move(program))
    , m_timeoutMs(timeoutMs)
{ }

QString VQCompanionMenuInstaller::program() const
{
    if (!m_program.isEmpty())
        return m_program;
    // The companion installed with this application comes first, so that a stray one
    // elsewhere on PATH never writes menus that run another program.
    const QString beside =
        QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(kCompanion);
    const QFileInfo info(beside);
    // isFile is needed because a directory can count as executable too; a folder of that name must
    // not be taken for the program.
    if (info.isFile() && info.isExecutable())
        return beside;
    return QStandardPaths::findExecutable(kCompanion);
}

QStringList VQCompanionMenuInstaller::fileManagersFromOutput(const QByteArray& output)
{
    QStringList names;
    // Trimming also removes a carriage return, and the first occurrence decides the order: "A\n B
    // \n\nA\n" gives A, B.
    for (const QByteArray& line : output.split('\n')) {
        const QString name = QString::fromUtf8(line).trimmed();
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    return names;
}

void VQCompanionMenuInstaller::installMenus(QObject* context, Completion done)
{
    const QPointer<QObject> watched(context);
    // The QPointer turns null when the context dies, so a context that was null from the start
    // must be remembered apart: that caller still gets its answer, while one whose context was
    // destroyed does not.
    const bool hasContext = context != nullptr;
    auto finish = std::make_shared<Completion>(std::move(done));
    auto answer = [finish, watched, hasContext](const VQFileManagerMenusResult& result) {
        // The completion is taken out before it is called, so an ending that arrives during the
        // call cannot answer again.
        const Completion once = std::exchange(*finish, nullptr);
        if (once && (!hasContext || watched))
            once(result);
    };

    const QString companion = program();
    if (companion.isEmpty()) {
        // Goes through the event loop so that the caller is not called back from inside
        // installMenus.
        QTimer::singleShot(0, qApp, [answer] {
            VQFileManagerMenusResult result;
            result.error = localized("FileManagerMenus.Error.NoCompanion");
            answer(result);
        });
        return;
    }

    auto* process = new QProcess;
    process->setProgram(companion);
    process->setArguments({QStringLiteral("install-menus")});
    process->setStandardInputFile(QProcess::nullDevice());
    // Kept apart so that warnings on the error channel are not read as file manager names.
    process->setProcessChannelMode(QProcess::SeparateChannels);
    auto* deadline = new QTimer(process);
    deadline->setSingleShot(true);
    auto output = std::make_shared<QByteArray>();
    auto errors = std::make_shared<QByteArray>();

    auto end = [process, answer](VQFileManagerMenusResult result) {
        answer(result);
        // Disconnected before the kill, which would otherwise report a further ending through
        // finished.
        process->disconnect();
        if (process->state() != QProcess::NotRunning)
            process->kill();
        // A companion that hangs is ended; a finished one just goes.
        process->deleteLater();
    };
    QObject::connect(process, &QProcess::readyReadStandardOutput, process, [process, output] {
        // Takes the whole chunk even past the limit, so the pipe keeps draining while memory stays
        // bounded: with 65,000 bytes held and 4,096 arriving, 536 are kept.
        const QByteArray chunk = process->readAllStandardOutput();
        if (output->size() < kMaximumOutputBytes)
            output->append(chunk.left(kMaximumOutputBytes - output->size()));
    });
    QObject::connect(process, &QProcess::readyReadStandardError, process, [process, errors] {
        const QByteArray chunk = process->readAllStandardError();
        if (errors->size() < kMaximumOutputBytes)
            errors->append(chunk.left(kMaximumOutputBytes - errors->size()));
    });
    QObject::connect(process, &QProcess::finished, qApp,
                     [process, output, errors, end](int exitCode, QProcess::ExitStatus status) {
                         output->append(process->readAllStandardOutput().left(
                             qMax<qint64>(0, kMaximumOutputBytes - output->size())));
                         VQFileManagerMenusResult result;
                         // The exit code means nothing after a crash, so both conditions are
                         // needed.
                         result.ok = status == QProcess::NormalExit && exitCode == 0;
                         if (result.ok) {
                             result.fileManagers = fileManagersFromOutput(*output);
                         } else {
                             // The companion's last words say why, plainly enough to show.
                             const QStringList lines =
                                 QString::fromUtf8(*errors).trimmed().split(QLatin1Char('\n'));
                             // Splitting an empty text still gives one empty element, so last() is
                             // valid and the general message below takes over.
                             result.error = lines.last().trimmed();
                             if (result.error.isEmpty())
                                 result.error = localized("FileManagerMenus.Error.Failed");
                         }
                         end(result);
                     });
    QObject::connect(process, &QProcess::errorOccurred, qApp, [end](QProcess::ProcessError error) {
        // A failed start brings no finished signal, so it must be answered here; a crash is
        // reported by finished as well.
        if (error != QProcess::FailedToStart)
            return;
        VQFileManagerMenusResult result;
        result.error = localized("FileManagerMenus.Error.NoCompanion");
        end(result);
    });
    QObject::connect(deadline, &QTimer::timeout, qApp, [end] {
        VQFileManagerMenusResult result;
        result.error = localized("FileManagerMenus.Error.Failed");
        end(result);
    });
    deadline->start(m_timeoutMs);
    process->start();
}
