// The update check: what each answer of the service means, the start-up prompt with its
// two choices, the menu's answer, and a build or a service that must ask nothing.
#include "ServiceTestSupport.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQStringTables.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Shell/Service/UpdateChecker.h"
#include "Shared/VQUserDefaults.h"

#include "support/VQTestSupport.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest/QTest>

using namespace VQServiceTest;

namespace {

const QUrl kDownloadPage(QStringLiteral("https://download.example/brennapp/linux/"));
const QString kAppId = QStringLiteral("org.brennapp.test");

// The key is lastest_version, spelled as the checker reads it. The version goes in without
// escaping, so it must not contain quotes or backslashes.
QByteArray versionAnswer(const QByteArray& version)
{
    return "{\"code\":0,\"data\":{\"lastest_version\":\"" + version + "\"}}";
}

// Null once the box is deleted, which the tests use to see that an alert is gone. A box that was
// merely hidden would still be found.
QMessageBox* alertOn(QWidget* window, const char* name)
{
    return window->findChild<QMessageBox*>(QString::fromLatin1(name));
}

// Compares the whole title, so callers pass the exact, already translated text. Null when no
// button has it.
QPushButton* buttonTitled(QMessageBox* box, const QString& title)
{
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == title)
            return qobject_cast<QPushButton*>(button);
    }
    return nullptr;
}

// Empty when no version is ignored, because a missing setting converts to an empty text.
QString ignoredVersion()
{
    return VQUtil::standardDefaults()
        .value(QString::fromLatin1(UpdateChecker::ignoreVersionKey))
        .toString();
}

} // namespace

class UpdateCheckerTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Fixture> m_fixture;
    std::unique_ptr<UpdateChecker> m_checker;
    std::unique_ptr<QWidget> m_window;

    // Meant to be called once per test, after cleanup() has emptied the members. The last
    // constructor argument switches checking on; the test of a build without checks passes false
    // there.
    void startServer(const VQTestResponse& response, int timeoutMs = kLongTimeoutMs,
                     const QString& version = QStringLiteral("1.0.0"))
    {
        m_fixture = std::make_unique<Fixture>();
        QString error;
        QVERIFY2(m_fixture->start(&error, false, timeoutMs), qPrintable(error));
        m_fixture->server.respond(response);
        m_checker = std::make_unique<UpdateChecker>(*m_fixture->client, kAppId, version,
                                                    kDownloadPage, true);
    }

    // Turns the callback into a return value by running the event loop until it has been called.
    // If it never is, the made-up text below matches no row, so the comparison fails and its
    // message tells why.
    UpdateAnswer check()
    {
        std::optional<UpdateAnswer> answer;
        m_checker->checkForUpdate([&answer](const UpdateAnswer& a) { answer = a; });
        if (!VQTest::waitUntil([&answer] { return answer.has_value(); }))
            return {true, QStringLiteral("no answer came")};
        return *answer;
    }

    // Made on first use and kept for the rest of the test, so alertOn() searches the same parent
    // that the checker was given.
    QWidget* window()
    {
        if (!m_window) {
            m_window = std::make_unique<QWidget>();
            m_window->resize(600, 400);
            m_window->show();
        }
        return m_window.get();
    }

