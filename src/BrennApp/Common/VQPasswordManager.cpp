/*
 * Reads and changes the password book through the stack that the provider supplies. Each operation
 * asks for the stack first and gives an empty or false result when there is none. Where a record
 * may be added, lookup, insert and save run inside one performAndWait on the background context.
 * That lock is recursive, so operations on the same context may be nested in it.
 */
#include "VQPasswordManager.h"

#include "StringMD5.h"
#include "VQCoreDataStack.h"
#include "VQManagedObjectContext.h"
#include "VQNotificationCenter.h"

#include <QFileInfo>

VQPasswordManager& VQPasswordManager::shared()
{
    static VQPasswordManager manager([] { return VQCoreDataStack::applicationStack(); });
    return manager;
}

VQPasswordManager::VQPasswordManager(std::function<VQCoreDataStack*()> stackProvider)
    : m_stackProvider(std::move(stackProvider))
{ }

VQCoreDataStack* VQPasswordManager::stack()
{
    // Guards only the taking of the stack; records are protected by the context's own lock. The
    // provider runs with this non-recursive mutex held, so it must not call stack() on the same
    // manager.
    QMutexLocker lock(&m_mutex);
    if (!m_stackTaken) {
        m_stack = m_stackProvider ? m_stackProvider() : nullptr;
        // A stack asked for before the delegate exists is asked for again later.
        m_stackTaken = m_stack != nullptr;
    }
    return m_stack;
}

QStringList VQPasswordManager::retrievePasswords()
{
    QStringList passwords;
    if (VQCoreDataStack* book = stack()) {
        for (const auto& item : book->fetchAllPasswordItems()) {
            // A record whose password is absent is left out, so the list can be shorter than the
            // number of records.
            if (const auto password = item->password())
                passwords.append(*password);
        }
    }
    return passwords;
}

std::optional<QString> VQPasswordManager::retrievePasswordMatching(const QString& fileName,
                                                                   qint64 size)
{
    VQCoreDataStack* book = stack();
    if (!book)
        return std::nullopt;
    const auto item = book->fetchPasswordItem(fileName, size);
    // No record and a record without a password give the same answer, nullopt.
    return item ? item->password() : std::nullopt;
}

void VQPasswordManager::updatePasswordWithUrl(const QUrl& url, const QString& name, qint64 size,
                                              const QString& password)
{
    VQCoreDataStack* book = stack();
    if (!book)
        return;
    const auto context = book->backgroundContext();
    // Lookup and insert under one lock, so that two saves of one archive make one record.
    context->performAndWait([&] {
        // A known archive gets the new password but keeps the name, type and md5 it was first
        // stored with.
        if (const auto item = book->fetchPasswordItem(name, size)) {
            item->setPassword(password);
            item->setSize(size);
        } else if (const auto created = book->newPasswordItem()) {
            const QString fileName = url.fileName();
            const int dot = fileName.lastIndexOf(QLatin1Char('.'));
            created->setFileName(name);
            // The type is the text after the last dot of the URL's file name: "a.tar.gz" gives
            // "gz". "README" (dot is -1) and ".zip" (dot is 0) give an empty type, so a leading
            // dot does not count as the start of an extension.
            created->setType(dot > 0 ? fileName.mid(dot + 1) : QString());
            created->setSize(size);
            // The digest is taken from the name, not from the archive's contents.
            created->setMd5(md5(name));
            created->setPassword(password);
        }
        book->saveContext();
    });
}

bool VQPasswordManager::rememberWorkingPassword(const QUrl& url, const QString& name, qint64 size,
                                                const QString& password)
{
    if (password.isEmpty())
        return false;
    // This runs before the search for a note and takes the lock on its own, so the archive's
    // record is updated even when the note exists and the result is false.
    updatePasswordWithUrl(url, name, size, password);
    VQCoreDataStack* book = stack();
    if (!book)
        return false;
    bool inserted = false;
    const auto context = book->backgroundContext();
    // Lookup and insert under one lock: two windows remembering one password make one note.
    context->performAndWait([&] {
        // Leaves only the lambda; inserted stays false, so nothing is announced.
        if (book->fetchPasswordNote(password))
            return;
        if (const auto note = context->insertNew<PassowrdNote>()) {
            note->setPassword(password);
            book->saveContext();
            inserted = true;
        }
    });
    // Posted after performAndWait has returned, because on the GUI thread the observers run inside
    // post and would otherwise run with this call's lock on the context held.
    if (inserted)
        VQNotificationCenter::defaultCenter().post(
            QString::fromLatin1(savedNewPasswordToNoteNotification));
    return inserted;
}

QStringList VQPasswordManager::retrievePasswordNotes()
{
    QStringList passwords;
    if (VQCoreDataStack* book = stack()) {
        // An unconfigured request is enough, as fetch fills in the entity name from the record
        // class.
        for (const auto& note : book->backgroundContext()->fetch<PassowrdNote>(VQFetchRequest())) {
            if (const auto password = note->password())
                passwords.append(*password);
        }
    }
    return passwords;
}

QStringList VQPasswordManager::retrieveCompressPassword()
{
    QStringList passwords;
    if (VQCoreDataStack* book = stack()) {
        // Which records count as recent, and their order, is decided by the stack's fetch; this
        // loop keeps that order.
        for (const auto& record : book->fetchRecentCompressPasswords()) {
            if (const auto password = record->password())
                passwords.append(*password);
        }
    }
    return passwords;
}

namespace {
// Stores a record of password unless lookup finds one. Lookup and insert hold one lock, so
// that two threads storing one password store it once. True when the record was added.
template<class Record>
bool insertUnlessKnown(VQCoreDataStack* book, const QString& password,
                       const std::function<bool(const QString&)>& known)
{
    if (!book)
        return false;
    bool inserted = false;
    const auto context = book->backgroundContext();
    context->performAndWait([&] {
        // The lookup must stay inside the lock. Outside it, two threads could both find nothing
        // and both insert.
        if (known(password))
            return;
        // insertNew gives null when the model lacks the entity or its factory makes another class;
        // the function then returns false.
        if (const auto record = context->insertNew<Record>()) {
            record->setPassword(password);
            book->saveContext();
            inserted = true;
        }
    });
    return inserted;
}
} // namespace

void VQPasswordManager::insertCompressPasswordWithPassword(const QString& password)
{
    // book may be null here: the lambda uses it only after insertUnlessKnown has checked it.
    VQCoreDataStack* book = stack();
    insertUnlessKnown<CompressPassword>(book, password, [book](const QString& text) {
        return book->fetchCompressPassword(text) != nullptr;
    });
}

bool VQPasswordManager::insertPasswordNote(const QString& password)
{
    VQCoreDataStack* book = stack();
    return insertUnlessKnown<PassowrdNote>(book, password, [book](const QString& text) {
        return book->fetchPasswordNote(text) != nullptr;
    });
}
