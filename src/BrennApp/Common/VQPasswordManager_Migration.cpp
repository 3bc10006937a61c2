/*
 * Carries password notes from the stores of earlier products into the password book. All existing
 * stores are read into one list, the list is imported under the context's lock, and only then are
 * store files removed. A failed read holds back only its own store, while a failed import holds
 * back every store that was found. A repeated run adds no second note for a password already in
 * the book.
 */
#include "VQCoreDataStack.h"
#include "VQManagedObjectContext.h"
#include "VQPasswordManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sqlite3.h>

namespace {
const char kLegacyStoreName[] = "PasswordItems.sqlite";
// The store and the files SQLite keeps beside it.
const char* const kLegacyStoreSuffixes[] = {"", "-wal", "-shm", "-journal"};
} // namespace

QStringList VQPasswordManager::legacyFolders()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return {};
    return {base + QStringLiteral("/Quillbox"), base + QStringLiteral("/Brenn Unpacker")};
}

bool VQPasswordManager::readLegacyNotes(const QString& databasePath, QStringList* passwords)
{
    sqlite3* database = nullptr;
    // Read-only: the file belongs to another product until the import has succeeded.
    if (sqlite3_open_v2(QFile::encodeName(databasePath).constData(), &database,
                        SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually gives a handle even when opening fails, and it has to be closed; closing
        // null does nothing.
        sqlite3_close_v2(database);
        return false;
    }
    // Tell a database without notes (nothing to import) from a file that is no database.
    bool readable = false;
    sqlite3_stmt* statement = nullptr;
    // Opening does not yet read the file's contents. This query does, so a file that is no
    // database fails here.
    if (sqlite3_prepare_v2(database, "SELECT count(*) FROM sqlite_master", -1, &statement,
                           nullptr) == SQLITE_OK)
        readable = sqlite3_step(statement) == SQLITE_ROW;
    sqlite3_finalize(statement);
    statement = nullptr;
    if (!readable) {
        sqlite3_close_v2(database);
        return false;
    }
    bool complete = true;
    // A store without this table fails to prepare, which leaves complete true: it has no notes to
    // import.
    if (sqlite3_prepare_v2(database, "SELECT ZPASSWORD FROM ZPASSOWRDNOTE", -1, &statement,
                           nullptr) == SQLITE_OK) {
        int rc = SQLITE_OK;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            if (sqlite3_column_type(statement, 0) != SQLITE_TEXT)
                continue;
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            // The byte count is asked for after the text, so it is the length of the UTF-8 form,
            // and passing it keeps any embedded zero characters.
            passwords->append(QString::fromUtf8(text, sqlite3_column_bytes(statement, 0)));
        }
        // The loop also ends on an error, and only SQLITE_DONE means that every row was read.
        // Passwords gathered before an error stay in the list and are still imported.
        complete = rc == SQLITE_DONE;
    }
    sqlite3_finalize(statement);
    sqlite3_close_v2(database);
    return complete;
}

void VQPasswordManager::migratePasswordNote()
{
    const QStringList folders = legacyFolders();
    QStringList passwords;
    // readOk and hadStore run parallel to folders, so each pass of the loop must append to both;
    // the removal loop reads them by the same index.
    QList<bool> readOk;
    QList<bool> hadStore;
    for (const QString& folder : folders) {
        const QString store = folder + QLatin1Char('/') + QLatin1String(kLegacyStoreName);
        const bool exists = QFileInfo::exists(store);
        hadStore.append(exists);
        readOk.append(exists ? readLegacyNotes(store, &passwords) : true);
    }

    // Stays true when there is nothing to import, so a store that was read and holds no notes is
    // removed too.
    bool imported = true;
    if (!passwords.isEmpty()) {
        VQCoreDataStack* book = stack();
        if (!book) {
            imported = false;
        } else {
            const auto context = book->backgroundContext();
            context->performAndWait([&] {
                for (const QString& password : std::as_const(passwords)) {
                    // Each note is saved before the next lookup, so a password found in both
                    // stores becomes one note.
                    if (password.isEmpty() || book->fetchPasswordNote(password))
                        continue;
                    if (const auto note = context->insertNew<PassowrdNote>()) {
                        note->setPassword(password);
                        // saveContext stands on the left so that it runs even after an earlier
                        // failure; with the operands swapped, && would skip it. Once false,
                        // imported stays false.
                        imported = book->saveContext() && imported;
                    } else {
                        imported = false;
                    }
                }
            });
        }
    }

    // A store goes only once its notes are safely in the book; the folder goes only when
    // nothing else of the earlier product is left in it.
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const QString& folder = folders.at(i);
        if (!QFileInfo(folder).isDir())
            continue;
        // If the first store was read, the second was not, and the import succeeded, the first is
        // removed and the second kept. A folder without a store passes, so leftover side files are
        // cleared.
        if (hadStore.at(i) && !(readOk.at(i) && imported))
            continue;
        for (const char* suffix : kLegacyStoreSuffixes)
            QFile::remove(folder + QLatin1Char('/') + QLatin1String(kLegacyStoreName) +
                          QLatin1String(suffix));
        // rmdir removes only an empty folder, so one with other files stays.
        QDir().rmdir(folder);
    }
}
