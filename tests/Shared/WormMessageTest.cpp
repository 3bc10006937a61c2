// The file manager's message as the application decodes it: unknown actions are
// extract, anything but a list of URLs under "selectedUrls" is no message, another class
// or a broken document is ignored.
#include "Shared/WormMessage.h"
#include "Shared/VQSharedIdentifiers.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>

#include <gtest/gtest.h>

namespace {

// Puts the map together by hand, not through WormMessage, so that documents the class would not
// write can be built. An undefined action or an absent selection leaves its key out; anything else
// goes in as it is, wrong types included.
QCborMap documentWith(const QCborValue& action, const std::optional<QCborValue>& selectedUrls)
{
    QCborMap map;
    map.insert(QStringLiteral("$class"), QLatin1String(VQShared::kWormMessageClassName));
    if (!action.isUndefined())
        map.insert(QStringLiteral("action"), action);
    if (selectedUrls)
        map.insert(QStringLiteral("selectedUrls"), *selectedUrls);
    return map;
}

// Each element is a CBOR URL value, not a text. The decoder tells the two apart: a plain text in
// the list makes the document no message.
QCborValue urls(std::initializer_list<const char*> texts)
{
    QCborArray array;
    for (const char* text : texts)
        array.append(QCborValue(QUrl(QString::fromUtf8(text))));
    return array;
}

struct DecodeCase
{
    const char* name;
    QCborMap document;
    std::optional<WormMessageAction> action; // none: no message
    // Compared only when a message is expected; rows without one carry 0 here.
    int urlCount;
};

void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.name;
}

// Empty on purpose of the framework: the parameterised tests need a named fixture, and the cases
// bring all the data there is.
class WormMessageDecoding : public ::testing::TestWithParam<DecodeCase>
{ };

} // namespace

TEST_P(WormMessageDecoding, FollowsTheReadingRules)
{
    const DecodeCase& c = GetParam();
    // The map is turned into bytes first, so each case passes through the same parsing as a
    // received document.
    const std::optional<WormMessage> message =
        WormMessage::unarchive(QCborValue(c.document).toCbor());
    // Presence is settled before anything is dereferenced. A row that expects no message is
    // finished at the return below.
    ASSERT_EQ(message.has_value(), c.action.has_value());
    if (!message)
        return;
    EXPECT_EQ(message->action(), *c.action);
    EXPECT_EQ(message->selectedUrls().size(), c.urlCount);
}

// The action is read leniently and the selection strictly. Action 5 still yields a message with
// both URLs, and the text "2" counts as extract, not as preview. An empty list is a message with 0
// URLs, while a missing list, a lone URL or one text among URLs gives none.
INSTANTIATE_TEST_SUITE_P(
    Table, WormMessageDecoding,
    ::testing::Values(
        DecodeCase{"Extract", documentWith(0, urls({"file:///a.zip"})), WormMessageAction::extract,
                   1},
        DecodeCase{"Compress", documentWith(1, urls({"file:///a", "file:///b"})),
                   WormMessageAction::archive, 2},
        DecodeCase{"Preview", documentWith(2, urls({"file:///a.zip"})), WormMessageAction::preview,
                   1},
        DecodeCase{"ActionFiveIsExtract", documentWith(5, urls({"file:///a.zip", "file:///b.zip"})),
                   WormMessageAction::extract, 2},
        DecodeCase{"NegativeActionIsExtract", documentWith(-1, urls({"file:///a.zip"})),
                   WormMessageAction::extract, 1},
        DecodeCase{"MissingActionIsExtract",
                   documentWith(QCborValue(QCborValue::Undefined), urls({"file:///a.zip"})),
                   WormMessageAction::extract, 1},
        DecodeCase{"TextActionIsExtract", documentWith(QStringLiteral("2"), urls({"file:///a"})),
                   WormMessageAction::extract, 1},
        DecodeCase{"EmptySelection", documentWith(0, QCborArray()), WormMessageAction::extract, 0},
        DecodeCase{"NoSelection", documentWith(0, std::nullopt), std::nullopt, 0},
        DecodeCase{"SelectionNotAList", documentWith(0, QCborValue(QUrl("file:///a.zip"))),
                   std::nullopt, 0},
        DecodeCase{"TextAmongURLs",
                   documentWith(0,
                                QCborArray{QCborValue(QUrl("file:///a.zip")),
                                           QStringLiteral("file:///b.zip")}),
                   std::nullopt, 0}));

TEST(WormMessage, RoundTripKeepsOrderAndOddNames)
{
    // Names that suffer from careless encoding: blanks, quotes, a line break, a leading dash and
    // characters beyond ASCII. "%41" would turn into "A" if decoded once too often, and "#" would
    // begin a fragment if not encoded. The list is not in alphabetical order, so sorting would
    // show as well.
    const QList<QUrl> selected = {
        QUrl::fromLocalFile(QStringLiteral("/tmp/b b.zip")),
        QUrl::fromLocalFile(QStringLiteral("/tmp/\"q\"\n'x'.zip")),
        QUrl::fromLocalFile(QStringLiteral("/tmp/-dash %41 #.zip")),
        QUrl::fromLocalFile(QStringLiteral("/tmp/名字.zip")),
    };
    const QByteArray document = WormMessage(WormMessageAction::archive, selected).archivedData();
    const std::optional<WormMessage> back = WormMessage::unarchive(document);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->action(), WormMessageAction::archive);
    // List comparison goes element by element, so the order is checked together with the names.
    EXPECT_EQ(back->selectedUrls(), selected);
}

TEST(WormMessage, OtherClassesAndBrokenDocumentsAreNoMessage)
{
    QCborMap other = documentWith(0, urls({"file:///a.zip"}));
    // insert() replaces the value already under this key. All else in the map stays valid, so the
    // class name alone must cause the refusal.
    other.insert(QStringLiteral("$class"), QStringLiteral("VQFinderExtension.Other"));
    QCborMap unnamed = documentWith(0, urls({"file:///a.zip"}));
    // Differs from a good document only in the missing class entry.
    unnamed.remove(QStringLiteral("$class"));
    const QByteArray good =
        WormMessage(WormMessageAction::extract, {QUrl("file:///a")}).archivedData();
    // Two well-formed maps with a wrong or no class, a well-formed array where a map belongs, a
    // good document cut in half, plain text, and no bytes at all.
    const QByteArray documents[] = {
        QCborValue(other).toCbor(),
        QCborValue(unnamed).toCbor(),
        QCborValue(QCborArray{1, 2}).toCbor(),
        good.left(good.size() / 2),
        QByteArray("not cbor at all"),
        QByteArray(),
    };
    // The document is printed in hexadecimal because its bytes need not be readable text and may
    // contain zeros.
    for (const QByteArray& document : documents)
        EXPECT_FALSE(WormMessage::unarchive(document).has_value()) << document.toHex().constData();
}

// The conversion itself is strict and gives nothing for 3 or -1. Falling back to extract, as the
// decoding cases expect for 5 and -1, is therefore up to whoever calls it.
TEST(WormMessageAction, RawValues)
{
    EXPECT_EQ(wormMessageActionFromRawValue(0), WormMessageAction::extract);
    EXPECT_EQ(wormMessageActionFromRawValue(1), WormMessageAction::archive);
    EXPECT_EQ(wormMessageActionFromRawValue(2), WormMessageAction::preview);
    EXPECT_FALSE(wormMessageActionFromRawValue(3).has_value());
    EXPECT_FALSE(wormMessageActionFromRawValue(-1).has_value());
}
