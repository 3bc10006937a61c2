// The remote configuration: the type rules of the document field by field, what the
// fetch posts, and every answer of a hostile or broken server that must post nothing.
#include "ServiceTestSupport.h"

#include "BrennApp/Common/VQNotificationCenter.h"
#include "BrennApp/MainPage/VQViewController.h"
#include "BrennApp/Shell/Service/ServerConfigHelper.h"

#include "support/VQTestSupport.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <string_view>
#include <type_traits>

// The main window listens under this name.
static_assert(std::string_view(ServerConfigHelper::serverConfigLoadedNotification) ==
              std::string_view(VQViewController::serverConfigLoadedNotification));

using namespace VQServiceTest;

namespace {

// Builds a JSON list of distinct texts: listOf(2, "x") gives ["x0","x1"], and a count of 0 gives
// []. The element goes in without escaping, so it must not contain quotes or backslashes.
QByteArray listOf(int count, const QByteArray& element)
{
    QByteArrayList elements;
    for (int i = 0; i < count; ++i)
        elements.append('"' + element + QByteArray::number(i) + '"');
    return '[' + elements.join(',') + ']';
}

// Names all 16 fields with values that fit their rules, plus one key that no field has. The
// expected map of its row leaves that key out, so the parser has to ignore it without refusing the
// document.
QByteArray everyField()
{
    return "{\"version\":\"2.1\",\"interval\":30,\"banner_ad_on_off\":true,"
           "\"enable_secure_extract\":false,\"enable_zip_force_recommand_player\":false,"
           "\"enable_zip_force_recommand_paste\":false,\"enable_iphone_zip_ad\":true,"
           "\"enable_zip_force_recommand_vault\":false,"
           "\"bundle_url\":\"https://store.example/app\",\"enable_zip_free_promote\":true,"
           "\"behavior_after_free_promote\":2,\"disable_autologin_reminder\":false,"
           "\"new_moreTool_tag\":5,"
           "\"web_ad_list\":[\"https://a.example/\",\"https://b.example/\"],"
           "\"moreToolsUrl\":\"https://tools.example/\",\"rating_interval\":7,\"unknown\":1}";
}

} // namespace

// The parse tests work on bytes alone. The others build a Fixture inside the test function, so
// request lines and connection counts start from zero for each row.
class ServerConfigHelperTest : public QObject
{
    Q_OBJECT

private slots:
    // An empty map in a row means that the document as a whole is accepted while the value in it
    // is dropped.
    void parseKeepsTheDefaultUnlessTheValueFits_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QVariantMap>("changed"); // fields that differ from the defaults

