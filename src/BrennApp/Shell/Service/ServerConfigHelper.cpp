/*
 * Downloads one JSON document, lays the values it accepts over the settings held so far and
 * announces the result. The reply goes to parseServerConfig, which has parse build a changed copy;
 * there the type of a field picks the apply overload that judges its value. A refused value leaves
 * its field as it was, so one bad entry does not spoil the others. Each way through
 * parseServerConfig ends in fetchEnded, so a listener can wait for that signal alone.
 */
#include "ServerConfigHelper.h"

#include "BrennApp/Common/VQNotificationCenter.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QUrl>

#include <cmath>
#include <cstdio>
#include <type_traits>

namespace {

// Beyond this a JSON number no longer names one integer exactly.
constexpr qint64 kLargestExactInteger = qint64(1) << 53;
// Addresses and lists that other windows open later stay small.
constexpr qsizetype kLongestAddress = 2048;
constexpr qsizetype kLongestList = 20;

std::optional<qint64> integerOf(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number ||
        std::fabs(number) > double(kLargestExactInteger))
        return std::nullopt;
    // Integers written without a fraction keep all their digits; toDouble has rounded.
    const qint64 exact = value.toInteger(kLargestExactInteger + 1);
    // 9007199254740993 is 2^53 + 1: as a double it rounds to 2^53 and passes the test above, but
    // its exact digits fail here. The default handed to toInteger is one past the limit too, so a
    // value it cannot convert is refused as well.
    if (exact > kLargestExactInteger || exact < -kLargestExactInteger)
        return std::nullopt;
    return exact;
}

bool isHttpsAddress(const QString& text)
{
    // The limit counts UTF-8 bytes, not characters: 1025 two-byte letters make 2050 bytes and are
    // refused.
    if (text.isEmpty() || text.toUtf8().size() > kLongestAddress)
        return false;
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

// Replaces field with value when value has the field's type and keeps to the rule.
void apply(QString& field, const QJsonValue& value, const VQServerDataRule& rule)
{
    if (!value.isString())
        return;
    const QString text = value.toString();
    if (rule.kind == VQServerDataRule::HttpsAddress && !isHttpsAddress(text))
        return;
    field = text;
}

void apply(qint64& field, const QJsonValue& value, const VQServerDataRule& rule)
{
    const std::optional<qint64> number = integerOf(value);
    if (!number)
        return;
    // Both ends belong to the range: with a minimum of 1 and a maximum of 10, 10 is stored and 11
    // leaves the field alone.
    if (rule.kind == VQServerDataRule::Range && (*number < rule.minimum || *number > rule.maximum))
        return;
    field = *number;
}

void apply(bool& field, const QJsonValue& value, const VQServerDataRule&)
{
    if (value.isBool()) {
        field = value.toBool();
        return;
    }
    // The service has written switches as 0 and 1.
    const std::optional<qint64> number = integerOf(value);
    if (number && (*number == 0 || *number == 1))
        field = *number == 1;
}

// A list is taken whole or not at all: one element of the wrong type or with a refused address
// keeps the old list. An empty array is accepted and empties the field.
void apply(QStringList& field, const QJsonValue& value, const VQServerDataRule& rule)
{
    if (!value.isArray())
        return;
    const QJsonArray array = value.toArray();
    if (array.size() > kLongestList)
        return;
    QStringList list;
    for (const QJsonValue& element : array) {
        if (!element.isString())
            return;
        if (rule.kind == VQServerDataRule::HttpsAddress && !isHttpsAddress(element.toString()))
            return;
        list.append(element.toString());
    }
    field = list;
}

} // namespace

ServerConfigHelper::ServerConfigHelper(VQServiceClient& client, QObject* parent)
    : QObject(parent)
    , m_client(client)
{ }

ServerConfigHelper& ServerConfigHelper::shared()
{
    // Allocated once and never deleted, so no destructor runs while the process is ending. The
    // first call may come from another thread; the move makes the reply's callback run on the
    // application's thread.
    static ServerConfigHelper* const helper = [] {
        auto* made = new ServerConfigHelper(VQServiceClient::shared());
        if (QCoreApplication::instance())
            made->moveToThread(QCoreApplication::instance()->thread());
        return made;
    }();
    return *helper;
}

void ServerConfigHelper::fetchServerConfig()
{
    // One document per run: the settings are written from it once.
    if (m_started || !m_client.hasService())
        return;
    // Set before the request goes out and never reset, so a failed download is not tried again.
    // Without a service the flag stays false, and a later call can still start.
    m_started = true;
    m_client.get(QString::fromLatin1(configPath), {}, this,
                 [this](const VQServiceReply& reply) { parseServerConfig(reply); });
}

void ServerConfigHelper::parseServerConfig(const VQServiceReply& reply)
{
    if (!reply.ok) {
        emit fetchEnded(false);
        return;
    }
    QString error;
    const std::optional<VQServerData> parsed = parse(reply.body, m_serverInfo, &error);
    if (!parsed) {
        if (!error.isEmpty()) {
            std::fprintf(stdout, "%s\n", qPrintable(error));
            std::fflush(stdout);
        }
        emit fetchEnded(false);
        return;
    }
    // Stored before the post, so an observer that reads serverInfo() during the notification
    // already sees the new values.
    m_serverInfo = *parsed;
    VQNotificationCenter::defaultCenter().post(QString::fromLatin1(serverConfigLoadedNotification),
                                               m_serverInfo.toVariantMap());
    emit fetchEnded(true);
}

std::optional<VQServerData> ServerConfigHelper::parse(const QByteArray& bytes,
                                                      const VQServerData& current, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = QStringLiteral("The remote configuration is not JSON: %1 at offset %2")
                         .arg(parseError.errorString())
                         .arg(parseError.offset);
        return std::nullopt;
    }
    if (!document.isObject()) {
        if (error)
            error->clear(); // valid JSON, just not a configuration: nothing to say
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    // The visit goes over the known fields, not over the document's keys: a key without a field is
    // ignored, and a field the document leaves out keeps the value from current.
    VQServerData next = current;
    VQServerData::visitFields(
        next, [&object](const char* key, auto& field, const VQServerDataRule& rule) {
            const auto found = object.constFind(QLatin1String(key));
            if (found != object.constEnd())
                apply(field, found.value(), rule);
        });
    return next;
}
