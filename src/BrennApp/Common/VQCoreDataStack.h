// The gateway to the password book: one working context, made on first use, through which
// every fetch, insert, delete and save of password records goes. Safe from any thread;
// use backgroundContext()->performAndWait for several steps that must not interleave.
#pragma once

#include "CompressPassword.h"
#include "PassowrdNote.h"
#include "PasswordItem.h"

#include <QList>
#include <QMutex>

#include <functional>
#include <memory>

class VQManagedObjectContext;
class VQPersistentContainer;

class VQCoreDataStack
{
public:
    explicit VQCoreDataStack(std::shared_ptr<VQPersistentContainer> persistentContainer);
    virtual ~VQCoreDataStack();

    std::shared_ptr<VQPersistentContainer> persistentContainer() const { return m_container; }

    virtual std::shared_ptr<VQManagedObjectContext> backgroundContext();
    /// A new, unsaved record dated now, other attributes unset.
    virtual std::shared_ptr<PasswordItem> newPasswordItem();
    /// The first record with exactly this name and size, or null.
    virtual std::shared_ptr<PasswordItem> fetchPasswordItem(const QString& fileName, qint64 size);
    /// Writes pending changes, if any. A failure is printed and the changes stay pending;
    /// the result tells whether everything is saved.
    virtual bool saveContext();
    /// Every record, oldest first.
    virtual QList<std::shared_ptr<PasswordItem>> fetchAllPasswordItems();
    virtual std::shared_ptr<PassowrdNote> fetchPasswordNote(const QString& password);
    /// At most five, the most recently inserted first.
    virtual QList<std::shared_ptr<CompressPassword>> fetchRecentCompressPasswords();
    virtual std::shared_ptr<CompressPassword> fetchCompressPassword(const QString& password);

    /// The application's stack, as the application delegate hands it out; null before
    /// the delegate installed its provider.
    static VQCoreDataStack* applicationStack();
    static void setApplicationStackProvider(std::function<VQCoreDataStack*()> provider);

private:
    const std::shared_ptr<VQPersistentContainer> m_container;
    QMutex m_contextMutex;
    std::shared_ptr<VQManagedObjectContext> m_backgroundContext;
};
