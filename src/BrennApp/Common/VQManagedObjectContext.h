// The working context of an object store over one SQLite connection. Inserts, changes
// and deletions run at once inside an open transaction, so that the context's own
// fetches see them, and become lasting at save(). Every operation holds the context's
// recursive lock; performAndWait gives a caller the context to itself for several steps.
#pragma once

#include "VQFetchRequest.h"
#include "VQManagedObject.h"
#include "VQManagedObjectModel.h"

#include <QMutex>
#include <QString>

#include <functional>
#include <map>
#include <memory>

struct sqlite3;

class VQManagedObjectContext : public std::enable_shared_from_this<VQManagedObjectContext>
{
public:
    /// Takes over database (closed with the context). A null database stands for a
    /// store that could not be loaded: fetches give nothing and every save fails.
    VQManagedObjectContext(std::shared_ptr<const VQManagedObjectModel> model, sqlite3* database);
    ~VQManagedObjectContext();
    VQManagedObjectContext(const VQManagedObjectContext&) = delete;
    VQManagedObjectContext& operator=(const VQManagedObjectContext&) = delete;

    /// Runs work with the lock held; calls may nest, from work too.
    void performAndWait(const std::function<void()>& work) const;

    /// A new record of the entity with every attribute absent (integers 0); null for an
    /// entity the model lacks.
    std::shared_ptr<VQManagedObject> insertNewObject(const QString& entityName);
    template<class Record>
    std::shared_ptr<Record> insertNew()
    {
        return std::dynamic_pointer_cast<Record>(insertNewObject(Record::entityName()));
    }
    /// The record with that identity in this context; null when there is none.
    std::shared_ptr<VQManagedObject> objectWithID(const VQManagedObjectID& objectID);
    void deleteObject(const std::shared_ptr<VQManagedObject>& object);

    /// The matching records, pending changes of this context included. On failure an
    /// empty list, with the reason in error.
    QList<std::shared_ptr<VQManagedObject>> executeFetchRequest(const VQFetchRequest& request,
                                                                QString* error = nullptr);
    template<class Record>
    QList<std::shared_ptr<Record>> fetch(VQFetchRequest request, QString* error = nullptr)
    {
        request.entityName = Record::entityName();
        QList<std::shared_ptr<Record>> records;
        for (const auto& object : executeFetchRequest(request, error)) {
            if (auto record = std::dynamic_pointer_cast<Record>(object))
                records.append(record);
        }
        return records;
    }

    bool hasChanges() const;
    /// Makes the pending changes lasting. On failure they stay pending, and the next
    /// save tries them again; error receives the reason.
    bool save(QString* error = nullptr);

    void setAutomaticallyMergesChangesFromParent(bool merges);
    bool automaticallyMergesChangesFromParent() const;

private:
    friend class VQManagedObject;

    struct Statement
    {
        QString sql;
        QVariantList parameters;
    };

    void updateAttribute(VQManagedObject* object, const QString& attribute, const QVariant& value);
    bool run(const Statement& statement, QString* error = nullptr);
    void record(const Statement& statement);
    bool recover(QString* error = nullptr);
    qint64 nextRowID(const VQEntityDescription& entity);
    std::shared_ptr<VQManagedObject> registered(const VQEntityDescription& entity, qint64 rowID,
                                                const QVariantMap& values);
    QString lastError() const;

    const std::shared_ptr<const VQManagedObjectModel> m_model;
    sqlite3* m_database = nullptr;
    mutable QRecursiveMutex m_mutex;
    /// Every change since the last save, in order, to be replayed when SQLite dropped
    /// the open transaction (a failed statement or commit).
    QList<Statement> m_journal;
    bool m_hasChanges = false;
    bool m_inTransaction = false;
    bool m_broken = false;
    bool m_mergesChanges = false;
    std::map<QString, qint64> m_nextRowIDs;
    std::map<std::pair<QString, qint64>, std::weak_ptr<VQManagedObject>> m_objects;
};
