// The library's zip entry point: which items become which entries in each case, the
// progress sequences, the encryption and level each case uses, the threads of the
// callbacks, desName checks, same-named inputs and overlapping calls.
#include "VQZipTestHelpers.h"
#include "VQZipTestParser.h"

#include "VQArchiveKit/VQDispatch.h"
#include "VQArchiveKit/VQFileControl.h"
#include "VQArchiveKit/VQLAWrapper.h"
#include "support/VQTestSupport.h"

#include <QDir>

#include <gtest/gtest.h>
#include <thread>

using namespace VQZipTest;

namespace {

// The inputs live in "in" below the temporary folder and the archives are written beside it, so a
// listing of the temporary folder shows what a creation left there.
class ZipCreation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_in = m_dir.path() + QStringLiteral("/in");
        // A fixed time given to a.jpg alone, for the check of stored times. Its seconds are even
        // because DOS times count in steps of two seconds, so 10 survives the conversion exactly.
        m_time = localTime(2020, 6, 7, 8, 9, 10);
        makeFile(in("Photos/a.jpg"), VQTest::randomBytes(3000, 1), 0644, m_time);
        makeFile(in("Photos/sub/b.jpg"), VQTest::randomBytes(2000, 2));
        // A folder without contents gets an entry of its own, "Photos/empty/", while "Photos/sub"
        // shows up only through the file inside it.
        makeFolder(in("Photos/empty"));
        makeFolder(in("E"));
        makeFile(in("note.txt"), "a note");
        makeFile(in("b.bin"), VQTest::randomBytes(100, 3));
    }

    QString in(const QString& relative) const { return m_in + QLatin1Char('/') + relative; }
    QString out(const QString& name = QStringLiteral("out.zip")) const
    {
        return m_dir.path() + QLatin1Char('/') + name;
    }
    QStringList inputs(const QStringList& relatives) const
    {
        QStringList paths;
        for (const QString& r : relatives)
            paths.append(in(r));
        return paths;
    }
    // For calls that must succeed. The checks are EXPECT because a fatal ASSERT needs a function
    // returning void, so after a failure the caller still gets a Zip, possibly without entries,
    // and must guard its indexing.
    Zip create(const ZipCall& call, ZipOutcome* outcome = nullptr)
    {
        const ZipOutcome o = createZip(call);
        EXPECT_TRUE(o.success);
        if (outcome)
            *outcome = o;
        const Zip zip = parse(call.desPath);
        EXPECT_TRUE(zip.ok) << zip.error.toStdString();
        return zip;
    }

    QTemporaryDir m_dir;
    QString m_in;
    std::time_t m_time = 0;
};

struct CaseRow
{
    const char* label;
    QStringList inputs;
    // Has to be listed in sorted order, since the test sorts the archive's names before it
    // compares them.
    QStringList names;
    // The value of the opening progress report: -1.0 for a single plain file, 0.0 in the other
    // rows.
    double first;
    // The number of reports after the opening one, which is also the divisor of each fraction.
    int total;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the row
// type. Without it, a failing row would be printed as raw bytes.
void PrintTo(const CaseRow& row, std::ostream* out)
{
    *out << row.label;
}

class ZipCases : public ZipCreation, public ::testing::WithParamInterface<CaseRow>
{ };

} // namespace

TEST_P(ZipCases, EntriesAndProgressFollowTheCase)
{
    const CaseRow& row = GetParam();
    ZipCall call;
    call.files = inputs(row.inputs);
    call.desPath = out();
    ZipOutcome outcome;
    const Zip zip = create(call, &outcome);
    QStringList names = zip.names();
    names.sort();
    EXPECT_EQ(names, row.names);

    // The opening value is followed by i / total. With first 0.0 and total 4 that makes 0, 0.25,
    // 0.5, 0.75, 1. The vectors are compared exactly, so a missing, repeated or reordered report
    // fails too.
    std::vector<double> expected{row.first};
    for (int i = 1; i <= row.total; ++i)
        expected.push_back(static_cast<double>(i) / row.total);
    EXPECT_EQ(outcome.progress, expected);
    EXPECT_FALSE(outcome.progressOnMainThread) << "progress comes on the writing thread";
    EXPECT_TRUE(outcome.completionOnMainThread);
    EXPECT_EQ(outcome.path, call.desPath);
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_TRUE(outcome.wrapperGiven);
    // This folder belongs to the shared file control and not to the fixture, so anything left in
    // it by an earlier creation would also fail here.
    EXPECT_EQ(folderEntries(VQFileControl::sharedInstance().tempFilePath()), QStringList())
        << "no staging folder stays behind";
}

