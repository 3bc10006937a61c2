// The shape of an object store: its entities, their attributes and the record class
// that stands for each entity. The password book's model is "PasswordItems".
#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class VQManagedObject;

struct VQAttributeDescription
{
    enum class Type { Text, Integer64, Date };
    QString name;
    Type type = Type::Text;
};

struct VQEntityDescription
{
    QString name;
    QList<VQAttributeDescription> attributes;
    std::function<std::shared_ptr<VQManagedObject>()> makeRecord;

    const VQAttributeDescription* attribute(const QString& attributeName) const;
};

class VQManagedObjectModel
{
public:
    VQManagedObjectModel(QString name, QList<VQEntityDescription> entities);

    QString name() const { return m_name; }
    const QList<VQEntityDescription>& entities() const { return m_entities; }
    const VQEntityDescription* entity(const QString& entityName) const;

    /// The password book: PasswordItem, PassowrdNote and CompressPassword.
    static std::shared_ptr<const VQManagedObjectModel> passwordItems();

private:
    QString m_name;
    QList<VQEntityDescription> m_entities;
};
