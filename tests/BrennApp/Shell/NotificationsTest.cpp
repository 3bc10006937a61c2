// User notifications against a notification service of the test's own on a private bus:
// what the four posters send, the setting that silences them, the view-result button, and
// that only the service's signals about our own notifications are acted on. Nothing waits
// for the service: a missing or slow one loses nothing else.
#include "BrennApp/MainPage/MainPageTestSupport.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Shell/VQFreedesktopNotificationsManager.h"
#include "Shared/VQSharedIdentifiers.h"
#include "support/VQPrivateBus.h"
#include "support/VQTestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QSignalSpy>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// The desktop's notification service as far as BrennApp uses it.
class FakeNotificationServer : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call
    {
        QString appName;
        uint replacesId;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout;
        uint id;
    };
    QList<Call> calls;
    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};
    bool holdReplies = false;
    QList<QDBusMessage> held;
    QDBusConnection* connection = nullptr;

    void releaseReplies()
    {
        for (const QDBusMessage& message : std::exchange(held, {}))
            connection->send(message);
    }

public slots:
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString& appName, uint replacesId, const QString& icon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int timeout)
    {
        const uint id = uint(calls.size() + 1);
        calls.append({appName, replacesId, icon, summary, body, actions, hints, timeout, id});
        if (holdReplies) {
            setDelayedReply(true);
            held.append(message().createReply(id));
        }
        return id;
    }
    void CloseNotification(uint) { }
};

} // namespace

class NotificationsTest : public QObject
{
    Q_OBJECT

private:
    VQTest::PrivateBus m_bus;
    QDBusConnection m_server{QString()};
    QDBusConnection m_other{QString()};
    FakeNotificationServer m_fake;
    FakeRevealer m_revealer;
    std::unique_ptr<VQFreedesktopNotificationsManager> m_manager;

