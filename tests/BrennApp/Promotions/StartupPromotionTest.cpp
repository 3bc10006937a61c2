// The start-up promotion: the document chosen by the first language, the document's
// reading rules, and the whole check against an HTTPS server on 127.0.0.1 (each failing
// check leaves the history alone, a promotion shows once per id, unsafe addresses and
// oversize answers are refused, and without an address nothing is asked).
#include "PromotionsTestSupport.h"

#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Promotions/StartUpPromotion/PromotionContent.h"
#include "BrennApp/Promotions/StartUpPromotion/StartUpPromotionWindowController.h"
#include "BrennApp/Promotions/StartUpPromotion/StartupPromotionManager.h"

#include "../Shell/Service/ServiceTestSupport.h"
#include "support/VQTestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>

using namespace StartUpPromotion;
using namespace VQPromotionsTest;
using Outcome = StartupPromotionManager::Outcome;

namespace {

// The document that the default language of makeManager, en-US, leads to; tests that put their
// answer here rely on that.
const QByteArray kEnglishPath = "/promotion/promotion-en.json";

// One flat colour keeps the file small even for large sides, so a test can exceed the size in
// pixels without a large download.
QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0, 121, 252));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Starts from a JSON answer and replaces its headers, so the same helper can serve icons as
// image/png.
VQTestResponse answer(const QByteArray& body, const QByteArray& type = "application/json")
{
    VQTestResponse response = VQTestResponse::json(body);
    response.headers = {{"Content-Type", type}};
    return response;
}

// Writes under the manager's own key; an invalid QVariant clears the history.
void setHistory(const QVariant& history)
{
    VQUtil::set(history, QString::fromLatin1(StartupPromotionManager::historyPromotionKey));
}

} // namespace

// Each test sets what the local server answers, runs check() and compares the outcome, the window
// and the stored history. The history lives in the settings, so it survives a change of manager,
// which is how a later launch is imitated.
class StartupPromotionTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<VQServiceTest::Fixture> m_fixture;
    // Uses the fixture's network manager through a plain pointer, so it must be destroyed before
    // the fixture.
    std::unique_ptr<StartupPromotionManager> m_manager;
    std::unique_ptr<VQServiceTest::UrlCatcher> m_catcher;

    // Works only after init has started the server. Qt Test runs the _data functions before init,
    // so tables can't call this and carry unfinished addresses instead.
    QString base() const { return m_fixture->server.baseUrl().toString(); }

    // A document with every field, changed by the given keys (a null value removes one).
    QByteArray document(const QJsonObject& changes = {}) const
    {
        // The title holds markup on purpose: shownOnceThenNeverAgain checks that it is displayed
        // as plain text.
        QJsonObject object{
            {"enable", true},
            {"promotion_id", "spring"},
            {"title", "<b>Brenn Vault</b>"},
            {"description", "Keep your files safe."},
            {"icon", base() + "/icon.png"},
            {"btn_text", "Download"},
            {"bundle_url", "https://store.example/vault"},
            {"bundle_id_list", QJsonArray{"org.brennapp.Vault", "org.brennapp.VaultPro"}},
        };
        // {"icon", null} takes the icon out, while {"enable", false} replaces the value, because
        // false isn't null. An empty set of changes leaves the full document.
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            if (it.value().isNull())
                object.remove(it.key());
            else
                object.insert(it.key(), it.value());
        }
        return QJsonDocument(object).toJson();
    }

    // Replaces the manager made by init. The new one starts without a window or a running check,
    // but reads the same stored history.
    void makeManager(const QString& remoteUrl, const QStringList& languages = {"en-US"},
                     int timeoutMs = VQServiceTest::kLongTimeoutMs)
    {
        StartupPromotionManager::Configuration configuration;
        // Lent, not given: the fixture keeps ownership.
        configuration.manager = &m_fixture->manager;
        configuration.remoteUrl = remoteUrl;
        // Client settings that go with the test server, which is reached over HTTPS.
        configuration.tls = VQTestServiceServer::clientTls();
        configuration.preferredLanguages = languages;
        configuration.timeoutMs = timeoutMs;
        m_manager = std::make_unique<StartupPromotionManager>(configuration);
    }

    // Turns the signal into a return value. If no end arrives in time the result is busy, an
    // outcome that no test here expects, so the caller's comparison fails.
    Outcome check()
    {
        std::optional<Outcome> ended;
        // Connected before the check starts, so an outcome reported at once, without any network
        // traffic, isn't missed.
        connect(m_manager.get(), &StartupPromotionManager::checkEnded, this,
                [&ended](Outcome outcome) { ended = outcome; });
        m_manager->checkPromotion();
        if (!VQTest::waitUntil([&ended] { return ended.has_value(); }))
            return Outcome::busy;
        // The lambda refers to a local variable. Without this, a second check on the same manager,
        // as in shownOnceThenNeverAgain, would write to a variable that is gone.
        m_manager->disconnect(this);
        return *ended;
    }

    bool windowShown() const { return m_manager->startUpPromotionWC()->isVisible(); }

