/*
 * Checks how passwords kept in SQLite stores under older data folders are taken into the current
 * password book, and what remains on disk afterwards. A test first lays down legacy folders, with
 * raw SQLite calls or plain files, then opens a Book and calls migratePasswordNote on its manager.
 * It then compares the notes with the expected list and looks at which folders and files are left.
 * The folder paths are shared between the tests, and the expected lists hold only notes the test
 * itself supplied, so each test counts on starting with an empty data location.
 */
#include "BrennApp/Common/VQCoreDataStack.h"
#include "BrennApp/Common/VQManagedObjectContext.h"
#include "BrennApp/Common/VQPasswordManager.h"
#include "BrennApp/Common/VQPersistentContainer.h"
#include "support/VQTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {
QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

// An earlier product's store: its notes table with one password per row (null for a
// row without text).
void makeLegacyStore(const QString& folder, const QList<std::optional<QString>>& passwords,
                     bool withTable = true)
{
    // An ASSERT in a void helper returns from the helper only. The calling test records the
    // failure but runs on, perhaps with a half-built store.
    ASSERT_TRUE(QDir().mkpath(folder));
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(
                  QFile::encodeName(folder + QStringLiteral("/PasswordItems.sqlite")).constData(),
                  &database),
              SQLITE_OK);
    const char* schema = withTable
        ? "CREATE TABLE ZPASSOWRDNOTE (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, "
          "ZPASSWORD VARCHAR)"
        : "CREATE TABLE ZOTHER (Z_PK INTEGER PRIMARY KEY)";
    ASSERT_EQ(sqlite3_exec(database, schema, nullptr, nullptr, nullptr), SQLITE_OK);
    for (const auto& password : passwords) {
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(database,
                                     "INSERT INTO ZPASSOWRDNOTE (Z_ENT, ZPASSWORD) VALUES (2, ?)",
                                     -1, &statement, nullptr),
                  SQLITE_OK);
        // The optional is unpacked here, but the branch below decides what is bound: QString("")
        // becomes a text of length zero, nullopt becomes SQL NULL. The importer thus meets both
        // kinds of blank row.
        const QByteArray text = password.value_or(QString()).toUtf8();
        if (password)
            sqlite3_bind_text(statement, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(statement, 1);
        ASSERT_EQ(sqlite3_step(statement), SQLITE_DONE);
        sqlite3_finalize(statement);
    }
    sqlite3_close(database);
}

// Wires container, stack and manager together. The manager's callback captures this and reads the
// stack at call time, so a Book must stay at its address while its manager is in use. An empty
// folder argument leaves the place to the container, and two such Books work on the same notes.
struct Book
{
    explicit Book(const QString& folder = QString())
        : container(std::make_shared<VQPersistentContainer>(VQManagedObjectModel::passwordItems(),
                                                            folder))
    {
        container->loadPersistentStores();
        stack = std::make_unique<VQCoreDataStack>(container);
        manager = std::make_unique<VQPasswordManager>([this] { return stack.get(); });
    }
    // Goes through the background context and saves at once, so the note is already in the book
    // when a migration starts.
    void addNote(const QString& password)
    {
        stack->backgroundContext()->insertNew<PassowrdNote>()->setPassword(password);
        stack->saveContext();
    }
    // Declaration order sets destruction order: the manager goes first, then the stack it asks
    // for, and the container last.
    std::shared_ptr<VQPersistentContainer> container;
    std::unique_ptr<VQCoreDataStack> stack;
    std::unique_ptr<VQPasswordManager> manager;
};

const QString kFirst = QStringLiteral("Quillbox");
const QString kSecond = QStringLiteral("Brenn Unpacker");
} // namespace

TEST(LegacyMigration, TheFoldersAreTheEarlierProductsDataFolders)
{
    // The order is part of the check, since the stores are read in this order and it decides the
    // order of the imported notes.
    EXPECT_EQ(VQPasswordManager::legacyFolders(),
              (QStringList{dataFolder() + QStringLiteral("/Quillbox"),
                           dataFolder() + QStringLiteral("/Brenn Unpacker")}));
}

TEST(LegacyMigration, ImportsNewNonEmptyPasswordsOnceAndRemovesTheStore)
{
    const QString folder = dataFolder() + QLatin1Char('/') + kSecond;
    makeLegacyStore(folder,
                    {QStringLiteral("a"), QString(""), QStringLiteral("b"), QStringLiteral("a"),
                     std::nullopt, QStringLiteral("it's \"q\"")});
    Book book;
    book.addNote(QStringLiteral("b"));
    book.manager->migratePasswordNote();
    // "b" was in the book beforehand and stays first. Of the six legacy rows "a" and the quoted
    // text are added, while the empty text, the null, the second "a" and the known "b" are
    // skipped. The quotes show that such characters come through unchanged.
    EXPECT_EQ(book.manager->retrievePasswordNotes(), (QStringList{"b", "a", "it's \"q\""}));
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the emptied folder goes too";
    EXPECT_EQ(Book().manager->retrievePasswordNotes().size(), 3) << "saved";

    book.manager->migratePasswordNote();
    EXPECT_EQ(book.manager->retrievePasswordNotes().size(), 3) << "nothing more on the next launch";
}

