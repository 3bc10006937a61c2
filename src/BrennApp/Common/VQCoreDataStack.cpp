/*
 * Carries out the password book's fetches, inserts and saves on one lazily created context, so a
 * record inserted by one call is still pending in that context when saveContext runs. Inserting
 * and saving do their steps inside performAndWait; the fetches build a request and pass it
 * straight to the context. Separately, a provider function kept under its own mutex gives the rest
 * of the program access to the application's stack.
 */
#include "VQCoreDataStack.h"

#include "VQManagedObjectContext.h"
#include "VQPersistentContainer.h"

#include <QDateTime>

#include <cstdio>

namespace {
QMutex providerMutex;
// Created on first call, so it does not depend on the initialization order of other files. Callers
// must hold providerMutex while they use the reference.
std::function<VQCoreDataStack*()>& installedProvider()
{
    static std::function<VQCoreDataStack*()> provider;
    return provider;
}

template<class Record>
std::shared_ptr<Record> first(const QList<std::shared_ptr<Record>>& records)
{
    return records.isEmpty() ? nullptr : records.first();
}
} // namespace

VQCoreDataStack::VQCoreDataStack(std::shared_ptr<VQPersistentContainer> persistentContainer)
    : m_container(std::move(persistentContainer))
{ }

VQCoreDataStack::~VQCoreDataStack() = default;

std::shared_ptr<VQManagedObjectContext> VQCoreDataStack::backgroundContext()
{
    // Two threads asking for the first time at once must get the same context; the lock covers
    // only its creation and the copy of the pointer, not later work on it.
    QMutexLocker lock(&m_contextMutex);
    if (!m_backgroundContext)
        m_backgroundContext = m_container->newBackgroundContext();
    return m_backgroundContext;
}

std::shared_ptr<PasswordItem> VQCoreDataStack::newPasswordItem()
{
    const auto context = backgroundContext();
    std::shared_ptr<PasswordItem> item;
    // Insertion and dating form one step, so other work run through performAndWait does not see
    // the record without its date. Capturing by reference is fine because the call waits for the
    // block.
    context->performAndWait([&] {
        item = context->insertNew<PasswordItem>();
        if (item)
            item->setLastUpdateDate(QDateTime::currentDateTime());
    });
    return item;
}

std::shared_ptr<PasswordItem> VQCoreDataStack::fetchPasswordItem(const QString& fileName,
                                                                 qint64 size)
{
    VQFetchRequest request;
    request.equals = {{QStringLiteral("fileName"), fileName}, {QStringLiteral("size"), size}};
    return first(backgroundContext()->fetch<PasswordItem>(request));
}

bool VQCoreDataStack::saveContext()
{
    const auto context = backgroundContext();
    // Stays true when there is nothing to save, so callers see false only after a failed save.
    bool saved = true;
    context->performAndWait([&] {
        if (!context->hasChanges())
            return;
        QString error;
        saved = context->save(&error);
        if (!saved) {
            std::fprintf(stdout, "Save error %s\n", qPrintable(error));
            std::fflush(stdout);
        }
    });
    return saved;
}

QList<std::shared_ptr<PasswordItem>> VQCoreDataStack::fetchAllPasswordItems()
{
    VQFetchRequest request;
    request.sortKey = QStringLiteral("lastUpdateDate");
    return backgroundContext()->fetch<PasswordItem>(request);
}

std::shared_ptr<PassowrdNote> VQCoreDataStack::fetchPasswordNote(const QString& password)
{
    VQFetchRequest request;
    request.equals = {{QStringLiteral("password"), password}};
    return first(backgroundContext()->fetch<PassowrdNote>(request));
}

QList<std::shared_ptr<CompressPassword>> VQCoreDataStack::fetchRecentCompressPasswords()
{
    const QList<std::shared_ptr<CompressPassword>> all =
        backgroundContext()->fetch<CompressPassword>(VQFetchRequest());
    // Without a sort key this relies on the fetch returning records in insertion order. With 8
    // records mid(3) keeps indexes 3 to 7, and the reversal puts 7 first; with 5 or fewer all are
    // kept.
    QList<std::shared_ptr<CompressPassword>> recent =
        all.size() < 6 ? all : all.mid(all.size() - 5);
    std::reverse(recent.begin(), recent.end());
    return recent;
}

std::shared_ptr<CompressPassword> VQCoreDataStack::fetchCompressPassword(const QString& password)
{
    VQFetchRequest request;
    request.equals = {{QStringLiteral("password"), password}};
    return first(backgroundContext()->fetch<CompressPassword>(request));
}

VQCoreDataStack* VQCoreDataStack::applicationStack()
{
    std::function<VQCoreDataStack*()> provider;
    {
        // Only the copy is made under the lock. The provider runs after its release, so it may
        // itself install another provider without a deadlock.
        QMutexLocker lock(&providerMutex);
        provider = installedProvider();
    }
    return provider ? provider() : nullptr;
}

void VQCoreDataStack::setApplicationStackProvider(std::function<VQCoreDataStack*()> provider)
{
    QMutexLocker lock(&providerMutex);
    installedProvider() = std::move(provider);
}