private slots:
    // The order counts: base() needs the started server, and the manager needs both the fixture
    // and the address.
    void init()
    {
        m_fixture = std::make_unique<VQServiceTest::Fixture>();
        QString error;
        QVERIFY2(m_fixture->start(&error), qPrintable(error));
        m_fixture->server.respondTo("/icon.png", answer(png(64, 64), "image/png"));
        makeManager(base() + QStringLiteral("/promotion/"));
        m_catcher = std::make_unique<VQServiceTest::UrlCatcher>(caughtSchemes());
        setHistory(QVariant());
        // anInstalledApplicationIsNotPromoted leaves this entry behind; with it in place, later
        // checks would end as installed.
        removeDesktopEntry(QStringLiteral("org.brennapp.VaultPro"));
    }

    // The manager goes first, since it points to the network manager inside the fixture.
    void cleanup()
    {
        m_manager.reset();
        m_fixture.reset();
        m_catcher.reset();
    }

    void documentOfTheFirstLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("document");
        const QString hans = QStringLiteral("promotion-zh-Hans.json");
        const QString hant = QStringLiteral("promotion-zh-Hant.json");
        const QString en = QStringLiteral("promotion-en.json");
        QTest::newRow("zh-Hant-TW") << "zh-Hant-TW" << hant;
        QTest::newRow("zh-Hans") << "zh-Hans" << hans;
        QTest::newRow("zh-Hans-CN") << "zh-Hans-CN" << hans;
        QTest::newRow("en-US") << "en-US" << en;
        // Languages other than Chinese, and an empty one, fall back to the English document.
        QTest::newRow("ja") << "ja" << en;
        // Without a script in the tag the region decides: CN and SG lead to the simplified
        // document, TW and HK to the traditional one. A bare "zh" counts as simplified.
        QTest::newRow("zh-CN") << "zh-CN" << hans;
        QTest::newRow("zh-TW") << "zh-TW" << hant;
        QTest::newRow("zh-HK") << "zh-HK" << hant;
        QTest::newRow("zh-SG") << "zh-SG" << hans;
        QTest::newRow("zh") << "zh" << hans;
        QTest::newRow("empty") << "" << en;
        // What the system's languages become for the usual Linux locales.
        for (const auto& [locale, expected] : {std::pair{"zh_CN", hans}, std::pair{"zh_TW", hant},
                                               std::pair{"zh_HK", hant}, std::pair{"en_GB", en}}) {
            // Computed at run time, because the spelling of the first language comes from Qt. The
            // row's name includes it, so a failure shows what was really tested.
            const QString first = QLocale(QString::fromLatin1(locale)).uiLanguages().value(0);
            QTest::newRow(qPrintable(QStringLiteral("Qt's %1 (%2)").arg(locale, first)))
                << first << expected;
        }
    }

    void documentOfTheFirstLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, document);
        QCOMPARE(StartupPromotionManager::documentNameForLanguage(language), document);
    }

    void theRequestNamesTheDocument()
    {
        // Chinese comes first and English second: the request must follow the first entry,
        // although an English document would be possible too.
        makeManager(base() + QStringLiteral("/promotion/"),
                    {QStringLiteral("zh-TW"), QStringLiteral("en")});
        // The outcome doesn't matter, as no document is set up on the server; the request line is
        // recorded all the same.
        check();
        QCOMPARE(m_fixture->server.requestLines().value(0),
                 QByteArray("GET /promotion/promotion-zh-Hant.json HTTP/1.1"));
    }

    // Decoding judges the form alone: missing keys are fine, but one value of the wrong type makes
    // the whole document unreadable. Whether enough keys are present is decided later, by the
    // check.
    void decoding_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("promotionId");

        QTest::newRow("every key")
            << QByteArray(R"({"enable":true,"promotion_id":"a","title":"t","description":"d",)"
                          R"("icon":"https://x/i.png","btn_text":"b","bundle_url":"https://x/",)"
                          R"("bundle_id_list":["org.x.A"]})")
            << true << "a";
        // Readable, though useless as a promotion; the check reports such gaps as incomplete or
        // noId.
        QTest::newRow("empty object") << QByteArray("{}") << true << QString();
        QTest::newRow("nulls are missing keys")
            << QByteArray(R"({"promotion_id":"a","title":null,"bundle_id_list":null})") << true
            << "a";
        QTest::newRow("other keys ignored")
            << QByteArray(R"({"promotion_id":"a","extra":{"x":[1,2]}})") << true << "a";
        QTest::newRow("empty id list")
            << QByteArray(R"({"bundle_id_list":[]})") << true << QString();
        QTest::newRow("enable as a text")
            << QByteArray(R"({"enable":"true"})") << false << QString();
        QTest::newRow("enable as a number") << QByteArray(R"({"enable":1})") << false << QString();
        QTest::newRow("title as a number") << QByteArray(R"({"title":5})") << false << QString();
        QTest::newRow("id list with a number")
            << QByteArray(R"({"bundle_id_list":["org.x.A",2]})") << false << QString();
        QTest::newRow("id list as a text")
            << QByteArray(R"({"bundle_id_list":"org.x.A"})") << false << QString();
        // An id is matched with the name of a desktop entry, so one containing path parts could
        // point outside the applications folder. One bad id refuses the whole document.
        QTest::newRow("id climbing out")
            << QByteArray(R"({"bundle_id_list":["../../../bin/sh"]})") << false << QString();
        QTest::newRow("id with a slash")
            << QByteArray(R"({"bundle_id_list":["a/b"]})") << false << QString();
        QTest::newRow("empty id") << QByteArray(R"({"bundle_id_list":[""]})") << false << QString();
        // Builds org.x.A0 to org.x.A64, with a comma before each but the first. Each id is valid
        // in itself, so just their number can be the reason for refusal.
        QByteArray many = "{\"bundle_id_list\":[";
        for (int i = 0; i < 65; ++i)
            many += (i ? ",\"org.x.A" : "\"org.x.A") + QByteArray::number(i) + "\"";
        QTest::newRow("65 ids") << many + "]}" << false << QString();
        QTest::newRow("top-level array") << QByteArray("[{}]") << false << QString();
        QTest::newRow("not JSON") << QByteArray("<html>502</html>") << false << QString();
        QTest::newRow("cut short") << QByteArray(R"({"promotion_id":"a")") << false << QString();
    }

    void decoding()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, readable);
        QFETCH(QString, promotionId);
        const std::optional<PromotionContent> content = PromotionContent::decode(document);
        QCOMPARE(content.has_value(), readable);
        // A missing id and an empty one look alike here, since both give an empty string.
        if (content)
            QCOMPARE(content->promotion_id.value_or(QString()), promotionId);
    }

    void checksEndWithoutShowing_data()
    {
        QTest::addColumn<QJsonObject>("changes");
        QTest::addColumn<int>("outcome");
        // The change is laid over a complete document, so each row differs from a promotion that
        // would be shown in one key.
        QTest::newRow("disabled") << QJsonObject{{"enable", false}} << int(Outcome::disabled);
        // A missing icon is noticed in the document itself and ends as incomplete; an icon that is
        // named but can't be used ends as noIcon in the rows below.
        QTest::newRow("no icon") << QJsonObject{{"icon", QJsonValue::Null}}
                                 << int(Outcome::incomplete);
        QTest::newRow("no enable")
            << QJsonObject{{"enable", QJsonValue::Null}} << int(Outcome::incomplete);
        // A missing id has its own outcome: without one, the promotion couldn't be remembered as
        // shown.
        QTest::newRow("no id") << QJsonObject{{"promotion_id", QJsonValue::Null}}
                               << int(Outcome::noId);
        QTest::newRow("enable as a text")
            << QJsonObject{{"enable", "yes"}} << int(Outcome::unreadable);
        QTest::newRow("icon from a file")
            << QJsonObject{{"icon", "file:///usr/share/icons/hicolor/48x48/apps/x.png"}}
            << int(Outcome::noIcon);
        QTest::newRow("icon as data")
            << QJsonObject{{"icon", "data:image/png;base64,iVBORw0KGgo="}} << int(Outcome::noIcon);
        QTest::newRow("icon missing on the server")
            << QJsonObject{{"icon", "/nothing.png"}} << int(Outcome::noIcon);
    }

    void checksEndWithoutShowing()
    {
        QFETCH(QJsonObject, changes);
        QFETCH(int, outcome);
        // Relative addresses in the table stand for paths of this server.
        if (changes.value("icon").toString().startsWith(QLatin1Char('/')))
            changes.insert("icon", base() + changes.value("icon").toString());
        m_fixture->server.respondTo("/nothing.png", VQTestResponse::json("", 404));
        m_fixture->server.respondTo(kEnglishPath, answer(document(changes)));
        // One older entry is stored first, so a history that was cleared, replaced or extended
        // would each be noticed.
        setHistory(QStringList{QStringLiteral("older")});
        QCOMPARE(int(check()), outcome);
        QVERIFY(!windowShown());
        QCOMPARE(StartupPromotionManager::history(), QStringList{"older"});
    }

    // Three kinds of refusal: content that isn't an image, too many pixels, and too many bytes.
    void badIconsAreRefused_data()
    {
        QTest::addColumn<VQTestResponse>("icon");
        QTest::newRow("not an image") << answer("this is no picture", "image/png");
        // A valid picture of one colour, which compresses far below the 3 MiB of the next rows, so
        // its dimensions are what gets it refused.
        QTest::newRow("2000 x 2000") << answer(png(2000, 2000), "image/png");
        VQTestResponse huge;
        huge.mode = VQTestResponse::Endless;
        // 3 * 1024 * 1024 = 3145728 bytes. With the length announced, the answer can be refused
        // before the body is read.
        huge.endlessBytes = 3 * 1024 * 1024;
        QTest::newRow("3 MiB") << huge;
        // Without an announced length, the limit has to be applied to the bytes as they arrive.
        // The row above keeps its own copy, so changing the variable doesn't affect it.
        huge.announceLength = false;
        QTest::newRow("3 MiB, length untold") << huge;
    }

    void badIconsAreRefused()
    {
        QFETCH(VQTestResponse, icon);
        m_fixture->server.respondTo("/icon.png", icon);
        m_fixture->server.respondTo(kEnglishPath, answer(document()));
        // The document itself is complete, so the icon alone stops the promotion, and the id stays
        // out of the history: a later start may try again.
        QCOMPARE(check(), Outcome::noIcon);
        QVERIFY(!windowShown());
        QVERIFY(StartupPromotionManager::history().isEmpty());
    }

    void anInstalledApplicationIsNotPromoted()
    {
        // The document lists Vault and VaultPro, and just the second is installed: one match is
        // enough to hold the promotion back. The stub is never run.
        installDesktopEntry(QStringLiteral("org.brennapp.VaultPro"),
                            QDir::home().filePath(QStringLiteral("vault.record")));
        m_fixture->server.respondTo(kEnglishPath, answer(document()));
        QCOMPARE(check(), Outcome::installed);
        QVERIFY(StartupPromotionManager::history().isEmpty());
        // The check stops before the icon is fetched.
        QCOMPARE(m_fixture->server.requestLines().size(), 1);
    }

    void shownOnceThenNeverAgain()
    {
        m_fixture->server.respondTo(kEnglishPath, answer(document()));
        QCOMPARE(check(), Outcome::shown);
        StartUpPromotionWindowController* window = m_manager->startUpPromotionWC();
        QVERIFY(window->isVisible());
        QCOMPARE(window->promotionTitle()->text(), QStringLiteral("<b>Brenn Vault</b>"));
        // With plain text the tags in the title appear as letters; a label left to guess would
        // render them as bold.
        QCOMPARE(window->promotionTitle()->textFormat(), Qt::PlainText);
        QCOMPARE(window->promotionDesc()->text(), QStringLiteral("Keep your files safe."));
        QCOMPARE(window->downloadBtn()->text(), QStringLiteral("Download"));
        QVERIFY(!window->iconImage()->pixmap().isNull());
        // The id is stored as soon as the window is shown, before any click, so ignoring the
        // promotion also counts as having seen it.
        QCOMPARE(StartupPromotionManager::history(), QStringList{"spring"});
        savePicture(window, QStringLiteral("startup-promotion"));

        QTest::mouseClick(window->downloadBtn(), Qt::LeftButton);
        QCOMPARE(m_catcher->opened, QList<QUrl>{QUrl("https://store.example/vault")});
        // Opening the store page leaves the window open; closing it is up to the user.
        QVERIFY(window->isVisible());

        // A later launch: the same promotion is not shown again; a new one is.
        window->hide();
        // The old manager is destroyed here, so "window" must not be used from now on. What the
        // new one knows of "spring" comes from the stored history.
        makeManager(base() + QStringLiteral("/promotion/"));
        QCOMPARE(check(), Outcome::alreadyShown);
        QVERIFY(!windowShown());
        m_fixture->server.respondTo(kEnglishPath, answer(document({{"promotion_id", "summer"}})));
        // The same manager checks a second time, so an ended check must leave it ready for another
        // one.
        QCOMPARE(check(), Outcome::shown);
        // New ids are added at the end and the old ones kept; otherwise "spring" could come back
        // after "summer".
        QCOMPARE(StartupPromotionManager::history(), (QStringList{"spring", "summer"}));
    }

    // The title isn't required, unlike the icon and "enable", whose absence ends the check as
    // incomplete. A refused link costs the button its effect, not the promotion its window.
    void missingTextsAndAnUnsafeLinkStillShow()
    {
        m_fixture->server.respondTo(
            kEnglishPath,
            answer(document({{"title", QJsonValue::Null},
                             {"bundle_url", "javascript:alert(document.cookie)"}})));
        QCOMPARE(check(), Outcome::shown);
        StartUpPromotionWindowController* window = m_manager->startUpPromotionWC();
        QCOMPARE(window->promotionTitle()->text(), QString());
        QTest::mouseClick(window->downloadBtn(), Qt::LeftButton);
        // The catcher also listens for javascript addresses, so an attempt to open this one would
        // be recorded.
        QVERIFY(m_catcher->opened.isEmpty());
    }

    void badDocumentsAreRefused_data()
    {
        QTest::addColumn<VQTestResponse>("reply");
        // The long limit is for answers that must be refused for another reason; just the silent
        // server gets the short one, because there the timeout itself ends the check.
        QTest::addColumn<int>("timeoutMs");
        QTest::newRow("404") << VQTestResponse::json("{}", 404) << VQServiceTest::kLongTimeoutMs;
        VQTestResponse large;
        large.mode = VQTestResponse::Endless;
        // 65 * 1024 = 66560 bytes, a far smaller size than the icons' 3 MiB, yet already refused
        // for a document.
        large.endlessBytes = 65 * 1024;
        QTest::newRow("65 KiB") << large << VQServiceTest::kLongTimeoutMs;
        // The same answer is reused without its length and with 10 MiB, so the reader has to stop
        // by counting what has arrived.
        large.announceLength = false;
        large.endlessBytes = 10 * 1024 * 1024;
        QTest::newRow("endless, length untold") << large << VQServiceTest::kLongTimeoutMs;
        VQTestResponse silent;
        silent.mode = VQTestResponse::Silent;
        QTest::newRow("stalls") << silent << VQServiceTest::kShortTimeoutMs;
        // The 4096 spaces make the body long enough to be broken off on the way. The expected
        // outcome is unreachable, not unreadable: a failed transfer is reported as such and not as
        // a badly written document.
        VQTestResponse cut = answer(QByteArray(R"({"enable":true,"promotion_id":"cut",)") +
                                    QByteArray(4096, ' ') + "}");
        cut.mode = VQTestResponse::CutOff;
        QTest::newRow("cut off") << cut << VQServiceTest::kLongTimeoutMs;
    }

    void badDocumentsAreRefused()
    {
        QFETCH(VQTestResponse, reply);
        QFETCH(int, timeoutMs);
        // Made anew for the row's timeout, with the language that leads to kEnglishPath, where the
        // reply is placed.
        makeManager(base() + QStringLiteral("/promotion/"), {QStringLiteral("en-US")}, timeoutMs);
        m_fixture->server.respondTo(kEnglishPath, reply);
        QCOMPARE(check(), Outcome::unreachable);
        QVERIFY(!windowShown());
        QVERIFY(StartupPromotionManager::history().isEmpty());
    }

    void noNetwork()
    {
        // Nothing listens on port 1: the connection is refused at once.
        makeManager(QStringLiteral("https://127.0.0.1:1/promotion/"));
        QCOMPARE(check(), Outcome::unreachable);
        QVERIFY(StartupPromotionManager::history().isEmpty());
    }

    void noServiceNoRequest_data()
    {
        QTest::addColumn<QString>("remoteUrl");
        QTest::newRow("no address") << QString();
        // %1 stands for the port, which isn't known yet when the table is built. Aiming at the
        // running server matters: a request sent in spite of the scheme would be noticed there.
        QTest::newRow("plain http") << QStringLiteral("http://127.0.0.1:%1/promotion/");
        QTest::newRow("a file") << QStringLiteral("file:///tmp/promotion/");
    }

    void noServiceNoRequest()
    {
        QFETCH(QString, remoteUrl);
        // Just the plain http row has the placeholder; the other two are used as they are.
        if (remoteUrl.contains(QLatin1String("%1")))
            remoteUrl = remoteUrl.arg(m_fixture->server.serverPort());
        makeManager(remoteUrl);
        QCOMPARE(check(), Outcome::noService);
        // Connections are counted, not requests, so the address has to be turned down before the
        // server is contacted at all.
        QCOMPARE(m_fixture->server.connections(), 0);
    }

    void theBuildHasNoService()
    {
        // The default build names no service, so the shared manager never asks anyone.
        QVERIFY(StartupPromotionManager::Configuration::fromBuild().remoteUrl.isEmpty() ==
                VQPromotionLinks::fromBuild().serviceBase.isEmpty());
    }
};

VQ_QTEST_MAIN(StartupPromotionTest)
#include "StartupPromotionTest.moc"
