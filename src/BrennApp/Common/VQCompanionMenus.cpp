/*
 * Turns each menu request into one run of the companion with its own arguments and hands the
 * parsed JSON answer to the caller's callback. The four public requests differ only in their
 * arguments; run holds the process, its deadline and the rule of one answer per call. An exit
 * passes through resultFromAnswer, while a missing program, a crash or a timeout builds its
 * failure directly. Callbacks come from the application's event loop, which therefore has to be
 * running.
 */
#include "VQCompanionMenus.h"

#include "StringLocalized.h"

#include "Shared/VQSharedIdentifiers.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>

namespace {

// The companion's answer is one short line; anything far larger is not an answer.
constexpr qint64 kMaxAnswerBytes = 1024 * 1024;

// A value that is no array gives an empty list, and elements that are not strings are skipped:
// ["a", 3, "b"] gives a, b.
QStringList texts(const QJsonValue& value)
{
    QStringList list;
    for (const QJsonValue& element : value.toArray()) {
        if (element.isString())
            list.append(element.toString());
    }
    return list;
}

// Queues the callback on the application object, so a failure known at once still arrives after
// the request has returned.
void answerLater(const VQFileManagerMenus::Done& done, const VQFileManagerMenusResult& result)
{
    if (!done)
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [done, result] { done(result); }, Qt::QueuedConnection);
}

} // namespace

// The default path needs a living application object, because applicationDirPath depends on it.
VQCompanionMenus::VQCompanionMenus(QString program)
    : m_program(program.isEmpty() ? QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                        QLatin1String(VQShared::kFinderExtensionProgramName)
                                  : std::move(program))
{ }

void VQCompanionMenus::install(Done done)
{
    run({QStringLiteral("install-menus"), QStringLiteral("--json")}, std::move(done));
}

void VQCompanionMenus::remove(Done done)
{
    run({QStringLiteral("remove-menus"), QStringLiteral("--json")}, std::move(done));
}

void VQCompanionMenus::queryStatus(Done done)
{
    run({QStringLiteral("menus-status"), QStringLiteral("--json")}, std::move(done));
}

void VQCompanionMenus::refresh(Done done)
{
    run({QStringLiteral("install-menus"), QStringLiteral("--refresh"), QStringLiteral("--json")},
        std::move(done));
}

VQFileManagerMenusResult VQCompanionMenus::resultFromAnswer(const QByteArray& answer, int exitCode)
{
    VQFileManagerMenusResult result;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(answer.trimmed(), &error);
    const QJsonObject object = document.object();
    // JSON that is no object yields an empty object here, so it fails the check for a boolean "ok"
    // just as a missing field does.
    if (error.error != QJsonParseError::NoError || !object.value(QStringLiteral("ok")).isBool()) {
        result.error = localized("FileManagerMenus.Error.NoAnswer");
        return result;
    }
    // Both the answer and the exit code must report success. {"ok":true,"fileManagers":["A"]} with
    // exit code 1 becomes a failure that still lists A and gets the general error text.
    result.ok = object.value(QStringLiteral("ok")).toBool() && exitCode == 0;
    result.fileManagers = texts(object.value(QStringLiteral("fileManagers")));
    result.notes = texts(object.value(QStringLiteral("notes")));
    result.error = object.value(QStringLiteral("error")).toString();
    if (!result.ok && result.error.isEmpty())
        result.error = localized("FileManagerMenus.Error.NoAnswer");
    return result;
}

void VQCompanionMenus::run(const QStringList& arguments, Done done)
{
    // QFileInfo does not search PATH: a bare name is looked up in the current directory only.
    // Checking first also lets the message name the path that was tried.
    if (!QFileInfo(m_program).isExecutable()) {
        VQFileManagerMenusResult result;
        result.error = localized("FileManagerMenus.Error.NoCompanion").arg(m_program);
        answerLater(done, result);
        return;
    }
    // Owned by the application until an ending schedules its deletion; the timer is its child and
    // goes with it.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(m_program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    auto* timer = new QTimer(process);
    timer->setSingleShot(true);
    // One answer per call, whichever ending comes first.
    auto answered = std::make_shared<bool>(false);
    // Runs inside signals of the process or its timer, so the deletion has to be deferred. The
    // flag is shared by all copies of this lambda and set before the callback runs.
    auto finish = [process, done, answered](const VQFileManagerMenusResult& result) {
        if (*answered)
            return;
        *answered = true;
        process->deleteLater();
        if (done)
            done(result);
    };
    QObject::connect(timer, &QTimer::timeout, process, [process, finish] {
        // The kill can still lead to a finished signal; the flag set by finish makes that one
        // count for nothing.
        process->kill();
        VQFileManagerMenusResult result;
        result.error = localized("FileManagerMenus.Error.NoAnswer");
        finish(result);
    });
    QObject::connect(process, &QProcess::finished, process,
                     [process, finish](int exitCode, QProcess::ExitStatus status) {
                         // Output stays buffered in the process until this single read. An answer
                         // cut off at the limit in the middle of its JSON fails to parse and is
                         // reported as no answer.
                         const QByteArray answer = process->read(kMaxAnswerBytes);
                         if (status != QProcess::NormalExit) {
                             VQFileManagerMenusResult result;
                             result.error = localized("FileManagerMenus.Error.NoAnswer");
                             finish(result);
                             return;
                         }
                         finish(resultFromAnswer(answer, exitCode));
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [finish, program = m_program](QProcess::ProcessError error) {
                         // Only a failed start lacks a finished signal; a crash is answered by the
                         // handler above.
                         if (error != QProcess::FailedToStart)
                             return;
                         VQFileManagerMenusResult result;
                         result.error =
                             localized("FileManagerMenus.Error.NoCompanion").arg(program);
                         finish(result);
                     });
    timer->start(timeoutMs);
    process->start();
}
