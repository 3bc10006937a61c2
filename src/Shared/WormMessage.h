// The file manager's command to the running application: what to do and with which items.
// The companion archives it into a keyed CBOR document (class name, "action",
// "selectedUrls") that travels over the message channel; the application decodes it.
#pragma once

#include <QByteArray>
#include <QCborMap>
#include <QList>
#include <QUrl>

#include <optional>

enum class WormMessageAction : int {
    extract = 0,
    archive = 1, // compress the items
    preview = 2,
};

/// The case of a raw value; none for any number but 0, 1 and 2.
std::optional<WormMessageAction> wormMessageActionFromRawValue(qint64 rawValue);
/// The case of a raw value read from outside: an unknown number is taken as extract.
WormMessageAction wormMessageActionOrExtract(qint64 rawValue);

class WormMessage
{
public:
    WormMessage(WormMessageAction action, QList<QUrl> selectedUrls);

    WormMessageAction action() const { return m_action; }
    void setAction(WormMessageAction action) { m_action = action; }
    const QList<QUrl>& selectedUrls() const { return m_selectedUrls; }
    void setSelectedUrls(QList<QUrl> urls) { m_selectedUrls = std::move(urls); }

    /// Writes "action" (the raw value) and "selectedUrls" (URL items) into coder.
    void encode(QCborMap& coder) const;
    /// Reads a message back: an unknown action is extract; a missing "selectedUrls", or
    /// one that is not a list of URLs, yields none.
    static std::optional<WormMessage> decode(const QCborMap& coder);

    /// The whole document: the encoded fields under the class name
    /// "VQFinderExtension.WormMessage".
    QByteArray archivedData() const;
    /// The message of a document; none for a document that is not CBOR, names another
    /// class, is larger than maxDocumentBytes or does not decode.
    static std::optional<WormMessage> unarchive(const QByteArray& document);

    /// No document larger than this is read (10,000 long paths fit well within it).
    static constexpr qsizetype maxDocumentBytes = 64 * 1024 * 1024;

private:
    WormMessageAction m_action;
    QList<QUrl> m_selectedUrls;
};
