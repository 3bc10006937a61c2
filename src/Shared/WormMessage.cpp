/*
 * Turns a command into a CBOR map and back. archivedData writes the class name and lets encode add
 * the fields; unarchive checks size, syntax and class name before decode reads them. Reading is
 * strict about the class and the list of URLs but lenient about the action.
 */
#include "WormMessage.h"

#include "VQSharedIdentifiers.h"

#include <QCborArray>
#include <QCborValue>

namespace {
// Both directions use these keys; changing one makes documents from an older sender unreadable or
// changes their meaning.
const QString kClassKey = QStringLiteral("$class");
const QString kActionKey = QStringLiteral("action");
const QString kSelectedUrlsKey = QStringLiteral("selectedUrls");
} // namespace

std::optional<WormMessageAction> wormMessageActionFromRawValue(qint64 rawValue)
{
    switch (rawValue) {
    case 0:
        return WormMessageAction::extract;
    case 1:
        return WormMessageAction::archive;
    case 2:
        return WormMessageAction::preview;
    default:
        return std::nullopt;
    }
}

WormMessageAction wormMessageActionOrExtract(qint64 rawValue)
{
    return wormMessageActionFromRawValue(rawValue).value_or(WormMessageAction::extract);
}

WormMessage::WormMessage(WormMessageAction action, QList<QUrl> selectedUrls)
    : m_action(action)
    , m_selectedUrls(std::move(selectedUrls))
{ }

void WormMessage::encode(QCborMap& coder) const
{
    coder.insert(kActionKey, qint64(m_action));
    QCborArray urls;
    // Stored as a CBOR URL, not as plain text, which decode would refuse.
    for (const QUrl& url : m_selectedUrls)
        urls.append(QCborValue(url));
    coder.insert(kSelectedUrlsKey, urls);
}

std::optional<WormMessage> WormMessage::decode(const QCborMap& coder)
{
    // A keyed decoder answers 0 for an integer it does not find.
    const QCborValue action = coder.value(kActionKey);
    // A missing or non-integer action becomes 0, and a number such as 7 falls back later: both end
    // as extract.
    const qint64 rawAction = action.isInteger() ? action.toInteger() : 0;
    const QCborValue selected = coder.value(kSelectedUrlsKey);
    if (!selected.isArray())
        return std::nullopt;
    QList<QUrl> urls;
    const QCborArray elements = selected.toArray();
    urls.reserve(elements.size());
    for (const QCborValue& element : elements) {
        // One wrong element rejects the whole message, so no command runs on part of a selection.
        // An empty list passes.
        if (!element.isUrl())
            return std::nullopt;
        urls.append(element.toUrl());
    }
    return WormMessage(wormMessageActionOrExtract(rawAction), std::move(urls));
}

QByteArray WormMessage::archivedData() const
{
    QCborMap document;
    document.insert(kClassKey, QLatin1String(VQShared::kWormMessageClassName));
    encode(document);
    return QCborValue(document).toCbor();
}

std::optional<WormMessage> WormMessage::unarchive(const QByteArray& document)
{
    // Tested before parsing, so an oversized document costs no parsing.
    if (document.isEmpty() || document.size() > maxDocumentBytes)
        return std::nullopt;
    QCborParserError error;
    const QCborValue root = QCborValue::fromCbor(document, &error);
    if (error.error != QCborError::NoError || !root.isMap())
        return std::nullopt;
    const QCborMap map = root.toMap();
    // A missing or non-text class name reads as an empty string and is refused here too.
    if (map.value(kClassKey).toString() != QLatin1String(VQShared::kWormMessageClassName))
        return std::nullopt;
    return decode(map);
}
