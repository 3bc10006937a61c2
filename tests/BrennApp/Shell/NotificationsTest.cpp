// User notifications against a notification service of the test's own on a private bus:
// what the four posters send, the setting that silences them, the view-result button, and
// that only the service's signals about our own notifications are acted on. Nothing waits
// for the service: a missing or slow one loses nothing else.
#include "FakeNotificationServer.h"

#include "BrennApp/MainPage/MainPageTestSupport.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Shell/VQFreedesktopNotificationsManager.h"
#include "Shared/VQSharedIdentifiers.h"
#include "support/VQPrivateBus.h"
#include "support/VQTestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>

// The tests share one bus and one fake service for the whole run, while init() gives each test a
// fresh manager and an empty list of reveals. A test posts through m_manager, reads what arrived
// from m_fake.calls, plays the user by emitting signals from m_server, and sees the effect in
// m_revealer.reveals. Since m_fake.calls keeps growing from test to test, counts are compared with
// a value taken before the post. A test that changes the fake's capabilities, holdReplies or
// refuseNotifications puts them back itself, because reset() does not.
class NotificationsTest : public QObject
{
    Q_OBJECT

private:
    // Declared first and so destroyed last: the connections and the fake service below are gone
    // before the bus they use.
    VQTest::PrivateBus m_bus;
    // A placeholder, since a real connection needs the address of a running bus; initTestCase()
    // assigns it.
    QDBusConnection m_server{QString()};
    // A second connection has its own unique name on the bus, so a signal sent through it comes
    // from somebody other than the service.
    QDBusConnection m_other{QString()};
    FakeNotificationServer m_fake;
    FakeRevealer m_revealer;
    std::unique_ptr<VQFreedesktopNotificationsManager> m_manager;

    static void emitFrom(QDBusConnection& bus, const char* name, const QVariantList& arguments)
    {
        FakeNotificationServer::emitFrom(bus, name, arguments);
    }

    // Posts through poster and returns the id the service gave (0 when none came).
    uint posted(const std::function<void()>& poster)
    {
        // Taken before the poster runs, because the list still holds the calls of earlier tests.
        const qsizetype before = m_fake.calls.size();
        poster();
        if (!VQTest::waitUntil([&] { return m_fake.calls.size() > before; }, 10000))
            return 0;
        // The last call is the poster's own as long as it posts once and no other post is still on
        // its way.
        const uint id = m_fake.calls.constLast().id;
        // The manager has the id once its answer came back; a round trip settles that.
        settleManager();
        return id;
    }

    // The manager's answers and signals are handled on this thread: let them run.
    void settleManager() { MainPageTest::settle(100); }