private slots:
    // Qt Test runs this after each row of data, not just after each function. The checker was
    // built on the fixture's client, so it goes before the fixture. The ignored version lives in
    // the settings and outlasts these objects, so it has to be removed separately.
    void cleanup()
    {
        m_window.reset();
        m_checker.reset();
        m_fixture.reset();
        VQUtil::set(QVariant(), QString::fromLatin1(UpdateChecker::ignoreVersionKey));
    }

    void answersOfTheService_data()
    {
        QTest::addColumn<VQTestResponse>("response");
        QTest::addColumn<bool>("newVersion");
        QTest::addColumn<QString>("text"); // empty: no text
        QTest::addColumn<QString>("line"); // the debug line's start; empty: none printed

        const QString networkError = UpdateChecker::systemText(UpdateChecker::networkErrorKey);
        // As an expected line this ends in ": ", which tells the test that some reason must
        // follow. The longer text with "empty data" already names its reason.
        const QString failed = QStringLiteral("Failed to check update: ");
        const QString emptyData = failed + QStringLiteral("empty data");
        auto json = [](const QByteArray& body) { return VQTestResponse::json(body); };
        QTest::newRow("code 0 with a version") << json(versionAnswer("2.1.0")) << true << "2.1.0"
                                               << "";
        // Code 0 alone means that there is a new version. A version that is missing or unusable
        // costs only the text, as the rows below show for a number, for markup and for excessive
        // length.
        QTest::newRow("code 0 without data") << json("{\"code\":0}") << true << ""
                                             << "";
        QTest::newRow("code 0, version as a number")
            << json("{\"code\":0,\"data\":{\"lastest_version\":2}}") << true << ""
            << "";
        QTest::newRow("code 0, version with markup")
            << json(versionAnswer("<b>2.1</b>")) << true << ""
            << "";
        QTest::newRow("code 0, version of 60 characters")
            << json(versionAnswer(QByteArray(60, '9'))) << true << ""
            << "";
        // The fixed part has 19 characters and 13 more make 32, the longest version still taken
        // over. It also covers the letters, dots, hyphens and plus signs a version may contain.
        QTest::newRow("code 0, longest plain version")
            << json(versionAnswer("1.2.3-beta+build.7-" + QByteArray(13, 'x'))) << true
            << "1.2.3-beta+build.7-" + QString(13, QLatin1Char('x')) << "";
        QTest::newRow("code 1") << json("{\"code\":1}") << false
                                << UpdateChecker::systemText(UpdateChecker::alreadyLatestKey) << "";
        // The code has to be a JSON number. Read loosely, "0" would announce a new version and
        // true would count as 1, already the latest; both must end as a network error instead.
        QTest::newRow("code as a text")
            << json("{\"code\":\"0\"}") << false << networkError << emptyData;
        QTest::newRow("code as true")
            << json("{\"code\":true}") << false << networkError << emptyData;
        QTest::newRow("no code") << json("{}") << false << networkError << emptyData;
        // A bare value can be read but holds no code, so it is reported as empty data. The HTML
        // below can't be read at all and gets a reason of its own.
        QTest::newRow("fragment") << json("0") << false << networkError << emptyData;
        QTest::newRow("text fragment") << json("\"latest\"") << false << networkError << emptyData;
        QTest::newRow("HTML") << json("<html>Bad gateway</html>") << false << networkError
                              << failed;
        // Put between brackets, a way to make a parser accept bare values, this text becomes [0] ,
        // [1]: two arrays, not one value. It has to count as unreadable.
        QTest::newRow("two values") << json("0] , [1") << false << networkError << failed;
        // The body would announce 2.1.0, but the status decides.
        QTest::newRow("status 500 saying code 0")
            << VQTestResponse::json(versionAnswer("2.1.0"), 500) << false << networkError << failed;
        VQTestResponse silent;
        silent.mode = VQTestResponse::Silent;
        QTest::newRow("silent server") << silent << false << networkError << failed;
    }
    void answersOfTheService()
    {
        QFETCH(VQTestResponse, response);
        QFETCH(bool, newVersion);
        QFETCH(QString, text);
        QFETCH(QString, line);
        // The silent row waits out its limit, so it gets 400 ms. The others get a minute, so that
        // a slow machine can't turn an answer into a timeout.
        startServer(response,
                    response.mode == VQTestResponse::Silent ? kShortTimeoutMs : kLongTimeoutMs);

        // Opened after the server has started, so that just the output of the check is caught, and
        // finished before the comparisons, so that their failure messages reach the real output.
        StdoutCapture capture;
        const UpdateAnswer answer = check();
        const QString printed = capture.finish();
        QCOMPARE(answer.newVersionAvailable, newVersion);
        // No text and an empty text look the same here, which is why the column needs no third
        // state.
        QCOMPARE(answer.text.value_or(QString()), text);
        if (line.isEmpty()) {
            QCOMPARE(printed, QString());
        } else {
            // Exactly one line: the expected start, one newline, and that newline at the very end.
            QVERIFY2(printed.startsWith(line) && printed.endsWith(QLatin1Char('\n')) &&
                         printed.count(QLatin1Char('\n')) == 1,
                     qPrintable(printed));
            // The final newline takes one character, so a size above line.size() + 1 proves at
            // least one character of reason.
            if (line.endsWith(QLatin1String(": ")))
                QVERIFY2(printed.size() > line.size() + 1 &&
                             !printed.contains(QLatin1String("empty data")),
                         qPrintable(printed));
        }
    }

    void theRequestNamesTheApplicationAndItsVersion()
    {
        // The version holds characters that mean something in a query. Unencoded, & would start
        // another parameter and + could be read as a space; the expected line has %2B, %20, %26
        // and %3D in their place.
        startServer(VQTestResponse::json("{\"code\":1}"), kLongTimeoutMs,
                    QStringLiteral("1.0+beta 1&x=2"));
        check();
        QCOMPARE(m_fixture->server.requestLines(),
                 QList<QByteArray>{"GET /homepage/version?appid=org.brennapp.test"
                                   "&version=1.0%2Bbeta%201%26x%3D2 HTTP/1.1"});
    }

    // Escape is neither choice: the page stays closed, no version is remembered and no event is
    // sent, so the next start asks again.
    void theStartUpPromptOffersUpgradeAndIgnore_data()
    {
        QTest::addColumn<QString>("choice"); // a button's title, or "Escape"
        QTest::addColumn<bool>("opensPage");
        QTest::addColumn<QString>("ignored");
        QTest::addColumn<QString>("action"); // of "Upgrade_Action"; empty: no event

        const QString ignore = UpdateChecker::systemText(UpdateChecker::ignoreCurrentKey);
        QTest::newRow("OK") << "OK" << true << ""
                            << "upgrade";
        QTest::newRow("ignore") << ignore << false << "2.1.0"
                                << "ignore";
        QTest::newRow("Escape") << "Escape" << false << ""
                                << "";
    }
    void theStartUpPromptOffersUpgradeAndIgnore()
    {
        QFETCH(QString, choice);
        QFETCH(bool, opensPage);
        QFETCH(QString, ignored);
        QFETCH(QString, action);
        startServer(VQTestResponse::json(versionAnswer("2.1.0")));
        // Both objects hook themselves in for as long as they live. They must exist before the
        // check starts, or the event would be missed and a real browser could open.
        RecordingAnalytics analytics;
        UrlCatcher urls;

        m_checker->checkAtStartup(window());
        // The prompt appears once the service has answered, so it can't be expected right after
        // the call.
        QVERIFY(VQTest::waitUntil([this] { return alertOn(window(), "updatePrompt"); }));
        QMessageBox* box = alertOn(window(), "updatePrompt");
        QCOMPARE(box->text(),
                 QStringLiteral("2.1.0: ") +
                     UpdateChecker::systemText(UpdateChecker::newVersionKey));
        // The text contains a version that came from the service, so it must not be rendered as
        // markup.
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        QStringList shown;
        // buttons() also lists hidden buttons; what counts is what the user is offered, and in
        // which order.
        for (QAbstractButton* button : box->buttons()) {
            if (button->isVisible())
                shown.append(button->text());
        }
        QCOMPARE(shown,
                 (QStringList{QStringLiteral("OK"),
                              UpdateChecker::systemText(UpdateChecker::ignoreCurrentKey)}));

        if (choice == QLatin1String("Escape")) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else {
            QVERIFY(buttonTitled(box, choice));
            buttonTitled(box, choice)->click();
        }
        // Waits until the box is deleted, not just closed.
        QVERIFY(VQTest::waitUntil([this] { return !alertOn(window(), "updatePrompt"); }));
        QCOMPARE(urls.opened, opensPage ? QList<QUrl>{kDownloadPage} : QList<QUrl>());
        QCOMPARE(ignoredVersion(), ignored);
        if (action.isEmpty()) {
            QVERIFY(analytics.events.isEmpty());
        } else {
            QCOMPARE(analytics.events.size(), 1);
            QCOMPARE(analytics.events.first().first, QStringLiteral("Upgrade_Action"));
            QCOMPARE(analytics.events.first().second,
                     (QMap<QString, QString>{{QStringLiteral("action"), action}}));
        }
    }

    // These rows hand an answer straight to the prompt, which separates the decision to ask from
    // the request.
    void theStartUpStaysSilentUnlessANewVersionIsNamed_data()
    {
        QTest::addColumn<bool>("newVersion");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ignored");
        QTest::addColumn<bool>("asks");

        const QString latest = UpdateChecker::systemText(UpdateChecker::alreadyLatestKey);
        QTest::newRow("new version") << true << "2.1.0"
                                     << "" << true;
        QTest::newRow("the ignored version") << true << "2.1.0"
                                             << "2.1.0" << false;
        // Ignoring 2.1.0 silences that version alone; 2.2.0 has to ask again.
        QTest::newRow("newer than the ignored one") << true << "2.2.0"
                                                    << "2.1.0" << true;
        // Such an answer comes from code 0 with a version that was dropped. At start it stays
        // silent, while the menu still opens the download page for it.
        QTest::newRow("new version without a number") << true << ""
                                                      << "" << false;
        QTest::newRow("already the latest") << false << latest << "" << false;
        QTest::newRow("network error")
            << false << UpdateChecker::systemText(UpdateChecker::networkErrorKey) << "" << false;
    }
    void theStartUpStaysSilentUnlessANewVersionIsNamed()
    {
        QFETCH(bool, newVersion);
        QFETCH(QString, text);
        QFETCH(QString, ignored);
        QFETCH(bool, asks);
        // No request is made in this test; the server is there because the checker is built on a
        // client.
        startServer(VQTestResponse::json("{}"));
        if (!ignored.isEmpty())
            VQUtil::set(ignored, QString::fromLatin1(UpdateChecker::ignoreVersionKey));
        UpdateAnswer answer{newVersion, std::nullopt};
        // An empty column becomes an answer without a text, not one with an empty text.
        if (!text.isEmpty())
            answer.text = text;
        m_checker->promptForUpdate(answer, window());
        // The alert has to be open when promptForUpdate() returns, for there is no wait here. That
        // also makes the rows expecting silence meaningful.
        QCOMPARE(alertOn(window(), "updatePrompt") != nullptr, asks);
    }

    void theMenuAlwaysAnswers_data()
    {
        QTest::addColumn<VQTestResponse>("response");
        QTest::addColumn<QString>("ignored");
        QTest::addColumn<QString>("alert"); // empty: the download page opens instead

        QTest::newRow("new version") << VQTestResponse::json(versionAnswer("2.1.0")) << ""
                                     << "";
        // The counterpart of the silent start-up row: someone who asks through the menu gets the
        // page even for an ignored version.
        QTest::newRow("new version, ignored at start")
            << VQTestResponse::json(versionAnswer("2.1.0")) << "2.1.0"
            << "";
        QTest::newRow("new version with markup")
            << VQTestResponse::json(versionAnswer("<i>2</i>")) << ""
            << "";
        QTest::newRow("already the latest")
            << VQTestResponse::json("{\"code\":1}") << ""
            << UpdateChecker::systemText(UpdateChecker::alreadyLatestKey);
        QTest::newRow("HTML") << VQTestResponse::json("<html></html>") << ""
                              << UpdateChecker::systemText(UpdateChecker::networkErrorKey);
    }
    void theMenuAlwaysAnswers()
    {
        QFETCH(VQTestResponse, response);
        QFETCH(QString, ignored);
        QFETCH(QString, alert);
        startServer(response);
        if (!ignored.isEmpty())
            VQUtil::set(ignored, QString::fromLatin1(UpdateChecker::ignoreVersionKey));
        RecordingAnalytics analytics;
        UrlCatcher urls;

        m_checker->checkFromMenu(window());
        // Checked before any waiting, so the event has to be sent when the menu is used and not
        // when the answer arrives.
        QCOMPARE(analytics.events.size(), 1);
        QCOMPARE(analytics.events.first().first, QStringLiteral("Update_Action"));
        QCOMPARE(
            analytics.events.first().second,
            (QMap<QString, QString>{{QStringLiteral("action"), QStringLiteral("checkUpdate")}}));
        // Either outcome ends the wait, so a wrong one fails at once in the branches below and not
        // after a timeout.
        QVERIFY(VQTest::waitUntil(
            [&] { return alertOn(window(), "updateResult") || !urls.opened.isEmpty(); }));
        if (alert.isEmpty()) {
            QCOMPARE(urls.opened, QList<QUrl>{kDownloadPage});
            QVERIFY(!alertOn(window(), "updateResult"));
        } else {
            QVERIFY(urls.opened.isEmpty());
            QMessageBox* box = alertOn(window(), "updateResult");
            QCOMPARE(box->text(), alert);
            // A single button leaves no choice to make, and Return is enough to dismiss the box.
            QCOMPARE(box->buttons().size(), 1);
            QCOMPARE(box->buttons().first()->text(), QStringLiteral("OK"));
            QTest::keyClick(box, Qt::Key_Return);
            QVERIFY(VQTest::waitUntil([this] { return !alertOn(window(), "updateResult"); }));
        }
        QCOMPARE(ignoredVersion(), ignored); // neither read nor written by the menu

        // An answer without a message still says something.
        m_checker->showUpdateResult({false, std::nullopt}, window());
        // The box is expected as soon as the call returns. It is a child of the window and goes
        // with it in cleanup().
        QVERIFY(alertOn(window(), "updateResult"));
        QCOMPARE(alertOn(window(), "updateResult")->text(), QStringLiteral("error"));
    }

    void aBuildOrServiceWithoutChecksAsksNothing()
    {
        startServer(VQTestResponse::json(versionAnswer("2.1.0")));
        const std::unique_ptr<VQServiceClient> noService = m_fixture->clientFor(QUrl());
        // Each of the two checkers lacks one condition: this one has a working client but is
        // switched off, the next is switched on but its client has no address. Either lack alone
        // must be enough to prevent a request.
        UpdateChecker turnedOff(*m_fixture->client, kAppId, QStringLiteral("1.0"), kDownloadPage,
                                false);
        UpdateChecker unconfigured(*noService, kAppId, QStringLiteral("1.0"), kDownloadPage, true);
        // The control: with both conditions met, checking is on.
        QVERIFY(m_checker->isEnabled());
        const QString networkError = UpdateChecker::systemText(UpdateChecker::networkErrorKey);
        for (UpdateChecker* checker : {&turnedOff, &unconfigured}) {
            QVERIFY(!checker->isEnabled());
            std::optional<UpdateAnswer> answer;
            checker->checkForUpdate([&answer](const UpdateAnswer& a) { answer = a; });
            QVERIFY(VQTest::waitUntil([&answer] { return answer.has_value(); }));
            // The caller still gets an answer, the ordinary network error, so code waiting for the
            // callback is not left hanging.
            QCOMPARE(*answer, (UpdateAnswer{false, networkError}));
            checker->checkAtStartup(window());
        }
        // Lets the event loop run once more, so that a prompt queued by checkAtStartup() would be
        // open before its absence is checked.
        QTest::qWait(0);
        QVERIFY(!alertOn(window(), "updatePrompt"));
        QCOMPARE(m_fixture->server.connections(), 0);
    }

    void messagesFollowTheSystemLanguage()
    {
        // Read before the application's language changes, then a different one is chosen. With
        // equal languages the test could not tell which of the two a message follows.
        const QString system = VQUtil::preferredLanguage();
        const QString chosen =
            system == QLatin1String("zh-Hant") ? QStringLiteral("en") : QStringLiteral("zh-Hant");
        VQUtil::setLanguage(chosen);
        for (const char* key : {UpdateChecker::networkErrorKey, UpdateChecker::alreadyLatestKey,
                                UpdateChecker::newVersionKey, UpdateChecker::ignoreCurrentKey}) {
            // Each language needs its own text for each key, since any of them may be the
            // system's; the failure message names the gap.
            for (const QString& language : VQUtil::languageList())
                QVERIFY2(VQStringTables::text(language, QString::fromLatin1(key)),
                         qPrintable(language + QLatin1Char(' ') + QLatin1String(key)));
            QCOMPARE(UpdateChecker::systemText(key),
                     *VQStringTables::text(system, QString::fromLatin1(key)));
            // localized() follows the chosen language, so equal texts would mean that systemText()
            // does too. This relies on the two languages wording each of the four messages
            // differently.
            QVERIFY(UpdateChecker::systemText(key) != localized(key));
        }
        // cleanup() removes only the ignored version, so the language has to be taken back here.
        VQUtil::set(QVariant(), QString::fromLatin1(VQSettingsKeys::VQLanguage));
    }
};

VQ_QTEST_MAIN(UpdateCheckerTest)
#include "UpdateCheckerTest.moc"
