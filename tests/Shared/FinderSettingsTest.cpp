// The file manager's settings in the group's shared suite: the reading rules of the
// pending selection and command, the switches answered from the shared suite whatever
// store is asked, the pending task written in one step (a reader never sees a mixed pair)
// and removed only while it is the one that was taken.
#include "Shared/VQPendingFinderTask.h"
#include "Shared/VQSharedIdentifiers.h"
#include "Shared/VQUserDefaults.h"
#include "support/VQTestSupport.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <gtest/gtest.h>

namespace {

// The tests use these two keys to put raw values into the store, past the typed setters, so that
// malformed content can be planted as well.
const QString kSelection = QString::fromLatin1(VQShared::kRightMouseSelectedUrlsKey);
const QString kAction = QString::fromLatin1(VQShared::kRightMouseActionKey);

// sharedSuite() gives null when the suite cannot be made, so the check has to come before the
// dereference. The exception ends the running test as a failure, where a null reference would
// bring down the whole test program.
VQUserDefaults& suite()
{
    VQUserDefaults* shared = VQUserDefaults::sharedSuite();
    if (!shared)
        throw std::runtime_error("no shared suite");
    return *shared;
}

// Builds the path of the suite's file from the generic configuration folder and the group's
// identifier. One test opens a second store on it, another takes its parent folder to put an
// obstacle there.
QString sharedSuiteFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
        QLatin1Char('/') + QLatin1String(VQShared::kAppGroupIdentifier) +
        QStringLiteral("/settings.json");
}

struct SelectionCase
{
    const char* name;
    QVariant stored; // invalid: the key is missing
    // Zero and none are different answers: an empty stored list is a selection of no URLs, while a
    // refused or missing value is no selection at all.
    std::optional<qsizetype> count; // none: no selection
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of the type; without
// it a failing case is printed as raw bytes.
void PrintTo(const SelectionCase& c, std::ostream* os)
{
    *os << c.name;
}

class StoredSelection : public ::testing::TestWithParam<SelectionCase>
{ };

struct ActionCase
{
    const char* name;
    QVariant stored;
    WormMessageAction expected;
};

void PrintTo(const ActionCase& c, std::ostream* os)
{
    *os << c.name;
}

class StoredAction : public ::testing::TestWithParam<ActionCase>
{ };

} // namespace

TEST_P(StoredSelection, ReadsAllOrNothing)
{
    const SelectionCase& c = GetParam();
    // Only a valid value has to be accepted by setValue(). For the "Missing" row the second
    // operand holds, whatever setValue() answers to an invalid QVariant.
    ASSERT_TRUE(suite().setValue(kSelection, c.stored) || !c.stored.isValid());
    const std::optional<QList<QUrl>> urls =
        VQUserDefaults::standardUserDefaults().RightMouseSelectedUrls();
    // Must stop the test on a mismatch, because the count is dereferenced next and would be empty
    // if only the reader had found a selection.
    ASSERT_EQ(urls.has_value(), c.count.has_value());
    if (urls) {
        EXPECT_EQ(urls->size(), *c.count);
    }
}

// One bad element refuses the whole list: the number 3 between two texts, an empty text, or an
// address with an unclosed bracket each give no selection, even though the first element is a good
// URL. A single text is not taken for a list of one.
INSTANTIATE_TEST_SUITE_P(
    Table, StoredSelection,
    ::testing::Values(
        SelectionCase{"TwoURLs", QStringList{"file:///a/x.zip", "file:///a/b%20c.zip"}, 2},
        SelectionCase{"EmptyListStaysEmpty", QVariantList(), 0},
        SelectionCase{"Missing", QVariant(), std::nullopt},
        SelectionCase{"NumberAmongTexts", QVariantList{"file:///a.zip", qint64(3), "file:///b"},
                      std::nullopt},
        SelectionCase{"EmptyText", QStringList{"file:///a.zip", ""}, std::nullopt},
        SelectionCase{"NoURL", QStringList{"file:///a.zip", "http://[::1"}, std::nullopt},
        SelectionCase{"NotAList", QStringLiteral("file:///a.zip"), std::nullopt}));

TEST_P(StoredAction, UnknownNumbersAreExtract)
{
    const ActionCase& c = GetParam();
    suite().setValue(kAction, c.stored);
    EXPECT_EQ(VQUserDefaults::standardUserDefaults().RightMouseAction(), c.expected);
}

