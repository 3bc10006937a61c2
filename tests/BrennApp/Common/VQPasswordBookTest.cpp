/*
 * Exercises the password store from the file on disk up to the manager. A Book opens a container,
 * builds a stack on it and gives the manager a function returning that stack. Books made with the
 * default folder share one store file, so a second Book shows what has really been saved, while
 * the first also sees its own pending changes. Tables cover the list of recent passwords and the
 * lookup by name and size; single tests cover broken stores, threads, deletion, notes and a
 * missing stack.
 */
#include "BrennApp/Common/VQCoreDataStack.h"
#include "BrennApp/Common/VQManagedObjectContext.h"
#include "BrennApp/Common/VQNotificationCenter.h"
#include "BrennApp/Common/VQPasswordManager.h"
#include "BrennApp/Common/VQPersistentContainer.h"
#include "support/VQTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
// A stack over a store in the test's own data folder, as the application delegate makes it.
struct Book
{
    explicit Book(const QString& folder = QString())
        : container(std::make_shared<VQPersistentContainer>(VQManagedObjectModel::passwordItems(),
                                                            folder))
    {
        // The result is only kept, not acted on, so tests can also use the stack and manager over
        // a store that failed to load.
        loaded = container->loadPersistentStores();
        stack = std::make_unique<VQCoreDataStack>(container);
        // The function captures this, so a Book has to stay where it was constructed.
        manager = std::make_unique<VQPasswordManager>([this] { return stack.get(); });
    }
    std::shared_ptr<VQPersistentContainer> container;
    bool loaded = false;
    std::unique_ptr<VQCoreDataStack> stack;
    std::unique_ptr<VQPasswordManager> manager;
};

QStringList passwordsOf(const QList<std::shared_ptr<CompressPassword>>& records)
{
    QStringList passwords;
    // A record without a password gets a visible mark, so it cannot pass for one with an empty
    // password.
    for (const auto& record : records)
        passwords.append(record->password().value_or(QStringLiteral("<none>")));
    return passwords;
}

// Returns the permission bits, including the set-id and sticky bits, or -1 when the path cannot be
// read, which matches no expected mode.
int modeOf(const QString& path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}
} // namespace

TEST(VQCoreDataStack, TheStoreIsPrivateToTheUser)
{
    Book book;
    ASSERT_TRUE(book.loaded) << qPrintable(book.container->loadError());
    const QString path = book.container->storeFilePath();
    EXPECT_EQ(path,
              QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                  QStringLiteral("/BrennApp/PasswordItems.sqlite"));
    EXPECT_EQ(modeOf(path), 0600);
    // The folder is checked as well as the file, since both are to be closed to other users.
    EXPECT_EQ(modeOf(QFileInfo(path).absolutePath()), 0700);
}

struct RecentCase
{
    const char* name;
    QStringList inserted;
    QStringList expected;
};

inline void PrintTo(const RecentCase& c, std::ostream* os)
{
    *os << c.name;
}

class RecentCompressPasswords : public ::testing::TestWithParam<RecentCase>
{ };

TEST_P(RecentCompressPasswords, AtMostFiveNewestFirst)
{
    // The expected lists are exact, so each case relies on the default store being empty at the
    // start.
    Book book;
    for (const QString& password : GetParam().inserted)
        book.manager->insertCompressPasswordWithPassword(password);
    EXPECT_EQ(passwordsOf(book.stack->fetchRecentCompressPasswords()), GetParam().expected);
    EXPECT_EQ(book.manager->retrieveCompressPassword(), GetParam().expected);
    // Opened while the first Book is still alive, so inserting alone must have saved the records.
    Book reopened;
    EXPECT_EQ(reopened.manager->retrieveCompressPassword(), GetParam().expected) << "saved";
}