// Names get the "Archive/" prefix only when a folder is given together with another input. The
// totals count folders as well as files: "Photos" alone has a.jpg, empty, sub and b.jpg, which is
// 4. Beside note.txt, Photos itself counts too, which makes 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZipCases,
    ::testing::Values(CaseRow{"SingleFolder",
                              {"Photos"},
                              {"Photos/a.jpg", "Photos/empty/", "Photos/sub/b.jpg"},
                              0.0,
                              4},
                      CaseRow{"EmptyFolderAlone", {"E"}, {"E/"}, 0.0, 1},
                      CaseRow{"FolderAndFile",
                              {"Photos", "note.txt"},
                              {"Archive/Photos/a.jpg", "Archive/Photos/empty/",
                               "Archive/Photos/sub/b.jpg", "Archive/note.txt"},
                              0.0,
                              6},
                      CaseRow{"TwoFolders",
                              {"Photos", "E"},
                              {"Archive/E/", "Archive/Photos/a.jpg", "Archive/Photos/empty/",
                               "Archive/Photos/sub/b.jpg"},
                              0.0,
                              6},
                      CaseRow{"SingleFile", {"note.txt"}, {"note.txt"}, -1.0, 1},
                      CaseRow{
                          "SeveralFiles", {"note.txt", "b.bin"}, {"b.bin", "note.txt"}, 0.0, 2}),
    [](const auto& info) { return std::string(info.param.label); });

namespace {

struct EncryptionRow
{
    const char* label;
    QStringList inputs;
    bool useAES;
    // Kept apart from useAES because the two differ for plain files: they are expected to get AES
    // even when it was not chosen. As soon as a folder is among the inputs, the choice decides.
    bool expectAes;
};

void PrintTo(const EncryptionRow& row, std::ostream* out)
{
    *out << row.label;
}

class ZipEncryptionChoice : public ZipCreation, public ::testing::WithParamInterface<EncryptionRow>
{ };

} // namespace

