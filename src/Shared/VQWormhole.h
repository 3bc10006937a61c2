// The message channel from the file-manager companion to the running application. A
// message is a document per identifier: the sender writes it as the file identifier +
// ".archive" in the "wormhole" folder of the group's folder (replaced whole), then calls
// the application's bus name with the identifier and a copy of the document. The
// application answers at once and handles the copy it received (VQWormholeListener), so
// two quick messages each arrive once, in order, whatever the file holds by then.
#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QString>

#include <optional>

class VQWormhole
{
public:
    /// The channel in folderName of the group's folder under the configuration folder.
    VQWormhole(const QString& groupIdentifier, const QString& folderName);

    /// The channel's folder; empty when the user has no configuration folder.
    QString folderPath() const { return m_folderPath; }
    /// The file of an identifier; empty for an identifier that cannot name a file.
    QString messageFilePath(const QString& identifier) const;
    /// Letters, digits, '.', '-' and '_', not starting with '.', at most 200 characters.
    static bool isValidIdentifier(const QString& identifier);

    /// Writes document as the identifier's file, replacing the old one in one step (folder
    /// made 0700, file 0600). On failure error says why.
    bool writeMessage(const QString& identifier, const QByteArray& document,
                      QString* error = nullptr) const;
    /// The identifier's last document, none when there is none or it is too large.
    std::optional<QByteArray> readMessage(const QString& identifier) const;

    enum class Delivery {
        taken, // the application took the message
        stillLaunching, // it runs but does not take messages yet; nothing was handled
        notRunning, // nobody owns the application's bus name
        failed, // it may or may not have the message: nothing may be retried
    };
    struct Result
    {
        Delivery delivery = Delivery::failed;
        QString error; // why, for failed
    };

    /// Hands document to the application: checks that its bus name has an owner, writes
    /// the file, then calls the application and waits for its answer at most timeoutMs.
    /// Blocks: for the companion's command line, never for a window's thread.
    Result passMessage(const QString& identifier, const QByteArray& document,
                       const QDBusConnection& bus, int timeoutMs) const;

private:
    QString m_folderPath;
};