// The three known numbers map to their own actions. 7 and -1 lie beyond either end of that range
// and, like a missing key, come out as extract instead of as a failure.
INSTANTIATE_TEST_SUITE_P(
    Table, StoredAction,
    ::testing::Values(ActionCase{"Zero", qint64(0), WormMessageAction::extract},
                      ActionCase{"One", qint64(1), WormMessageAction::archive},
                      ActionCase{"Two", qint64(2), WormMessageAction::preview},
                      ActionCase{"Seven", qint64(7), WormMessageAction::extract},
                      ActionCase{"MinusOne", qint64(-1), WormMessageAction::extract},
                      ActionCase{"Missing", QVariant(), WormMessageAction::extract}));

TEST(FinderSettings, WritesGoToTheSharedSuiteWhicheverStoreIsAsked)
{
    QTemporaryDir dir;
    // A store on a file of its own, so that a write landing there could be told from one landing
    // in the shared suite.
    VQUserDefaults other(dir.filePath(QStringLiteral("other.json")));
    other.setHideActionPreview(true);
    other.setRightMouseAction(WormMessageAction::archive);
    other.setRightMouseSelectedUrls(QList<QUrl>{QUrl("file:///x/a b.zip")});

    EXPECT_TRUE(VQUserDefaults::standardUserDefaults().hideActionPreview());
    // A switch nobody has set reads as off, which also shows that setting one switch leaves its
    // neighbour alone.
    EXPECT_FALSE(VQUserDefaults::standardUserDefaults().hideActionExtract());
    // storedValue() on the store that was asked finds nothing, so the setter did not keep a second
    // copy there.
    EXPECT_FALSE(other.storedValue(QStringLiteral("hideActionPreview")).isValid());
    EXPECT_EQ(suite().value(QStringLiteral("hideActionPreview")), QVariant(true));
    EXPECT_EQ(suite().value(kAction), QVariant(qint64(1)));
    // URLs are stored as encoded text: the blank in "a b.zip" becomes %20, the form the reader
    // parses back.
    EXPECT_EQ(suite().value(kSelection), QVariant(QVariantList{"file:///x/a%20b.zip"}));

    // No selection removes the key. Storing an empty list instead would read back as a selection
    // with no URLs.
    other.setRightMouseSelectedUrls(std::nullopt);
    EXPECT_FALSE(suite().value(kSelection).isValid());
    EXPECT_FALSE(other.RightMouseSelectedUrls().has_value());
}

TEST(FinderSettings, WithoutTheSharedSuiteReadsAnswerAsMissingAndWritesDoNothing)
{
    // A file where the group's folder belongs: the suite cannot be made.
    const QString folder = QFileInfo(sharedSuiteFile()).path();
    ASSERT_TRUE(VQTest::writeFile(folder, "not a folder"));
    // The rest of the test only means something if the obstacle really keeps the suite from being
    // made, so this stops it otherwise.
    ASSERT_EQ(VQUserDefaults::sharedSuite(), nullptr);

    VQUserDefaults& settings = VQUserDefaults::standardUserDefaults();
    settings.setHideActionCompress(true);
    settings.setRightMouseSelectedUrls(QList<QUrl>{QUrl("file:///a.zip")});
    // The switch was just set to true; reading false shows that the value was not kept in memory
    // or in some other store either.
    EXPECT_FALSE(settings.hideActionCompress());
    EXPECT_FALSE(settings.RightMouseSelectedUrls().has_value());
    EXPECT_EQ(settings.RightMouseAction(), WormMessageAction::extract);
    EXPECT_FALSE(VQPendingFinderTask::store(WormMessageAction::archive, {QUrl("file:///a")}));
    EXPECT_FALSE(VQPendingFinderTask::read().has_value());
    // The obstacle keeps its bytes, so none of the failed writes replaced it or wrote into it.
    EXPECT_EQ(VQTest::readFile(folder), QByteArray("not a folder"));
}