TEST_P(ZipEncryptionChoice, PasswordEncryptsAsTheCaseSays)
{
    const EncryptionRow& row = GetParam();
    ZipCall call;
    call.files = inputs(row.inputs);
    call.desPath = out();
    call.pwd = QStringLiteral("secret");
    call.useAES = row.useAES;
    const Zip zip = create(call);
    // Without this, an archive with no entries would skip the loop and pass.
    ASSERT_FALSE(zip.entries.empty());
    for (const Entry& e : zip.entries) {
        SCOPED_TRACE(e.central.name.toStdString());
        // Folder entries have no data to encrypt, so they stay unmarked even when a password is
        // given.
        if (e.central.name.endsWith('/')) {
            EXPECT_EQ(e.central.flags & 1, 0);
            continue;
        }
        // Bit 0 marks an encrypted entry. An AES entry has method 99 and keeps its real method in
        // the AES extra field, while the older encryption leaves the method at 8, deflate.
        EXPECT_EQ(e.central.flags & 1, 1);
        EXPECT_EQ(e.central.method, row.expectAes ? 99 : 8);
        EXPECT_EQ(e.central.aes.has_value(), row.expectAes);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Choices, ZipEncryptionChoice,
    ::testing::Values(EncryptionRow{"FilesWithoutAesChoice", {"note.txt", "b.bin"}, false, true},
                      EncryptionRow{"SingleFileWithAesChoice", {"note.txt"}, true, true},
                      EncryptionRow{"FolderWithoutAesChoice", {"Photos"}, false, false},
                      EncryptionRow{"FolderWithAesChoice", {"Photos"}, true, true},
                      EncryptionRow{
                          "FolderAndFileWithoutAesChoice", {"Photos", "note.txt"}, false, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ZipCreation, PlainFilesUseTheDefaultLevelAndFoldersTheGivenOne)
{
    ZipCall files;
    files.files = inputs({"note.txt"});
    files.desPath = out(QStringLiteral("files.zip"));
    files.level = 0;
    // Level 0 would store the file if it were honoured, so method 8 shows that it was ignored.
    EXPECT_EQ(create(files).entries.at(0).central.method, 8);
    files.level = 9;
    files.desPath = out(QStringLiteral("files9.zip"));
    // Bits 1 and 2 record the deflate effort, and both clear means normal. Level 9 would be
    // expected to set one of them if it reached the entry.
    EXPECT_EQ(create(files).entries.at(0).central.flags & 6, 0);

    ZipCall folder;
    folder.files = inputs({"Photos"});
    folder.desPath = out(QStringLiteral("folder.zip"));
    folder.level = 0;
    // Binding to a member of the temporary keeps the whole Zip alive for the loop. Before C++23, a
    // function returning a reference into it would not.
    for (const Entry& e : create(folder).entries)
        EXPECT_EQ(e.central.method, 0) << e.central.name.toStdString();
}

TEST_F(ZipCreation, StagedItemsKeepTheirTimes)
{
    ZipCall call;
    // A folder beside a file is the case that goes through staging, so the time and mode read back
    // here have survived that copy.
    call.files = inputs({"Photos", "note.txt"});
    call.desPath = out();
    const Zip zip = create(call);
    const Entry* e = zip.find("Archive/Photos/a.jpg");
    ASSERT_TRUE(e);
    std::uint16_t dosTime = 0, dosDate = 0;
    expectedDos(m_time, &dosTime, &dosDate);
    EXPECT_EQ(e->central.dosTime, dosTime);
    EXPECT_EQ(e->central.dosDate, dosDate);
    // 0x8000 is the Unix type bit for a regular file. Together with octal 0644 the expected value
    // is 0x81A4.
    EXPECT_EQ(e->unixMode(), 0644u | 0x8000);
}

TEST_F(ZipCreation, CallFromAWorkerThreadCompletesOnTheMainThread)
{
    std::shared_ptr<ZipState> state;
    ZipCall call;
    call.files = inputs({"note.txt"});
    call.desPath = out();
    // The join makes state safe to read here, and it also means that the starting thread is gone
    // before the wait begins. The completion therefore cannot depend on that thread still running.
    std::thread worker([&] { state = startZip(call); });
    worker.join();
    const ZipOutcome outcome = waitZip(state);
    EXPECT_TRUE(outcome.success);
    EXPECT_TRUE(outcome.completionOnMainThread);
}

namespace {

struct NameRow
{
    const char* label;
    const char* desName;
};

void PrintTo(const NameRow& row, std::ostream* out)
{
    *out << row.label;
}

class ZipBadNames : public ZipCreation, public ::testing::WithParamInterface<NameRow>
{ };

} // namespace

TEST_P(ZipBadNames, DesNameIsRefused)
{
    ZipCall call;
    // A folder beside a file, because in this case the entries are placed below a common top
    // folder.
    call.files = inputs({"Photos", "note.txt"});
    call.desPath = out();
    call.desName = QString::fromUtf8(GetParam().desName);
    const ZipOutcome outcome = createZip(call);
    EXPECT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.success);
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(outcome.path, call.desPath);
    // A refused name must be noticed before the opening progress report, not after some of the
    // work is done.
    EXPECT_TRUE(outcome.progress.empty());
    EXPECT_EQ(folderEntries(m_dir.path()), QStringList{QStringLiteral("in")});
}

INSTANTIATE_TEST_SUITE_P(Names, ZipBadNames,
                         ::testing::Values(NameRow{"Empty", ""}, NameRow{"Dot", "."},
                                           NameRow{"DotDot", ".."}, NameRow{"Slash", "a/b"},
                                           NameRow{"OnlySlash", "/"}),
                         [](const auto& info) { return std::string(info.param.label); });

// The number goes before the extension and follows the order of the inputs, with the first file
// keeping its name. The names are not sorted here, so the order of the entries is checked as well.
TEST_F(ZipCreation, SameNamedFilesGetFreeNames)
{
    makeFile(in("a/x.txt"), "first");
    makeFile(in("b/x.txt"), "second");
    makeFile(in("c/x.txt"), "third");
    ZipCall call;
    call.files = inputs({"a/x.txt", "b/x.txt", "c/x.txt"});
    call.desPath = out();
    const Zip zip = create(call);
    // Fatal, because the indexing below needs three entries. The extra parentheses keep the macro
    // from splitting the braced list at its commas.
    ASSERT_EQ(zip.names(), (QStringList{"x.txt", "x(1).txt", "x(2).txt"}));
    EXPECT_EQ(zip.entries[0].data(), QByteArray("first"));
    EXPECT_EQ(zip.entries[1].data(), QByteArray("second"));
    EXPECT_EQ(zip.entries[2].data(), QByteArray("third"));
}

// A second folder named docs is renamed as a whole, so two.txt lands in "docs(1)". "notes" and
// "notes.txt" are different names and do not clash, so only the second notes.txt gets a number.
TEST_F(ZipCreation, SameNamedItemsBesideAFolderGetFreeNames)
{
    makeFile(in("a/docs/one.txt"), "one");
    makeFile(in("b/docs/two.txt"), "two");
    makeFile(in("c/notes"), "file");
    makeFile(in("d/notes.txt"), "txt");
    makeFile(in("e/notes.txt"), "txt again");
    ZipCall call;
    call.files = inputs({"a/docs", "b/docs", "c/notes", "d/notes.txt", "e/notes.txt"});
    call.desPath = out();
    QStringList names = create(call).names();
    // Sorting goes by character code, where '(' comes before '.' and '/'. That is why "docs(1)/"
    // is expected ahead of "docs/", and "notes(1).txt" ahead of "notes.txt".
    names.sort();
    EXPECT_EQ(names,
              (QStringList{"Archive/docs(1)/two.txt", "Archive/docs/one.txt", "Archive/notes",
                           "Archive/notes(1).txt", "Archive/notes.txt"}));
}

TEST_F(ZipCreation, OverlappingCallsWithTheSameDesNameStayApart)
{
    // Enough data that the two copies into staging overlap in time.
    makeFile(in("big1/one.bin"), VQTest::randomBytes(3 << 20, 11));
    // A different seed from the first file, so that data mixed up between the two calls would show
    // in the comparison below.
    makeFile(in("big2/two.bin"), VQTest::randomBytes(3 << 20, 12));
    ZipCall first;
    first.files = inputs({"big1", "note.txt"});
    first.desPath = out(QStringLiteral("first.zip"));
    first.level = 1;
    // The copy carries over level 1 and leaves desName the same in both calls. Only the inputs and
    // the output path are replaced.
    ZipCall second = first;
    second.files = inputs({"big2", "b.bin"});
    second.desPath = out(QStringLiteral("second.zip"));
    // Both calls have to start before either is waited for, otherwise they would run one after the
    // other and never overlap.
    const auto a = startZip(first);
    const auto b = startZip(second);
    EXPECT_TRUE(waitZip(a).success);
    EXPECT_TRUE(waitZip(b).success);

    QStringList namesA = parse(first.desPath).names();
    QStringList namesB = parse(second.desPath).names();
    namesA.sort();
    namesB.sort();
    EXPECT_EQ(namesA, (QStringList{"Archive/big1/one.bin", "Archive/note.txt"}));
    EXPECT_EQ(namesB, (QStringList{"Archive/b.bin", "Archive/big2/two.bin"}));
    // The same size and seed yield the same bytes again, so the expected content need not be kept
    // from above.
    EXPECT_EQ(parse(second.desPath).find("Archive/big2/two.bin")->data(),
              VQTest::randomBytes(3 << 20, 12));
    // Checked only after both waits, since a call still running could have its staging folder in
    // there.
    EXPECT_EQ(folderEntries(VQFileControl::sharedInstance().tempFilePath()), QStringList());
}
