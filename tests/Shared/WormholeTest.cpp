// The message channel: the file per identifier (private folder and file, replaced whole,
// a clear failure where the folder cannot be), and what the application's end answers:
// callers of another user refused, "still launching" until messages are taken or while no
// window listens, a document its handler refuses reported, a taken one handed over.
#include "Shared/VQSharedIdentifiers.h"
#include "Shared/VQWormhole.h"
#include "Shared/VQWormholeListener.h"
#include "Shared/WormMessage.h"
#include "support/VQTestSupport.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kGroup = QString::fromLatin1(VQShared::kAppGroupIdentifier);
const QString kIdentifier = QString::fromLatin1(VQShared::kRightMouseIdentifier);

mode_t modeOf(const QString& path)
{
    // Zeroed first, so a stat() that fails yields mode 0, which equals neither of the modes
    // expected below.
    struct stat info = {};
    ::stat(QFile::encodeName(path).constData(), &info);
    // Drops the file type and keeps the permission bits along with set-user, set-group and sticky,
    // so an extra special bit would fail the comparison too.
    return info.st_mode & 07777;
}

} // namespace

TEST(Wormhole, OneFilePerIdentifierReplacedWhole)
{
    const VQWormhole channel(kGroup, QStringLiteral("wormhole"));
    const QString file = channel.messageFilePath(kIdentifier);
    EXPECT_EQ(file,
              QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                  QStringLiteral("/org.brennapp.group/wormhole/") + kIdentifier +
                  QStringLiteral(".archive"));

    const QByteArray first =
        WormMessage(WormMessageAction::extract, {QUrl("file:///a")}).archivedData();
    const QByteArray second =
        WormMessage(WormMessageAction::preview, {QUrl("file:///b.zip")}).archivedData();
    ASSERT_TRUE(channel.writeMessage(kIdentifier, first));
    ASSERT_TRUE(channel.writeMessage(kIdentifier, second));
    // Exactly the second document comes back: nothing of the first is left in front of it or
    // behind it.
    EXPECT_EQ(channel.readMessage(kIdentifier), second);
    // Both modes are compared whole: the owner alone can enter the folder and read or write the
    // file.
    EXPECT_EQ(modeOf(channel.folderPath()), mode_t(0700));
    EXPECT_EQ(modeOf(file), mode_t(0600));
}

TEST(Wormhole, NamesThatAreNoFileAreRefused)
{
    const VQWormhole channel(kGroup, QStringLiteral("wormhole"));
    // Besides the empty name these are a step to the parent folder, a separator, a leading dot, a
    // blank and a line break. Each gives an empty path, and writing under it fails with an error
    // text instead of touching a file.
    for (const char* identifier : {"", "../settings", "a/b", ".hidden", "a b", "x\n"}) {
        const QString name = QString::fromLatin1(identifier);
        EXPECT_TRUE(channel.messageFilePath(name).isEmpty()) << identifier;
        QString error;
        EXPECT_FALSE(channel.writeMessage(name, "x", &error)) << identifier;
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(Wormhole, AFileWhereTheFolderBelongsFailsClearly)
{
    const VQWormhole channel(kGroup, QStringLiteral("wormhole"));
    // A plain file takes the place of the folder, so the folder cannot be created.
    ASSERT_TRUE(VQTest::writeFile(channel.folderPath(), "in the way"));
    QString error;
    EXPECT_FALSE(channel.writeMessage(kIdentifier, "document", &error));
    EXPECT_FALSE(error.isEmpty());
    // The failed write must not clear its way by removing or overwriting what it found.
    EXPECT_EQ(VQTest::readFile(channel.folderPath()), QByteArray("in the way"));
}

TEST(WormholeListener, Answers)
{
    VQWormholeListener listener;
    QByteArrayList handed;
    // Held by pointer so that the test can destroy it midway; the listener was given it as the
    // object the handler belongs to.
    auto window = std::make_unique<QObject>();
    // The handler's result decides the answer: false for a document that does not decode becomes
    // an error, true becomes "taken". Accepted documents are collected to show what really
    // arrived.
    listener.listenForMessage(kIdentifier, window.get(), [&](const QByteArray& document) {
        if (!WormMessage::unarchive(document))
            return false;
        handed.append(document);
        return true;
    });
    const QByteArray message =
        WormMessage(WormMessageAction::archive, {QUrl("file:///a")}).archivedData();
    const uint me = ::getuid();

    const struct
    {
        const char* name;
        bool accepting;
        QString identifier;
        QByteArray document;
        uint uid;
        QString text; // empty: an error
        // A running total, as the list is not cleared between rows. The row that is taken comes
        // last, so the five before it must leave the count at 0.
        int handedAfter;
    } cases[] = {
        {"still starting", false, kIdentifier, message, me, "still launching", 0},
        {"another user", true, kIdentifier, message, me + 1, "", 0},
        {"no such identifier", true, QStringLiteral("org.other"), message, me, "still launching",
         0},
        {"a bad identifier", true, QStringLiteral("../x"), message, me, "", 0},
        {"not a message", true, kIdentifier, QByteArray("junk"), me, "", 0},
        {"taken", true, kIdentifier, message, me, "taken", 1},
    };
    for (const auto& c : cases) {
        listener.setAcceptingMessages(c.accepting);
        const VQWormholeListener::Answer answer = listener.receive(c.identifier, c.document, c.uid);
        EXPECT_EQ(answer.text, c.text) << c.name;
        // An answer has either a text or an error name: exactly one of the two is empty.
        EXPECT_EQ(answer.errorName.isEmpty(), !c.text.isEmpty()) << c.name;
        EXPECT_EQ(handed.size(), c.handedAfter) << c.name;
    }
    // The window went: nobody would take the message.
    window.reset();
    EXPECT_EQ(listener.receive(kIdentifier, message, me).text, QStringLiteral("still launching"));
    // The count is still the 1 from the row that was taken, so the last message did not reach the
    // handler.
    EXPECT_EQ(handed.size(), 1);
}
