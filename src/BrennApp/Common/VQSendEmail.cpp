/*
 * Puts the file and the log into one message, hands it to the shared composer and turns a refusal
 * into an alert.
 */
#include "VQSendEmail.h"

#include "StringLocalized.h"
#include "VQAppLog.h"
#include "VQErrorAlert.h"
#include "VQMailComposer.h"

#include <QFileInfo>
#include <QPointer>
#include <QWidget>

QString VQSendEmail::supportAddress()
{
    return QStringLiteral(BRENN_SUPPORT_EMAIL);
}

void VQSendEmail::send(const QUrl& fileURL, QWidget* window)
{
    if (fileURL.isEmpty())
        return;
    VQMailMessage message;
    message.recipients = {supportAddress()};
    message.subject = localized("Error.Extract.SupportEmail.Subject");
    message.body = localized("Error.Extract.SupportEmail.Body");
    // A URL that is not local is attached as its full text, since toLocalFile() would give an
    // empty string.
    message.attachments.append(fileURL.isLocalFile() ? fileURL.toLocalFile() : fileURL.toString());
    // The lines of this run must be in the file before the mail program reads it.
    appLogFlush();
    const QString log = logFileURL().toLocalFile();
    if (!log.isEmpty() && QFileInfo::exists(log))
        message.attachments.append(log);

    // If the window is destroyed before the callback runs, the pointer is null and the alert is
    // skipped.
    QPointer<QWidget> owner(window);
    VQMailComposer::shared().compose(message, [owner](bool composed) {
        if (!composed && owner)
            showSimpleErrorAlert(VQError::noEmailSupport, owner.data());
    });
}