TEST(LegacyMigration, BothStoresAreReadInOrderAndOtherFilesOfTheProductStay)
{
    const QString first = dataFolder() + QLatin1Char('/') + kFirst;
    const QString second = dataFolder() + QLatin1Char('/') + kSecond;
    makeLegacyStore(first, {QStringLiteral("one"), QStringLiteral("two")});
    makeLegacyStore(second, {QStringLiteral("two"), QStringLiteral("three")});
    // This file belongs to no store, so the second folder must survive with just it inside. The
    // -wal file next to the first store has to go with the database, or that folder would not be
    // empty and could not disappear.
    ASSERT_TRUE(VQTest::writeFile(second + QStringLiteral("/preferences.plist"), "keep me"));
    ASSERT_TRUE(VQTest::writeFile(first + QStringLiteral("/PasswordItems.sqlite-wal"), ""));
    Book book;
    book.manager->migratePasswordNote();
    // "two" is in both stores but is listed once, at the place where the first store brought it
    // in.
    EXPECT_EQ(book.manager->retrievePasswordNotes(), (QStringList{"one", "two", "three"}));
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_EQ(VQTest::listTree(second), QStringList{QStringLiteral("preferences.plist")});
}

TEST(LegacyMigration, AStoreWithoutNotesTableOrAFolderWithoutStoreImportsNothing)
{
    const QString first = dataFolder() + QLatin1Char('/') + kFirst;
    const QString second = dataFolder() + QLatin1Char('/') + kSecond;
    // A readable database without the notes table counts as having nothing to import, so it is
    // removed like one that was imported. The second folder has no store at all and is removed as
    // well.
    makeLegacyStore(first, {}, false);
    ASSERT_TRUE(QDir().mkpath(second));
    Book book;
    book.manager->migratePasswordNote();
    EXPECT_TRUE(book.manager->retrievePasswordNotes().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_FALSE(QFileInfo::exists(second));
}

TEST(LegacyMigration, WithoutLegacyFoldersNothingHappens)
{
    Book book;
    // Taken after the Book is built, so files made by opening the book appear in both listings and
    // only the migration can cause a difference.
    const QStringList before = VQTest::listTree(dataFolder());
    book.manager->migratePasswordNote();
    EXPECT_EQ(VQTest::listTree(dataFolder()), before);
    EXPECT_TRUE(book.manager->retrievePasswordNotes().isEmpty());
}

TEST(LegacyMigration, AnUnreadableStoreIsKept)
{
    const QString folder = dataFolder() + QLatin1Char('/') + kFirst;
    // Random bytes are no SQLite database. Unlike a store that merely lacks the table, this one
    // cannot be read, so its contents must stay byte for byte.
    const QByteArray garbage = VQTest::randomBytes(4096);
    ASSERT_TRUE(VQTest::writeFile(folder + QStringLiteral("/PasswordItems.sqlite"), garbage));
    Book book;
    book.manager->migratePasswordNote();
    EXPECT_EQ(VQTest::readFile(folder + QStringLiteral("/PasswordItems.sqlite")), garbage);
}

TEST(LegacyMigration, AnImportThatCannotBeSavedKeepsTheLegacyStore)
{
    const QString legacy = dataFolder() + QLatin1Char('/') + kSecond;
    makeLegacyStore(legacy, {QStringLiteral("precious")});
    const QString broken = dataFolder() + QStringLiteral("/Broken");
    // A directory sits where the book's own database file belongs, so this Book cannot save. The
    // legacy store must then stay, because it still holds the one lasting copy of the password.
    ASSERT_TRUE(QDir().mkpath(broken + QStringLiteral("/PasswordItems.sqlite")));
    Book book(broken);
    book.manager->migratePasswordNote();
    EXPECT_TRUE(QFileInfo::exists(legacy + QStringLiteral("/PasswordItems.sqlite")));

    // The next launch, with a working book, imports and removes it.
    Book working;
    working.manager->migratePasswordNote();
    EXPECT_EQ(working.manager->retrievePasswordNotes(), QStringList{QStringLiteral("precious")});
    EXPECT_FALSE(QFileInfo::exists(legacy));
}