// Six inserts A to F and gets F to B back: A is the oldest and falls outside the limit of five. In
// the last row the second A adds no record and does not move the first, so B stays in front.
INSTANTIATE_TEST_SUITE_P(
    Table, RecentCompressPasswords,
    ::testing::Values(RecentCase{"None", {}, {}},
                      RecentCase{"Five", {"A", "B", "C", "D", "E"}, {"E", "D", "C", "B", "A"}},
                      RecentCase{"Six", {"A", "B", "C", "D", "E", "F"}, {"F", "E", "D", "C", "B"}},
                      RecentCase{"RepeatKeepsItsPlace", {"A", "B", "A"}, {"B", "A"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct LookupCase
{
    const char* name;
    QString storedName;
    qint64 storedSize;
    QString askedName;
    qint64 askedSize;
    bool found;
};

inline void PrintTo(const LookupCase& c, std::ostream* os)
{
    *os << c.name;
}

class PasswordItemLookup : public ::testing::TestWithParam<LookupCase>
{ };

TEST_P(PasswordItemLookup, NameAndSizeMustBothMatchExactly)
{
    const LookupCase& c = GetParam();
    Book book;
    book.manager->updatePasswordWithUrl(QUrl::fromLocalFile(QStringLiteral("/d/") + c.storedName),
                                        c.storedName, c.storedSize, QStringLiteral("pw"));
    // Asks the stack for the record and then the manager for its password, so both routes must
    // agree.
    EXPECT_EQ(book.stack->fetchPasswordItem(c.askedName, c.askedSize) != nullptr, c.found);
    EXPECT_EQ(book.manager->retrievePasswordMatching(c.askedName, c.askedSize),
              c.found ? std::optional<QString>(QStringLiteral("pw")) : std::nullopt);
}

// Quotes and SQL fragments must be treated as plain text, and % must match only itself. The size
// 1LL << 40 does not fit in 32 bits, so a narrowed column or parameter would show up here.
INSTANTIATE_TEST_SUITE_P(
    Table, PasswordItemLookup,
    ::testing::Values(
        LookupCase{"Same", "a.zip", 100, "a.zip", 100, true},
        LookupCase{"SizeDiffers", "a.zip", 100, "a.zip", 101, false},
        LookupCase{"CaseDiffers", "a.zip", 100, "A.zip", 100, false},
        LookupCase{"SingleQuote", "it's.zip", 7, "it's.zip", 7, true},
        LookupCase{"QuotesAndInjection", "x\" OR 1=1 --'.zip", 7, "x\" OR 1=1 --'.zip", 7, true},
        LookupCase{"InjectionFindsNothingElse", "a.zip", 7, "' OR '1'='1", 7, false},
        LookupCase{"Unicode", "\u5bc6\u7801.7z", 1LL << 40, "\u5bc6\u7801.7z", 1LL << 40, true},
        LookupCase{"PercentIsNoWildcard", "a.zip", 1, "%", 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VQPasswordManager, ASecondSaveOfTheSameNameAndSizeUpdatesTheFirstRecord)
{
    Book book;
    book.manager->updatePasswordWithUrl(QUrl::fromLocalFile(QStringLiteral("/one/a.zip")), "a.zip",
                                        100, "first");
    // A second record between the two saves makes the order of the later list meaningful.
    book.manager->updatePasswordWithUrl(QUrl::fromLocalFile(QStringLiteral("/one/b.rar")), "b.rar",
                                        5, "other");
    // Read before the next save, to show below that an update leaves this date alone.
    const auto created = book.stack->fetchPasswordItem("a.zip", 100)->lastUpdateDate();
    book.manager->updatePasswordWithUrl(QUrl::fromLocalFile(QStringLiteral("/two/a.zip")), "a.zip",
                                        100, "second");
    // The updated record keeps its place: "second" stands where "first" was, ahead of "other",
    // even though the folder in the URL changed.
    EXPECT_EQ(book.manager->retrievePasswords(), (QStringList{"second", "other"}));
    EXPECT_EQ(book.stack->fetchPasswordItem("a.zip", 100)->lastUpdateDate(), created);

    // The same name with size 101 instead of 100 is a different archive, which makes three
    // records.
    book.manager->updatePasswordWithUrl(QUrl::fromLocalFile(QStringLiteral("/one/a.zip")), "a.zip",
                                        101, "third");
    EXPECT_EQ(book.manager->retrievePasswords().size(), 3);

    const auto item = book.stack->fetchPasswordItem("b.rar", 5);
    EXPECT_EQ(item->type(), QStringLiteral("rar"));
    // The digest is that of the file name, not of the file's contents.
    EXPECT_EQ(item->md5(),
              QStringLiteral("%1").arg(QString::fromLatin1(
                  QCryptographicHash::hash("b.rar", QCryptographicHash::Md5).toHex())));
    // A name without an extension gets an empty type.
    book.manager->updatePasswordWithUrl(QUrl::fromLocalFile(QStringLiteral("/one/README")),
                                        "README", 1, "x");
    EXPECT_EQ(book.stack->fetchPasswordItem("README", 1)->type(), QString(""));
}

TEST(VQCoreDataStack, PendingChangesAreSeenByTheSameStackAndLastOnlyWhenSaved)
{
    Book book;
    auto item = book.stack->newPasswordItem();
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->lastUpdateDate().has_value());
    item->setFileName(QStringLiteral("pending.zip"));
    item->setSize(9);
    item->setPassword(QStringLiteral("p"));
    // Compares the pointers: the fetch must return the pending object itself and not a second copy
    // of the record.
    EXPECT_EQ(book.stack->fetchPasswordItem("pending.zip", 9), item) << "one record, one object";
    EXPECT_TRUE(book.stack->backgroundContext()->hasChanges());
    {
        // This Book reads the same file through its own context, so it cannot see changes that are
        // still pending in the first.
        Book other;
        EXPECT_EQ(other.stack->fetchPasswordItem("pending.zip", 9), nullptr) << "not saved yet";
    }
    EXPECT_TRUE(book.stack->saveContext());
    EXPECT_FALSE(book.stack->backgroundContext()->hasChanges());
    // True means that nothing is left unsaved, so a call without changes succeeds too.
    EXPECT_TRUE(book.stack->saveContext()) << "nothing to do";
    Book other;
    ASSERT_NE(other.stack->fetchPasswordItem("pending.zip", 9), nullptr);
    EXPECT_EQ(other.stack->fetchPasswordItem("pending.zip", 9)->password(), QStringLiteral("p"));
}

TEST(VQCoreDataStack, DeletingByIdentityRemovesTheRecordAtSave)
{
    Book book;
    book.manager->updatePasswordWithUrl(QUrl::fromLocalFile(QStringLiteral("/d/a.zip")), "a.zip", 1,
                                        "wrong");
    const auto context = book.stack->backgroundContext();
    // Only the identity is kept, and the object is looked up again inside the context's own block
    // before it is deleted.
    const VQManagedObjectID id = book.stack->fetchPasswordItem("a.zip", 1)->objectID();
    context->performAndWait([&] { context->deleteObject(context->objectWithID(id)); });
    // The deletion is visible in this stack at once, while the file changes only with the save
    // below.
    EXPECT_EQ(book.stack->fetchPasswordItem("a.zip", 1), nullptr);
    EXPECT_EQ(context->objectWithID(id), nullptr);
    book.stack->saveContext();
    EXPECT_TRUE(Book().manager->retrievePasswords().isEmpty());
}

TEST(VQCoreDataStack, AStoreThatDoesNotLoadFindsNothingAndSavesNothing)
{
    // A folder where the store file should be.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
        QStringLiteral("/Broken");
    // A directory of that name cannot be opened as a database file, so loading has to fail.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/PasswordItems.sqlite")));
    Book book(folder);
    EXPECT_FALSE(book.loaded);
    EXPECT_FALSE(book.container->loadError().isEmpty());
    // The insert has no result to check; it must simply leave nothing behind.
    book.manager->insertCompressPasswordWithPassword(QStringLiteral("x"));
    EXPECT_TRUE(book.manager->retrieveCompressPassword().isEmpty());
    EXPECT_FALSE(book.stack->saveContext());
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/PasswordItems.sqlite")).isDir());
}

TEST(VQCoreDataStack, AFileThatIsNoStoreIsLeftAsItIs)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
        QStringLiteral("/Garbage");
    // Random bytes are not a database, so the load fails although the file can be read.
    const QByteArray garbage = VQTest::randomBytes(8192);
    ASSERT_TRUE(VQTest::writeFile(folder + QStringLiteral("/PasswordItems.sqlite"), garbage));
    Book book(folder);
    EXPECT_FALSE(book.loaded);
    // A write after the failed load is the risk here: it must not replace the contents with a new
    // store.
    book.manager->insertCompressPasswordWithPassword(QStringLiteral("x"));
    EXPECT_EQ(VQTest::readFile(folder + QStringLiteral("/PasswordItems.sqlite")), garbage);
}

// Finding a password and inserting it must be one step. If two threads could both look before
// either inserts, the same text would be stored twice.
TEST(VQPasswordManager, ThreadsStoringOnePasswordStoreItOnce)
{
    Book book;
    QList<QThread*> threads;
    for (int t = 0; t < 6; ++t) {
        threads.append(QThread::create([&book] {
            // Six threads make 20 inserts each, 120 in all, but i % 4 yields only the texts "same
            // 0" to "same 3", so four records must remain.
            for (int i = 0; i < 20; ++i)
                book.manager->insertCompressPasswordWithPassword(
                    QStringLiteral("same %1").arg(i % 4));
        }));
        threads.last()->start();
    }
    for (QThread* thread : threads) {
        // A QThread must have finished before it is deleted.
        thread->wait();
        delete thread;
    }
    // A request without conditions fetches all records, so duplicates are counted too and not
    // hidden by the limit of five.
    const auto all = book.stack->backgroundContext()->fetch<CompressPassword>(VQFetchRequest());
    EXPECT_EQ(all.size(), 4);
}

TEST(VQPasswordManager, NotesComeInTheOrderTheyWereMade)
{
    Book book;
    const auto context = book.stack->backgroundContext();
    for (const char* password : {"zeta", "alpha", "mid"}) {
        // The lookup and the insert share one block, so no other work of the context can come
        // between them.
        context->performAndWait([&] {
            if (!book.stack->fetchPasswordNote(QString::fromUtf8(password)))
                context->insertNew<PassowrdNote>()->setPassword(QString::fromUtf8(password));
        });
    }
    context->insertNew<PassowrdNote>(); // a note without password is skipped
    book.stack->saveContext();
    // These words are in neither alphabetical nor reverse order, so only the order of creation
    // gives this list.
    EXPECT_EQ(Book().manager->retrievePasswordNotes(), (QStringList{"zeta", "alpha", "mid"}));
    EXPECT_NE(book.stack->fetchPasswordNote(QStringLiteral("alpha")), nullptr);
    // The lookup distinguishes upper and lower case.
    EXPECT_EQ(book.stack->fetchPasswordNote(QStringLiteral("Alpha")), nullptr);
}

TEST(VQPasswordManager, AWorkingPasswordIsKeptForItsArchiveAndBecomesOneNote)
{
    Book book;
    int announced = 0;
    QObject context;
    VQNotificationCenter::defaultCenter().observe(
        QString::fromLatin1(VQPasswordManager::savedNewPasswordToNoteNotification), &context,
        [&](const QVariantMap&) { ++announced; });
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/x/a.zip"));
    // An empty password is refused and must not lead to a note or an announcement.
    EXPECT_FALSE(book.manager->rememberWorkingPassword(url, "a.zip", 10, QString()));
    // True is returned only when a new note was made, not whenever the password was stored.
    EXPECT_TRUE(book.manager->rememberWorkingPassword(url, "a.zip", 10, "pw"));
    // A second window, or the same archive again: the record is updated, no second note.
    EXPECT_FALSE(book.manager->rememberWorkingPassword(url, "a.zip", 10, "pw"));
    // The archive is new but the password is already noted, so the result is false although a
    // record for b.zip is written.
    EXPECT_FALSE(book.manager->rememberWorkingPassword(url, "b.zip", 20, "pw"));
    // Of the four calls only the second made a note, so there is one announcement.
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(Book().manager->retrievePasswordNotes(), QStringList{"pw"});
    EXPECT_EQ(book.manager->retrievePasswordMatching("a.zip", 10), QString("pw"));
    EXPECT_EQ(book.manager->retrievePasswordMatching("b.zip", 20), QString("pw"));
}

TEST(VQPasswordManager, WithoutAStackNothingIsFoundOrStored)
{
    // The manager asks this function for its stack, so it can be constructed with none. Stores
    // then do nothing and lookups come back empty.
    VQPasswordManager manager([] { return static_cast<VQCoreDataStack*>(nullptr); });
    manager.insertCompressPasswordWithPassword(QStringLiteral("x"));
    manager.updatePasswordWithUrl(QUrl::fromLocalFile(QStringLiteral("/a.zip")), "a.zip", 1, "p");
    EXPECT_TRUE(manager.retrievePasswords().isEmpty());
    EXPECT_FALSE(manager.retrievePasswordMatching("a.zip", 1).has_value());
    EXPECT_EQ(manager.stack(), nullptr);
}
