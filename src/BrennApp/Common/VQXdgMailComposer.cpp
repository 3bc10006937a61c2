/*
 * Hands a mail message to xdg-email as a separate process and reports through a callback whether
 * that program ended well. compose() does not wait: the outcome arrives through the event loop of
 * the application object, which must therefore be running. Callers reach the composer through
 * shared(), which prefers a replacement when one is set.
 */
#include "VQXdgMailComposer.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace {
VQMailComposer* replacement = nullptr;
}

VQMailComposer& VQMailComposer::shared()
{
    static VQXdgMailComposer real;
    return replacement ? *replacement : real;
}

// The pointer is kept without taking ownership, so the composer must outlive its use here; null
// brings back the built-in one.
void VQMailComposer::setShared(VQMailComposer* composer)
{
    replacement = composer;
}

QStringList VQXdgMailComposer::arguments(const VQMailMessage& message)
{
    QStringList arguments{QStringLiteral("--utf8"), QStringLiteral("--subject"), message.subject,
                          QStringLiteral("--body"), message.body};
    for (const QString& path : message.attachments)
        arguments << QStringLiteral("--attach") << path;
    arguments += message.recipients;
    return arguments;
}

void VQXdgMailComposer::compose(const VQMailMessage& message, std::function<void(bool)> done)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (program.isEmpty()) {
        // Posted rather than called directly, so that done runs after compose() has returned in
        // this case too.
        QTimer::singleShot(0, qApp, [done] { done(false); });
        return;
    }
    // Not parented: the mail program may outlive the window, and a destroyed QProcess
    // would kill it.
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments(message));
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // A crash also ends here, with a status other than NormalExit, and is reported as a failure.
    QObject::connect(process, &QProcess::finished, qApp,
                     [process, done](int exitCode, QProcess::ExitStatus status) {
                         done(status == QProcess::NormalExit && exitCode == 0);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, qApp,
                     [process, done](QProcess::ProcessError error) {
                         // Other errors, such as a crash, are followed by finished(), which
                         // reports them; answering here as well would call done twice. A failed
                         // start emits no finished(), so it is handled here.
                         if (error != QProcess::FailedToStart)
                             return;
                         done(false);
                         process->deleteLater();
                     });
    process->start();
}