    void emitFrom(QDBusConnection& bus, const char* name, const QVariantList& arguments)
    {
        QDBusMessage signal = QDBusMessage::createSignal(
            kPath, QStringLiteral("org.freedesktop.Notifications"), QLatin1String(name));
        signal.setArguments(arguments);
        QVERIFY(bus.send(signal));
        // Once the bus answers, it has routed the signal.
        bus.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "GetId"));
    }

    // Posts through poster and returns the id the service gave (0 when none came).
    uint posted(const std::function<void()>& poster)
    {
        const qsizetype before = m_fake.calls.size();
        poster();
        if (!VQTest::waitUntil([&] { return m_fake.calls.size() > before; }, 10000))
            return 0;
        const uint id = m_fake.calls.constLast().id;
        // The manager has the id once its answer came back; a round trip settles that.
        settleManager();
        return id;
    }

    // The manager's answers and signals are handled on this thread: let them run.
    void settleManager() { MainPageTest::settle(100); }

    void reset()
    {
        m_manager = std::make_unique<VQFreedesktopNotificationsManager>();
        m_revealer.reveals.clear();
        VQUtil::set(true, QStringLiteral("SendNotification"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_bus.start(), "a private dbus-daemon is needed");
        m_bus.makeSessionBus();
        installLocalizer();
        VQFileRevealer::setShared(&m_revealer);
        m_server = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("server"));
        m_other = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("other"));
        QVERIFY(m_server.isConnected() && m_other.isConnected());
        m_fake.connection = &m_server;
        QVERIFY(m_server.registerObject(kPath, &m_fake, QDBusConnection::ExportAllSlots));
        QVERIFY(m_server.registerService(kService));
    }

    void init() { reset(); }

    void cleanupTestCase()
    {
        m_manager.reset();
        VQFileRevealer::setShared(nullptr);
    }

    void thePostersSayWhatTheyAreAbout_data()
    {
        QTest::addColumn<int>("poster");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("action");
        QTest::newRow("archive made") << 0 << "showArchiveSuccessNotification"
                                      << "ArchiveIdentifier";
        QTest::newRow("archive failed") << 1 << "showArchiveFailedNotification"
                                        << "ArchiveIdentifier";
        QTest::newRow("extracted") << 2 << "showExtractSuccessNotification"
                                   << "ExtractIdentifier";
        QTest::newRow("extraction failed") << 3 << "showExtractFailedNotification"
                                           << "ExtractIdentifier";
    }

    void thePostersSayWhatTheyAreAbout()
    {
        QFETCH(int, poster);
        QFETCH(QString, name);
        QFETCH(QString, action);
        const QString result = QStringLiteral("/home/u/result <b>bold</b>");
        const std::function<void(const QString&)> posters[] = {
            [&](const QString& p) { m_manager->showArchiveSuccessNotification(p); },
            [&](const QString& p) { m_manager->showArchiveFailedNotification(p); },
            [&](const QString& p) { m_manager->showExtractSuccessNotification(p); },
            [&](const QString& p) { m_manager->showExtractFailedNotification(p); },
        };
        const uint id = posted([&] { posters[poster](result); });
        QVERIFY(id != 0);
        const FakeNotificationServer::Call& call = m_fake.calls.constLast();
        QCOMPARE(call.appName, QStringLiteral("BrennApp"));
        QCOMPARE(call.replacesId, 0u);
        QCOMPARE(call.icon, QString::fromLatin1(VQShared::kMainAppIdentifier));
        QCOMPARE(call.summary, localized("VQNotificationContent." + name + ".title"));
        QCOMPARE(call.body, localized("VQNotificationContent." + name + ".body"));
        QCOMPARE(call.actions,
                 (QStringList{action, localized("VQNotificationContent.action.viewResult")}));
        QCOMPARE(call.hints.value("desktop-entry").toString(),
                 QString::fromLatin1(VQShared::kMainAppIdentifier));
        QCOMPARE(call.timeout, -1);

        // Its button brings the main window forward and reveals the path it was given.
        QSignalSpy forward(m_manager.get(),
                           &VQFreedesktopNotificationsManager::mainWindowRequested);
        emitFrom(m_server, "ActionInvoked", {id, action});
        QVERIFY(VQTest::waitUntil([&] { return !m_revealer.reveals.isEmpty(); }, 5000));
        QCOMPARE(m_revealer.reveals, (QList<QList<QUrl>>{{QUrl::fromLocalFile(result)}}));
        QCOMPARE(forward.size(), 1);
    }

    void withTheSettingOffNothingIsSent()
    {
        VQUtil::set(false, QStringLiteral("SendNotification"));
        const qsizetype before = m_fake.calls.size();
        m_manager->showExtractSuccessNotification("/x/silenced");
        VQUtil::set(true, QStringLiteral("SendNotification"));
        QVERIFY(posted([&] { m_manager->showArchiveFailedNotification("/x/heard"); }) != 0);
        QCOMPARE(m_fake.calls.size(), before + 1);
        QCOMPARE(m_fake.calls.constLast().summary,
                 localized("VQNotificationContent.showArchiveFailedNotification.title"));
    }

    void onlyTheServiceAndOnlyOurNotificationsAreHeard()
    {
        QSignalSpy forward(m_manager.get(),
                           &VQFreedesktopNotificationsManager::mainWindowRequested);
        const uint id = posted([&] { m_manager->showExtractSuccessNotification("/x/one"); });
        const uint closed = posted([&] { m_manager->showExtractSuccessNotification("/x/closed"); });
        QVERIFY(id != 0 && closed != 0);

        emitFrom(m_other, "ActionInvoked", {id, QStringLiteral("ExtractIdentifier")});
        emitFrom(m_server, "ActionInvoked", {id + 1000, QStringLiteral("ExtractIdentifier")});
        emitFrom(m_server, "ActionInvoked", {id, QStringLiteral("default")});
        emitFrom(m_server, "NotificationClosed", {closed, 2u});
        emitFrom(m_server, "ActionInvoked", {closed, QStringLiteral("ExtractIdentifier")});
        // The last signal is a good one: once it acted, every signal before it was seen.
        emitFrom(m_server, "ActionInvoked", {id, QStringLiteral("ExtractIdentifier")});
        QVERIFY(VQTest::waitUntil([&] { return !m_revealer.reveals.isEmpty(); }, 5000));
        settleManager();
        QCOMPARE(m_revealer.reveals, (QList<QList<QUrl>>{{QUrl::fromLocalFile("/x/one")}}));
        QCOMPARE(forward.size(), 1);
    }

    void onlyTheLatestHundredAreRemembered()
    {
        QList<uint> ids;
        for (int i = 0; i <= VQFreedesktopNotificationsManager::kRememberedNotifications; ++i) {
            const qsizetype before = m_fake.calls.size();
            m_manager->showArchiveSuccessNotification(QStringLiteral("/x/%1").arg(i));
            QVERIFY(VQTest::waitUntil([&] { return m_fake.calls.size() > before; }, 10000));
            ids.append(m_fake.calls.constLast().id);
        }
        settleManager();
        emitFrom(m_server, "ActionInvoked",
                 {ids.constFirst(), QStringLiteral("ArchiveIdentifier")});
        emitFrom(m_server, "ActionInvoked", {ids.constLast(), QStringLiteral("ArchiveIdentifier")});
        QVERIFY(VQTest::waitUntil([&] { return !m_revealer.reveals.isEmpty(); }, 5000));
        settleManager();
        QCOMPARE(m_revealer.reveals,
                 (QList<QList<QUrl>>{{QUrl::fromLocalFile(QStringLiteral("/x/%1").arg(
                     VQFreedesktopNotificationsManager::kRememberedNotifications))}}));
    }

    void aServiceThatAnswersLateStillGetsItsButtons()
    {
        m_fake.holdReplies = true;
        const qsizetype before = m_fake.calls.size();
        // The post returns before the service has even seen the request.
        m_manager->showExtractFailedNotification("/x/late");
        QCOMPARE(m_fake.calls.size(), before);
        QVERIFY(VQTest::waitUntil([&] { return m_fake.calls.size() == before + 1; }, 10000));
        QCOMPARE(m_fake.held.size(), 1);
        m_fake.holdReplies = false;
        m_fake.releaseReplies();
        settleManager();
        emitFrom(m_server, "ActionInvoked",
                 {m_fake.calls.constLast().id, QStringLiteral("ExtractIdentifier")});
        QVERIFY(VQTest::waitUntil([&] { return !m_revealer.reveals.isEmpty(); }, 5000));
        QCOMPARE(m_revealer.reveals, (QList<QList<QUrl>>{{QUrl::fromLocalFile("/x/late")}}));
    }

    void aServiceWithoutButtonsIsSentNone()
    {
        m_fake.capabilities = {QStringLiteral("body")};
        QVERIFY(posted([&] { m_manager->showExtractSuccessNotification("/x/plain"); }) != 0);
        QCOMPARE(m_fake.calls.constLast().actions, QStringList());
        m_fake.capabilities = {QStringLiteral("actions"), QStringLiteral("body")};
    }

    void withoutAServiceAPostGoesNowhereAndTheNextServiceIsHeard()
    {
        QVERIFY(m_server.unregisterService(kService));
        const qsizetype before = m_fake.calls.size();
        m_manager->showExtractSuccessNotification("/x/nobody");
        settleManager();
        QCOMPARE(m_fake.calls.size(), before);
        QVERIFY(m_server.registerService(kService));
        QVERIFY(posted([&] { m_manager->showArchiveSuccessNotification("/x/again"); }) != 0);
        QCOMPARE(m_fake.calls.size(), before + 1);
        QCOMPARE(m_fake.calls.constLast().summary,
                 localized("VQNotificationContent.showArchiveSuccessNotification.title"));
    }
};

VQ_QTEST_MAIN(NotificationsTest)
#include "NotificationsTest.moc"