        const QByteArray page = "https://tools.example/page";
        // The prefix is 22 characters long, so 2048 - 22 + 1 = 2027 letters make an address of
        // 2049, one over the limit. The last row chops one letter off and must be accepted at
        // exactly 2048.
        const QString longAddress =
            QStringLiteral("https://tools.example/") + QString(2048 - 22 + 1, QLatin1Char('a'));
        QTest::newRow("empty object") << QByteArray("{}") << QVariantMap();
        QTest::newRow("every field")
            << everyField()
            << QVariantMap{{"version", QStringLiteral("2.1")},
                           {"interval", qint64(30)},
                           {"banner_ad_on_off", true},
                           {"enable_secure_extract", false},
                           {"enable_zip_force_recommand_player", false},
                           {"enable_zip_force_recommand_paste", false},
                           {"enable_iphone_zip_ad", true},
                           {"enable_zip_force_recommand_vault", false},
                           {"bundle_url", QStringLiteral("https://store.example/app")},
                           {"enable_zip_free_promote", true},
                           {"behavior_after_free_promote", qint64(2)},
                           {"disable_autologin_reminder", false},
                           {"new_moreTool_tag", qint64(5)},
                           {"web_ad_list", QStringList{"https://a.example/", "https://b.example/"}},
                           {"moreToolsUrl", QStringLiteral("https://tools.example/")},
                           {"rating_interval", qint64(7)}};
        // Texts are not converted: "30" is not 30, and "true" further down is not a switch.
        QTest::newRow("interval as a text") << QByteArray("{\"interval\":\"30\"}") << QVariantMap();
        // A switch takes true and false or the numbers 1 and 0. The 2 below is refused and not
        // read as "not zero".
        QTest::newRow("switch as 1")
            << QByteArray("{\"banner_ad_on_off\":1}") << QVariantMap{{"banner_ad_on_off", true}};
        QTest::newRow("switch as 0") << QByteArray("{\"enable_secure_extract\":0}")
                                     << QVariantMap{{"enable_secure_extract", false}};
        QTest::newRow("switch as 2") << QByteArray("{\"banner_ad_on_off\":2}") << QVariantMap();
        QTest::newRow("switch as a text")
            << QByteArray("{\"banner_ad_on_off\":\"true\"}") << QVariantMap();
        // A fraction is refused, not rounded, while 2.0 counts as the integer 2 because its value
        // is whole.
        QTest::newRow("rating as 2.5") << QByteArray("{\"rating_interval\":2.5}") << QVariantMap();
        QTest::newRow("rating as 2.0") << QByteArray("{\"rating_interval\":2.0}")
                                       << QVariantMap{{"rating_interval", qint64(2)}};
        QTest::newRow("version as null") << QByteArray("{\"version\":null}") << QVariantMap();
        QTest::newRow("duplicate keys: the last counts")
            << QByteArray("{\"interval\":30,\"interval\":40}")
            << QVariantMap{{"interval", qint64(40)}};
        // This is 2^53, up to which a double holds every integer exactly. The next row is 2^53 +
        // 1, which a double rounds down to this same number, so taking it would silently store a
        // value the server never sent.
        QTest::newRow("largest exact integer")
            << QByteArray("{\"behavior_after_free_promote\":9007199254740992}")
            << QVariantMap{{"behavior_after_free_promote", qint64(9007199254740992)}};
        QTest::newRow("integer beyond 2^53")
            << QByteArray("{\"behavior_after_free_promote\":9007199254740993}") << QVariantMap();
        // 1e300 is a whole number, so a test for a fraction alone would let it through. Converting
        // it to a 64-bit integer is undefined in C++, which is why the range has to be checked
        // first.
        QTest::newRow("integer far beyond 2^63")
            << QByteArray("{\"new_moreTool_tag\":1e300}") << QVariantMap();
        QTest::newRow("interval 0") << QByteArray("{\"interval\":0}") << QVariantMap();
        // A day has 86400 seconds, so this is one too many. Together with the 0 above it shows
        // that the interval is bounded at both ends.
        QTest::newRow("interval beyond a day")
            << QByteArray("{\"interval\":86401}") << QVariantMap();
        QTest::newRow("negative rating") << QByteArray("{\"rating_interval\":-3}") << QVariantMap();
        // One wrong element refuses the whole list. The good address beside it is not kept, and
        // the same holds for the http page below.
        QTest::newRow("list with a number")
            << QByteArray("{\"web_ad_list\":[\"https://a.example/\",3]}") << QVariantMap();
        // An empty list is a value of its own and replaces the default, unlike a missing or
        // refused one.
        QTest::newRow("empty list")
            << QByteArray("{\"web_ad_list\":[]}") << QVariantMap{{"web_ad_list", QStringList()}};
        QTest::newRow("list of 20")
            << QByteArray("{\"web_ad_list\":" + listOf(20, page) + '}')
            << QVariantMap{{"web_ad_list", [&page] {
                                // Mirrors what listOf() writes, page0 to page19, in the same
                                // order. With 21 elements the next row expects the default, not
                                // the first 20.
                                QStringList list;
                                for (int i = 0; i < 20; ++i)
                                    list.append(QString::fromLatin1(page + QByteArray::number(i)));
                                return list;
                            }()}};
        QTest::newRow("list of 21")
            << QByteArray("{\"web_ad_list\":" + listOf(21, page) + '}') << QVariantMap();
        QTest::newRow("list with an http page")
            << QByteArray("{\"web_ad_list\":[\"https://a.example/\",\"http://b.example/\"]}")
            << QVariantMap();
        QTest::newRow("file address")
            << QByteArray("{\"bundle_url\":\"file:///etc/passwd\"}") << QVariantMap();
        QTest::newRow("script address")
            << QByteArray("{\"moreToolsUrl\":\"javascript:alert(1)\"}") << QVariantMap();
        QTest::newRow("http address")
            << QByteArray("{\"bundle_url\":\"http://store.example/\"}") << QVariantMap();
        // The scheme is right but the host is empty, so a check of the scheme alone would accept
        // it.
        QTest::newRow("address without a host")
            << QByteArray("{\"bundle_url\":\"https:///x\"}") << QVariantMap();
        QTest::newRow("address of 2 KiB and one byte")
            << QByteArray("{\"moreToolsUrl\":\"" + longAddress.toLatin1() + "\"}") << QVariantMap();
        QTest::newRow("address of 2 KiB")
            << QByteArray("{\"moreToolsUrl\":\"" + longAddress.chopped(1).toLatin1() + "\"}")
            << QVariantMap{{"moreToolsUrl", longAddress.chopped(1)}};
    }
    void parseKeepsTheDefaultUnlessTheValueFits()
    {
        QFETCH(QByteArray, document);
        QFETCH(QVariantMap, changed);
        const VQServerData defaults;
        const std::optional<VQServerData> parsed = ServerConfigHelper::parse(document, defaults);
        // Even a document whose one value is refused must give a result; no value at all is kept
        // for documents that are not an object.
        QVERIFY(parsed);
        QVariantMap expected = defaults.toVariantMap();
        for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
            // A misspelt key in a row would otherwise be inserted as a new entry and show up as a
            // confusing difference between the maps.
            QVERIFY2(expected.contains(it.key()), qPrintable(it.key()));
            expected.insert(it.key(), it.value());
        }
        QCOMPARE(parsed->toVariantMap(), expected);

        // What an earlier document set stays where a later one is silent or wrong.
        VQServerData earlier = defaults;
        // The second argument of parse() is the base that the document is laid over. A parser that
        // started from the built-in defaults each time would pass the comparison above and fail
        // here, where 55 has to survive the text "x".
        earlier.interval = 55;
        QCOMPARE(ServerConfigHelper::parse("{\"interval\":\"x\"}", earlier)->interval, qint64(55));
    }

    void parseRefusesAnythingButAnObject_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("saysWhy"); // not JSON at all, so the error is printed

        // An array is well-formed JSON of the wrong kind, so it is refused without an error text.
        // The rows below expect one.
        QTest::newRow("top-level array") << QByteArray("[{\"interval\":30}]") << false;
        QTest::newRow("HTML error page")
            << QByteArray("<html><body><h1>502 Bad Gateway</h1></body></html>") << true;
        // Bare values count as unreadable here, so unlike the array they come with an error.
        QTest::newRow("fragment") << QByteArray("30") << true;
        QTest::newRow("text fragment") << QByteArray("\"{}\"") << true;
        QTest::newRow("1e400") << QByteArray("1e400") << true;
        // 1e400 is beyond the range of a double, which ends near 1.8e308. It spoils the whole
        // document, whereas the 1e300 of the earlier test is readable and costs just its own
        // field.
        QTest::newRow("1e400 inside") << QByteArray("{\"interval\":1e400}") << true;
        // Deep nesting must end in an error, not in a stack used up by recursion.
        QTest::newRow("100,000 nested [") << QByteArray(100000, '[') << true;
        QTest::newRow("nothing") << QByteArray() << true;
        QTest::newRow("object and more") << QByteArray("{} {}") << true;
        QTest::newRow("cut short") << QByteArray("{\"interval\":3") << true;
    }
    void parseRefusesAnythingButAnObject()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, saysWhy);
        QString error;
        QVERIFY(!ServerConfigHelper::parse(document, VQServerData(), &error));
        QCOMPARE(!error.isEmpty(), saysWhy);
    }

    void aFetchPostsEveryFieldTyped_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QVariantMap>("changed");
        QTest::newRow("empty object: every default") << QByteArray("{}") << QVariantMap();
        // One good field stands beside two refused ones: 9 has to arrive although its neighbours
        // fall back to their defaults.
        QTest::newRow("a file address and a wrong list keep theirs")
            << QByteArray("{\"rating_interval\":9,\"bundle_url\":\"file:///etc/passwd\","
                          "\"web_ad_list\":[\"x\"]}")
            << QVariantMap{{"rating_interval", qint64(9)}};
    }
    void aFetchPostsEveryFieldTyped()
    {
        QFETCH(QByteArray, document);
        QFETCH(QVariantMap, changed);
        Fixture fixture;
        QString error;
        QVERIFY2(fixture.start(&error), qPrintable(error));
        fixture.server.respond(VQTestResponse::json(document));
        ServerConfigHelper helper(*fixture.client);
        QList<QVariantMap> posts;
        QObject listener;
        // The observer and the spy are both in place before the fetch begins, so neither can miss
        // an early post or signal.
        VQNotificationCenter::defaultCenter().observe(
            QString::fromLatin1(ServerConfigHelper::serverConfigLoadedNotification), &listener,
            [&posts](const QVariantMap& userInfo) { posts.append(userInfo); });
        QSignalSpy ended(&helper, &ServerConfigHelper::fetchEnded);

        helper.fetchServerConfig();
        helper.fetchServerConfig(); // one document per run
        // This wait is shorter than the client's limit of 60 seconds, so a request that hangs
        // fails here and isn't mistaken for a timed-out fetch.
        QVERIFY(ended.wait(30000));
        QCOMPARE(ended.first().first().toBool(), true);
        // The comparison covers the number of requests as well as their text: a second fetch that
        // went out would add a line, and a query after the path would change it.
        QCOMPARE(fixture.server.requestLines(),
                 QList<QByteArray>{"GET /zip/native_config.json HTTP/1.1"});
        QCOMPARE(fixture.server.connections(), 1);

        QCOMPARE(posts.size(), 1);
        const QVariantMap& posted = posts.first();
        // The listener gets the complete set of fields, defaults included, not just those the
        // document named.
        QVariantMap expected = VQServerData().toVariantMap();
        for (auto it = changed.cbegin(); it != changed.cend(); ++it)
            expected.insert(it.key(), it.value());
        QCOMPARE(posted, expected);
        QCOMPARE(helper.serverInfo().toVariantMap(), expected);
        // Every field, each of the kind the main window reads it as.
        QStringList keys;
        const VQServerData defaults;
        // The lambda is instantiated for each field type. decay_t strips the const reference from
        // the parameter; without it none of the comparisons would match and every field would be
        // taken for a list.
        VQServerData::visitFields(
            defaults, [&](const char* key, const auto& field, const VQServerDataRule&) {
                using Field = std::decay_t<decltype(field)>;
                const int kind = std::is_same_v<Field, bool> ? QMetaType::Bool
                    : std::is_same_v<Field, qint64>          ? QMetaType::LongLong
                    : std::is_same_v<Field, QString>         ? QMetaType::QString
                                                             : QMetaType::QStringList;
                keys.append(QString::fromLatin1(key));
                // A failed comparison returns from the lambda alone, so the visit goes on and the
                // remaining fields are still checked.
                QCOMPARE(posted.value(QString::fromLatin1(key)).typeId(), kind);
            });
        // Raise this number when a field is added; it also shows that the visit reached the fields
        // at all.
        QCOMPARE(keys.size(), 16);
        // A QVariantMap keeps its keys sorted while the visit follows its own order. Once sorted,
        // equal lists mean that nothing is missing from the post and nothing was added to it.
        keys.sort();
        QCOMPARE(posted.keys(), keys);
    }

    // The failures come in two kinds. Most end in the client, which reports no body. With
    // delivered set, the client succeeds and the helper has to refuse what it reads.
    void badAnswersPostNothing_data()
    {
        QTest::addColumn<VQTestResponse>("response");
        QTest::addColumn<bool>("untrusted");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<bool>("delivered"); // the body arrives, and is refused when read

        const int wait = kLongTimeoutMs;
        // {} is a document the helper would accept, so nothing but the status can be the reason
        // for the refusal. The 500, the redirect and the untrusted certificate use the same body
        // for that purpose.
        QTest::newRow("404 carrying {}")
            << VQTestResponse::json("{}", 404) << false << wait << false;
        QTest::newRow("500 carrying {}")
            << VQTestResponse::json("{}", 500) << false << wait << false;
        QTest::newRow("HTML page")
            << VQTestResponse::json("<html>Service down</html>") << false << wait << true;
        QTest::newRow("top-level array") << VQTestResponse::json("[]") << false << wait << true;
        VQTestResponse redirect = VQTestResponse::json("{}", 302);
        redirect.headers = {{"Location", "http://127.0.0.1:9/zip/native_config.json"}};
        QTest::newRow("redirect to http") << redirect << false << wait << false;
        QTest::newRow("untrusted certificate")
            << VQTestResponse::json("{}") << true << wait << false;
        VQTestResponse silent;
        silent.mode = VQTestResponse::Silent;
        QTest::newRow("silent past the time limit") << silent << false << kShortTimeoutMs << false;
        VQTestResponse cut;
        cut.mode = VQTestResponse::CutOff;
        // Complete, this would be a well-formed document, so the failure has to come from the
        // broken connection.
        cut.body = "{\"version\":\"" + QByteArray(4000, '9') + "\"}";
        QTest::newRow("reset mid-body") << cut << false << wait << false;
        VQTestResponse endless;
        endless.mode = VQTestResponse::Endless;
        endless.endlessBytes = 100 * 1024 * 1024;
        QTest::newRow("100 MB announced") << endless << false << wait << false;
        // An announced length can be refused from the header alone. Without it the client has to
        // count the bytes as they come in. The row above holds its own copy, so changing the
        // response here leaves that row as it was.
        endless.announceLength = false;
        QTest::newRow("100 MB unannounced") << endless << false << wait << false;
    }
    void badAnswersPostNothing()
    {
        QFETCH(VQTestResponse, response);
        QFETCH(bool, untrusted);
        QFETCH(int, timeoutMs);
        QFETCH(bool, delivered);
        Fixture fixture;
        QString error;
        QVERIFY2(fixture.start(&error, untrusted, timeoutMs), qPrintable(error));
        fixture.server.respond(response);

        // The reply as the helper's client sees it.
        std::optional<VQServiceReply> reply;
        // The client is asked directly first, to pin down what the failure looks like at its
        // level; the helper then fetches from the same server further down.
        fixture.client->get(QString::fromLatin1(ServerConfigHelper::configPath), {}, nullptr,
                            [&reply](const VQServiceReply& r) { reply = r; });
        QVERIFY(VQTest::waitUntil([&reply] { return reply.has_value(); }));
        // The three comparisons belong together: a delivered reply has the body and no error, a
        // failed one has an error and an empty body. Half of a cut-off answer is never handed on.
        QCOMPARE(reply->ok, delivered);
        QCOMPARE(reply->body, delivered ? response.body : QByteArray());
        QCOMPARE(reply->errorDescription.isEmpty(), delivered);
        // One byte past the cap is enough to know that the body is too large, hence the + 1.
        QVERIFY(reply->bytesReceived <= fixture.client->configuration().maxBodyBytes + 1);
        if (response.mode == VQTestResponse::Endless) {
            // Refused after at most the cap: the server gets nowhere near 100 MB out.
            QVERIFY(VQTest::waitUntil([&] { return fixture.server.clientLeftEarly(); }));
            // The server can send more than the client reads, because the sockets buffer data in
            // between. The bound is therefore looser than the cap, yet far below the 100 MB on
            // offer.
            QVERIFY2(fixture.server.bodyBytesSent() < 16 * 1024 * 1024,
                     qPrintable(QString::number(fixture.server.bodyBytesSent())));
        }

        ServerConfigHelper helper(*fixture.client);
        int posts = 0;
        QObject listener;
        VQNotificationCenter::defaultCenter().observe(
            QString::fromLatin1(ServerConfigHelper::serverConfigLoadedNotification), &listener,
            [&posts](const QVariantMap&) { ++posts; });
        QSignalSpy ended(&helper, &ServerConfigHelper::fetchEnded);
        helper.fetchServerConfig();
        // The end is signalled for a failed fetch too. Waiting for it gives a wrong post the
        // chance to happen before the zero below is checked.
        QVERIFY(ended.wait(30000));
        QCOMPARE(ended.first().first().toBool(), false);
        QCOMPARE(posts, 0);
        // A failed fetch must leave the stored configuration as it was, here still the defaults.
        QCOMPARE(helper.serverInfo(), VQServerData());
    }

    void withoutAServiceAddressNothingIsAsked()
    {
        Fixture fixture;
        QString error;
        QVERIFY2(fixture.start(&error), qPrintable(error));
        fixture.server.respond(VQTestResponse::json("{}"));
        // The second address is the running server's own port under plain http, so a client that
        // tried it would be seen in the connection count at the end.
        for (const QUrl& base :
             {QUrl(),
              QUrl(QStringLiteral("http://127.0.0.1:%1").arg(fixture.server.serverPort()))}) {
            // Declared before the helper that is built on it, so it is destroyed after it.
            const std::unique_ptr<VQServiceClient> client = fixture.clientFor(base);
            QVERIFY(!client->hasService());
            ServerConfigHelper helper(*client);
            QSignalSpy ended(&helper, &ServerConfigHelper::fetchEnded);
            helper.fetchServerConfig();
            // Even a direct request is answered without leaving the process.
            std::optional<VQServiceReply> reply;
            client->get(QStringLiteral("/zip/native_config.json"), {}, nullptr,
                        [&reply](const VQServiceReply& r) { reply = r; });
            QVERIFY(VQTest::waitUntil([&reply] { return reply.has_value(); }));
            QVERIFY(!reply->ok);
            // Checked after the direct request was answered: the event loop has run by then, so a
            // signal that was merely queued would have arrived.
            QCOMPARE(ended.size(), 0);
        }
        QCOMPARE(fixture.server.connections(), 0);
    }
};

VQ_QTEST_MAIN(ServerConfigHelperTest)
#include "ServerConfigHelperTest.moc"
