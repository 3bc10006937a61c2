// A record of an object store, owned by the context that fetched or inserted it. Reading
// and changing it is safe from any thread: each access takes the context's lock. A change
// stays pending in the context until the context is saved.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

class VQManagedObjectContext;

struct VQManagedObjectID
{
    QString entityName;
    qint64 rowID = 0;

    bool isNull() const { return entityName.isEmpty(); }
    bool operator==(const VQManagedObjectID&) const = default;
};

class VQManagedObject
{
public:
    virtual ~VQManagedObject() = default;

    VQManagedObjectID objectID() const { return {m_entityName, m_rowID}; }
    QString entityName() const { return m_entityName; }
    bool isDeleted() const;

protected:
    VQManagedObject() = default;
    /// The attribute's value: invalid when absent.
    QVariant primitiveValue(const QString& attribute) const;
    void setPrimitiveValue(const QString& attribute, const QVariant& value);

private:
    friend class VQManagedObjectContext;

    std::weak_ptr<VQManagedObjectContext> m_context;
    QString m_entityName;
    qint64 m_rowID = 0;
    QVariantMap m_values;
    bool m_deleted = false;
};