    // Gives a test a manager that remembers no notification and knows nothing of the service. The
    // setting is switched on again because some tests switch it off. The fake service keeps its
    // state.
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
        // Comes before init() builds the first manager, so that the manager's session bus is the
        // private one the fake serves.
        m_bus.makeSessionBus();
        installLocalizer();
        VQFileRevealer::setShared(&m_revealer);
        // The two connections need different names: asking for a name already in use gives back
        // the existing connection, and both would then be the same sender.
        m_server = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("server"));
        m_other = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("other"));
        QVERIFY(m_server.isConnected() && m_other.isConnected());
        QVERIFY(m_fake.serve(m_server));
    }

    // Qt Test runs this before each test function and before each data row, so rows do not see
    // each other's reveals either.
    void init() { reset(); }

    void cleanupTestCase()
    {
        // The manager goes first, while the revealer it calls is still installed and the bus is
        // still up.
        m_manager.reset();
        VQFileRevealer::setShared(nullptr);
    }

    // The number picks the entry of the posters array in the test, so the rows and that array must
    // keep the same order. The name forms the localization keys of title and body, and the action
    // is the key the service sends back when the button is pressed.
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
        // The markup in the path makes two things visible: the body stays the fixed localized
        // text, and the path reaches the revealer unchanged, neither escaped nor stripped.
        const QString result = QStringLiteral("/home/u/result <b>bold</b>");
        const std::function<void(const QString&)> posters[] = {
            [&](const QString& p) { m_manager->showArchiveSuccessNotification(p); },
            [&](const QString& p) { m_manager->showArchiveFailedNotification(p); },
            [&](const QString& p) { m_manager->showExtractSuccessNotification(p); },
            [&](const QString& p) { m_manager->showExtractFailedNotification(p); },
        };
        const uint id = posted([&] { posters[poster](result); });
        QVERIFY(id != 0);
        // A reference into the list of calls: nothing more may be posted while it is in use, since
        // appending can move the elements.
        const FakeNotificationServer::Call& call = m_fake.calls.constLast();
        QCOMPARE(call.appName, QStringLiteral("BrennApp"));
        // Zero asks for a new notification instead of replacing one already shown.
        QCOMPARE(call.replacesId, 0u);
        QCOMPARE(call.icon, QString::fromLatin1(VQShared::kMainAppIdentifier));
        QCOMPARE(call.summary, localized("VQNotificationContent." + name + ".title"));
        QCOMPARE(call.body, localized("VQNotificationContent." + name + ".body"));
        // Actions travel as a flat list of pairs, the key first and its visible label second, so
        // one button makes two strings.
        QCOMPARE(call.actions,
                 (QStringList{action, localized("VQNotificationContent.action.viewResult")}));
        QCOMPARE(call.hints.value("desktop-entry").toString(),
                 QString::fromLatin1(VQShared::kMainAppIdentifier));
        // Minus one leaves it to the service how long the notification stays.
        QCOMPARE(call.timeout, -1);

        // Its button brings the main window forward and reveals the path it was given.
        QSignalSpy forward(m_manager.get(),
                           &VQFreedesktopNotificationsManager::mainWindowRequested);
        // The id has to stay a uint: the type inside the QVariant decides the signature of the
        // D-Bus signal, and an int would make it a different one.
        emitFrom(m_server, "ActionInvoked", {id, action});
        QVERIFY(VQTest::waitUntil([&] { return !m_revealer.reveals.isEmpty(); }, 5000));
        // The outer list has one entry for each reveal and the inner one the links of that reveal,
        // so this asks for exactly one reveal of exactly one file.
        QCOMPARE(m_revealer.reveals, (QList<QList<QUrl>>{{QUrl::fromLocalFile(result)}}));
        QCOMPARE(forward.size(), 1);
    }

    void withTheSettingOffNothingIsSent()
    {
        VQUtil::set(false, QStringLiteral("SendNotification"));
        const qsizetype before = m_fake.calls.size();
        m_manager->showExtractSuccessNotification("/x/silenced");
        // Switched back on at once, so the setting has to be read during the post itself. The next
        // post also serves as a marker: had the silenced one been sent, the count would have grown
        // by two, and no fixed wait for silence is needed.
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
        // Two live notifications: one stays open and is used at the end, the other is closed on
        // the way.
        const uint id = posted([&] { m_manager->showExtractSuccessNotification("/x/one"); });
        const uint closed = posted([&] { m_manager->showExtractSuccessNotification("/x/closed"); });
        QVERIFY(id != 0 && closed != 0);

        // The id and the action are right, but the sender is not the service.
        emitFrom(m_other, "ActionInvoked", {id, QStringLiteral("ExtractIdentifier")});
        // The service speaks, but the shifted id belongs to neither of the two posts.
        emitFrom(m_server, "ActionInvoked", {id + 1000, QStringLiteral("ExtractIdentifier")});
        // The id is ours, but the action is not the one this notification was sent with.
        emitFrom(m_server, "ActionInvoked", {id, QStringLiteral("default")});
        // Closing has to come before the action on the same id: the manager drops the
        // notification, and the button signal after it finds nothing to reveal.
        emitFrom(m_server, "NotificationClosed", {closed, 2u});
        emitFrom(m_server, "ActionInvoked", {closed, QStringLiteral("ExtractIdentifier")});
        // The last signal is a good one: once it acted, every signal before it was seen.
        emitFrom(m_server, "ActionInvoked", {id, QStringLiteral("ExtractIdentifier")});
        QVERIFY(VQTest::waitUntil([&] { return !m_revealer.reveals.isEmpty(); }, 5000));
        // Leaves time for a second reveal to turn up, which the comparison below would then catch.
        settleManager();
        QCOMPARE(m_revealer.reveals, (QList<QList<QUrl>>{{QUrl::fromLocalFile("/x/one")}}));
        QCOMPARE(forward.size(), 1);
    }

    void onlyTheLatestHundredAreRemembered()
    {
        QList<uint> ids;
        // The loop runs one round more than the manager remembers. With a limit of 100, i goes
        // from 0 to 100, the 101st post pushes out /x/0, and /x/100 is the newest.
        for (int i = 0; i <= VQFreedesktopNotificationsManager::kRememberedNotifications; ++i) {
            const qsizetype before = m_fake.calls.size();
            m_manager->showArchiveSuccessNotification(QStringLiteral("/x/%1").arg(i));
            // Waiting in each round ties the id to its own post. The answers are settled once
            // after the loop instead of in every round, as posted() would do.
            QVERIFY(VQTest::waitUntil([&] { return m_fake.calls.size() > before; }, 10000));
            ids.append(m_fake.calls.constLast().id);
        }
        settleManager();
        // The forgotten id goes first and the remembered one second, so the reveal of the second
        // shows that the first was passed over. Both carry a valid action, and only the age of the
        // id differs.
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
        // The fake takes the request but keeps its answer back, so for a while the manager has a
        // notification whose id it does not know.
        m_fake.holdReplies = true;
        const qsizetype before = m_fake.calls.size();
        // The post returns before the service has even seen the request.
        m_manager->showExtractFailedNotification("/x/late");
        QCOMPARE(m_fake.calls.size(), before);
        QVERIFY(VQTest::waitUntil([&] { return m_fake.calls.size() == before + 1; }, 10000));
        QCOMPARE(m_fake.held.size(), 1);
        // Set back before the release, so that later requests are answered at once again.
        m_fake.holdReplies = false;
        m_fake.releaseReplies();
        // The answer has to be handled before the button signal is sent, because the id in that
        // signal means nothing to the manager until then.
        settleManager();
        emitFrom(m_server, "ActionInvoked",
                 {m_fake.calls.constLast().id, QStringLiteral("ExtractIdentifier")});
        QVERIFY(VQTest::waitUntil([&] { return !m_revealer.reveals.isEmpty(); }, 5000));
        QCOMPARE(m_revealer.reveals, (QList<QList<QUrl>>{{QUrl::fromLocalFile("/x/late")}}));
    }

    void aServiceWithoutButtonsIsSentNone()
    {
        // Changed before this test's new manager posts for the first time, so it learns of a
        // service that lists no actions.
        m_fake.capabilities = {QStringLiteral("body")};
        QVERIFY(posted([&] { m_manager->showExtractSuccessNotification("/x/plain"); }) != 0);
        QCOMPARE(m_fake.calls.constLast().actions, QStringList());
        m_fake.capabilities = {QStringLiteral("actions"), QStringLiteral("body")};
    }

    // Where no tray shows the status popover, a new download is offered by a notification.
    void aDownloadIsOfferedWithItsNameAndAnExtractButton_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("body");
        // Holds each kind of character that markup would read: angle brackets, quotes and an
        // ampersand. The first row expects them escaped because the service lists body-markup; the
        // second expects the name untouched, since escapes would be shown literally.
        const QString name = QStringLiteral("<img src=\"x\"> & a.zip");
        QTest::newRow("a service that reads markup")
            << QStringList{"actions", "body", "body-markup"}
            << QStringLiteral("&lt;img src=&quot;x&quot;&gt; &amp; a.zip");
        QTest::newRow("a service that shows the body as it is")
            << QStringList{"actions", "body"} << name;
    }

    void aDownloadIsOfferedWithItsNameAndAnExtractButton()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(QString, body);
        m_fake.capabilities = capabilities;
        // The offer stands in for the tray's popover: the task setting does not silence it.
        VQUtil::set(false, QStringLiteral("SendNotification"));
        // The body is to show just the part after the last slash, so the name in the data rows is
        // this path without its folder.
        const QString path = QStringLiteral("/home/u/Downloads/<img src=\"x\"> & a.zip");
        // The callbacks write to these locals by reference, so the signals that could run them
        // have to be dealt with before the function ends.
        int extracted = 0;
        int undelivered = 0;
        bool offered = false;
        // The offer goes through posted() to learn its id, while its return value is kept aside in
        // offered.
        const uint id = posted([&] {
            offered = m_manager->offerAutoExtract(
                path, [&] { ++extracted; }, [&] { ++undelivered; });
        });
        QVERIFY(offered);
        QVERIFY(id != 0);
        const FakeNotificationServer::Call& call = m_fake.calls.constLast();
        QCOMPARE(call.summary, localized("VQAutoExtractViewController.Popover.DetectedTitle"));
        QCOMPARE(call.body, body);
        QCOMPARE(call.actions,
                 (QStringList{QStringLiteral("AutoExtractIdentifier"),
                              localized("VQAutoExtractViewController.Input.Extract")}));

        // Only the service's own signal about this offer, naming its button, extracts; and
        // only once.
        emitFrom(m_other, "ActionInvoked", {id, QStringLiteral("AutoExtractIdentifier")});
        emitFrom(m_server, "ActionInvoked", {id + 1000, QStringLiteral("AutoExtractIdentifier")});
        emitFrom(m_server, "ActionInvoked", {id, QStringLiteral("default")});
        // This action belongs to the extraction result notifications, so it must not start an
        // extraction when it names an offer.
        emitFrom(m_server, "ActionInvoked", {id, QStringLiteral("ExtractIdentifier")});
        emitFrom(m_server, "ActionInvoked", {id, QStringLiteral("AutoExtractIdentifier")});
        QVERIFY(VQTest::waitUntil([&] { return extracted > 0; }, 5000));
        // The same good signal again: the offer was used up by the first, so the count has to stay
        // at one after settling.
        emitFrom(m_server, "ActionInvoked", {id, QStringLiteral("AutoExtractIdentifier")});
        settleManager();
        QCOMPARE(extracted, 1);
        QCOMPARE(undelivered, 0);
        QVERIFY(m_revealer.reveals.isEmpty());
        m_fake.capabilities = {QStringLiteral("actions"), QStringLiteral("body")};
    }

    // What the manager cannot show, the status item's controller offers in a window: at
    // once when the manager knows, else through undelivered.
    void anOfferNoServiceCanShowIsHandedBack_data()
    {
        // The second column says whether the first failure teaches the manager something about the
        // service. If so, the next offer is declined at once by returning false. A refusal
        // concerns just that one request, so the next offer is accepted, sent, and handed back in
        // its turn.
        QTest::addColumn<QString>("service");
        QTest::addColumn<bool>("knownAfterwards");
        QTest::newRow("no buttons") << "no buttons" << true;
        QTest::newRow("no service") << "none" << true;
        QTest::newRow("the service refuses it") << "refuses" << false;
    }

    void anOfferNoServiceCanShowIsHandedBack()
    {
        QFETCH(QString, service);
        QFETCH(bool, knownAfterwards);
        if (service == "no buttons")
            m_fake.capabilities = {QStringLiteral("body")};
        else if (service == "none")
            QVERIFY(m_fake.withdraw());
        // Assigned in each row, so it is true for the refusing service and false for the other
        // two.
        m_fake.refuseNotifications = service == "refuses";
        const qsizetype before = m_fake.calls.size();
        int extracted = 0;
        int undelivered = 0;

        // Nothing is known of the service yet: the offer is on its way.
        QVERIFY(m_manager->offerAutoExtract(
            "/d/one.zip", [&] { ++extracted; }, [&] { ++undelivered; }));
        // The return value was already true, so the callback is the way this offer comes back.
        QVERIFY(VQTest::waitUntil([&] { return undelivered == 1; }, 15000));
        QCOMPARE(m_manager->offerAutoExtract(
                     "/d/two.zip", [&] { ++extracted; }, [&] { ++undelivered; }),
                 !knownAfterwards);
        settleManager();
        // When the manager knows, the second offer returned false and its callback must stay
        // silent, which leaves the count at 1. When it does not, the second offer fails like the
        // first and makes it 2. No offer may be both declined and handed back through the
        // callback.
        QCOMPARE(undelivered, knownAfterwards ? 1 : 2);
        QCOMPARE(extracted, 0);
        if (service != "refuses")
            QCOMPARE(m_fake.calls.size(), before);

        m_fake.refuseNotifications = false;
        m_fake.capabilities = {QStringLiteral("actions"), QStringLiteral("body")};
        if (service == "none") {
            // A service that comes back is asked again.
            QVERIFY(m_fake.comeBack());
            // The manager notices the returned service in its own time, so the offer is repeated
            // until it is accepted. The declined attempts send nothing, which is why exactly one
            // call is expected below.
            QVERIFY(VQTest::waitUntil(
                [&] {
                    return m_manager->offerAutoExtract(
                        "/d/three.zip", [] {}, [] {});
                },
                5000));
            QVERIFY(VQTest::waitUntil([&] { return m_fake.calls.size() == before + 1; }, 10000));
            QCOMPARE(m_fake.calls.constLast().body, QStringLiteral("three.zip"));
        }
    }

    // One manager lives through both halves, so it must not give up on notifications after finding
    // no service.
    void withoutAServiceAPostGoesNowhereAndTheNextServiceIsHeard()
    {
        QVERIFY(m_fake.withdraw());
        const qsizetype before = m_fake.calls.size();
        m_manager->showExtractSuccessNotification("/x/nobody");
        settleManager();
        QCOMPARE(m_fake.calls.size(), before);
        QVERIFY(m_fake.comeBack());
        QVERIFY(posted([&] { m_manager->showArchiveSuccessNotification("/x/again"); }) != 0);
        // One call and not two: the post made while nobody was there is lost, not kept for the
        // next service. The title below confirms which of the two arrived.
        QCOMPARE(m_fake.calls.size(), before + 1);
        QCOMPARE(m_fake.calls.constLast().summary,
                 localized("VQNotificationContent.showArchiveSuccessNotification.title"));
    }
};

VQ_QTEST_MAIN(NotificationsTest)
#include "NotificationsTest.moc"