TEST(PendingFinderTask, AReaderInAnotherStoreNeverSeesAMixedPair)
{
    // Two commands that differ in both parts, written in turn; a second store on the
    // same file reads like another process, from the file alone.
    const QList<QUrl> first = {QUrl("file:///a/first.zip")};
    const QList<QUrl> second = {QUrl("file:///b/second"), QUrl("file:///b/third")};
    // Shows once that storing works, since the results of the writes in the thread below are not
    // looked at.
    ASSERT_TRUE(VQPendingFinderTask::store(WormMessageAction::extract, first));
    VQUserDefaults reader(sharedSuiteFile());

    std::atomic<bool> writing{true};
    // QThread::create() hands over a thread that is not yet started and belongs to the caller, who
    // has to start, await and delete it.
    QThread* writer = QThread::create([&] {
        for (int i = 0; i < 300; ++i) {
            // Even rounds write extract with one URL, odd rounds archive with two, so either part
            // alone tells which command it came from.
            const bool odd = i % 2 == 1;
            VQPendingFinderTask::store(odd ? WormMessageAction::archive
                                           : WormMessageAction::extract,
                                       odd ? second : first);
        }
        writing = false;
    });
    writer->start();
    int mixed = 0;
    int reads = 0;
    // At least ten reads are made even if the writer is done before the first one.
    while (writing || reads < 10) {
        // Both keys are asked for in one call. Two calls could have a write between them and would
        // then report a mixed pair although each write was whole.
        const QVariantMap values = reader.values({kAction, kSelection});
        const qint64 action = values.value(kAction).toLongLong();
        const qsizetype count = values.value(kSelection).toList().size();
        // Counts a pair whose halves disagree: action 1 with two URLs gives true != true and adds
        // 0, action 1 with one URL gives true != false and adds 1.
        mixed += (action == 1) != (count == 2);
        ++reads;
    }
    // The thread uses locals of this test by reference and may not be deleted while it runs, so it
    // is awaited first.
    writer->wait();
    delete writer;
    EXPECT_EQ(mixed, 0);
}

TEST(PendingFinderTask, OnlyTheTakenTaskIsRemoved)
{
    // The time is fixed here and passed in, so the test can compare it exactly and place the
    // second command one second later without sleeping.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(
        VQPendingFinderTask::store(WormMessageAction::preview, {QUrl("file:///a.zip")}, now));
    const std::optional<VQPendingFinderTask> taken = VQPendingFinderTask::read();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->action, WormMessageAction::preview);
    // The time has to come back unchanged, since it is what tells two commands with the same
    // selection apart.
    EXPECT_EQ(taken->writtenAt, now);

    // The same selection written again later is a newer command.
    ASSERT_TRUE(VQPendingFinderTask::store(WormMessageAction::extract, {QUrl("file:///a.zip")},
                                           now.addSecs(1)));
    // The taken task carries the old time and the store now holds one that is a second newer, so
    // removal is refused and the newer command survives.
    EXPECT_FALSE(taken->removeIfUnchanged());
    const std::optional<VQPendingFinderTask> newer = VQPendingFinderTask::read();
    ASSERT_TRUE(newer);
    EXPECT_EQ(newer->action, WormMessageAction::extract);

    // Read after the second write, this task matches what is stored and may be removed.
    EXPECT_TRUE(newer->removeIfUnchanged());
    EXPECT_FALSE(VQPendingFinderTask::read().has_value());
    // The command stays: only the selection (and its time) marks a pending task.
    EXPECT_EQ(suite().value(kAction), QVariant(qint64(0)));
}

TEST(PendingFinderTask, FreshForAMinute)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    VQPendingFinderTask task;
    // Ages on both sides of the limit: 59 seconds is fresh, 61 is not. A time slightly ahead, 2
    // seconds, is tolerated, 30 seconds ahead is not, and an invalid time is never fresh.
    const struct
    {
        QDateTime writtenAt;
        bool fresh;
    } cases[] = {
        {now, true},
        {now.addSecs(-59), true},
        {now.addSecs(-61), false},
        {now.addSecs(2), true},
        {now.addSecs(30), false},
        {QDateTime(), false},
    };
    for (const auto& c : cases) {
        // Only the time is set; action and selection keep their defaults, because freshness is
        // judged from the time against the moment passed in.
        task.writtenAt = c.writtenAt;
        EXPECT_EQ(task.isFresh(now), c.fresh) << c.writtenAt.toString(Qt::ISODate).toStdString();
    }
}
