/*
 * Hands a document to the running application over D-Bus and leaves a copy in a file of the
 * group's folder. passMessage() first asks the bus whether the application's name has an owner,
 * then writes the file, then makes the call and sorts the reply into taken, still launching, not
 * running or failed. The identifier names both the message and its file, so reading and writing go
 * through messageFilePath(), which refuses unsuitable ones.
 */
#include "VQWormhole.h"

#include "VQSharedIdentifiers.h"
#include "WormMessage.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <sys/stat.h>

namespace {

constexpr int kMaxIdentifierLength = 200;

QString applicationBusName()
{
    return QString::fromLatin1(VQShared::kMainAppIdentifier);
}

// The bus daemon's own errors that say nobody could have received the call.
bool meansNobodyOwnsTheName(const QString& errorName)
{
    return errorName == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        errorName == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

// Errors a running application's bus connection gives before its channel is open: the
// call reached no code of ours, so nothing was handled.
bool meansChannelNotOpenYet(const QString& errorName)
{
    return errorName == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
        errorName == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface") ||
        errorName == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod");
}

} // namespace

VQWormhole::VQWormhole(const QString& groupIdentifier, const QString& folderName)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Without a configuration folder the path stays empty, and messageFilePath() then refuses
    // every identifier.
    if (!base.isEmpty())
        m_folderPath = base + QLatin1Char('/') + groupIdentifier + QLatin1Char('/') + folderName;
}

bool VQWormhole::isValidIdentifier(const QString& identifier)
{
    // The identifier becomes a file name. Refusing a leading dot rules out hidden files as well as
    // "." and "..".
    if (identifier.isEmpty() || identifier.size() > kMaxIdentifierLength ||
        identifier.startsWith(QLatin1Char('.')))
        return false;
    // Only ASCII letters, digits and three signs pass, so "open-1.a" is accepted while "a/b" is
    // refused and cannot point into another folder.
    for (QChar c : identifier) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
            (u >= '0' && u <= '9') || u == '.' || u == '-' || u == '_';
        if (!allowed)
            return false;
    }
    return true;
}

// An empty result means there is no usable path; both callers test for it before touching the
// disk.
QString VQWormhole::messageFilePath(const QString& identifier) const
{
    if (m_folderPath.isEmpty() || !isValidIdentifier(identifier))
        return QString();
    return m_folderPath + QLatin1Char('/') + identifier +
        QLatin1String(VQShared::kWormholeFileExtension);
}

bool VQWormhole::writeMessage(const QString& identifier, const QByteArray& document,
                              QString* error) const
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QString path = messageFilePath(identifier);
    if (path.isEmpty())
        return fail(
            QStringLiteral("The message channel has no folder for \"%1\".").arg(identifier));
    if (!QDir().mkpath(m_folderPath))
        return fail(QStringLiteral("The folder %1 could not be made.").arg(m_folderPath));
    // Only this user reads the channel: the folder may have been made by an older version
    // or by hand with wider rights.
    ::chmod(QFile::encodeName(m_folderPath).constData(), 0700);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    // Set before any content is written, so the temporary file is not readable by others while it
    // fills.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A short write returns without commit(), which discards the temporary file and leaves an
    // earlier message in place.
    if (file.write(document) != document.size())
        return fail(file.errorString());
    if (!file.commit())
        return fail(file.errorString());
    // A file that was there before keeps its rights through the replacement.
    ::chmod(QFile::encodeName(path).constData(), 0600);
    return true;
}

std::optional<QByteArray> VQWormhole::readMessage(const QString& identifier) const
{
    const QString path = messageFilePath(identifier);
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    // The size is checked before reading to bound the memory used; a document of exactly the
    // maximum is still read. An empty file gives an empty array, not nothing.
    if (!file.open(QIODevice::ReadOnly) || file.size() > WormMessage::maxDocumentBytes)
        return std::nullopt;
    return file.readAll();
}

// Blocks for up to two waits of timeoutMs, one for each bus call: with 1000, about two seconds at
// worst.
VQWormhole::Result VQWormhole::passMessage(const QString& identifier, const QByteArray& document,
                                           const QDBusConnection& bus, int timeoutMs) const
{
    if (!bus.isConnected())
        return {Delivery::notRunning, QString()};

    // This question goes to the bus daemon itself, so it neither starts nor disturbs the
    // application.
    QDBusMessage question = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    question << applicationBusName();
    const QDBusMessage owner = bus.call(question, QDBus::Block, timeoutMs);
    if (owner.type() != QDBusMessage::ReplyMessage || owner.arguments().isEmpty())
        return {Delivery::failed,
                QStringLiteral("The session bus did not answer: ") + owner.errorMessage()};
    // Returns before anything is written, so no message file is left by this attempt.
    if (!owner.arguments().constFirst().toBool())
        return {Delivery::notRunning, QString()};

    QString error;
    // The file must be complete before the call, so that it is there when the application handles
    // the message. It is not removed here, whatever the outcome.
    if (!writeMessage(identifier, document, &error))
        return {Delivery::failed, error};

    QDBusMessage call = QDBusMessage::createMethodCall(
        applicationBusName(), QLatin1String(VQShared::kWormholeObjectPath),
        QLatin1String(VQShared::kWormholeInterface), QLatin1String(VQShared::kWormholeMethod));
    // Whoever owns the name takes it; nothing is started for the call.
    call.setAutoStartService(false);
    call << identifier << document;
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        const QString answer = reply.arguments().constFirst().toString();
        if (answer == QLatin1String(VQShared::kWormholeAnswerTaken))
            return {Delivery::taken, QString()};
        if (answer == QLatin1String(VQShared::kWormholeAnswerStillLaunching))
            return {Delivery::stillLaunching, QString()};
        return {Delivery::failed, QStringLiteral("Unexpected answer: ") + answer};
    }
    // The application may have quit since the ownership question, so the call can still find
    // nobody; that counts as not running, not as a failure.
    const QString errorName = reply.errorName();
    if (meansNobodyOwnsTheName(errorName))
        return {Delivery::notRunning, QString()};
    if (meansChannelNotOpenYet(errorName))
        return {Delivery::stillLaunching, QString()};
    // A timeout says nothing about whether the application took the message.
    return {Delivery::failed, reply.errorMessage().isEmpty() ? errorName : reply.errorMessage()};
}
