/*
 * Describes the password book for the stores and contexts that work on it: each entity has a name,
 * typed attributes and a factory for its record class. Lookups scan the lists by exact name and
 * return pointers into the model itself, so a result is valid only while the model lives. The
 * shared model is built at first use and is const from then on.
 */
#include "VQManagedObjectModel.h"

#include "CompressPassword.h"
#include "PassowrdNote.h"
#include "PasswordItem.h"

const VQAttributeDescription* VQEntityDescription::attribute(const QString& attributeName) const
{
    for (const VQAttributeDescription& description : attributes) {
        if (description.name == attributeName)
            return &description;
    }
    return nullptr;
}

VQManagedObjectModel::VQManagedObjectModel(QString name, QList<VQEntityDescription> entities)
    : m_name(std::move(name))
    , m_entities(std::move(entities))
{ }

const VQEntityDescription* VQManagedObjectModel::entity(const QString& entityName) const
{
    for (const VQEntityDescription& description : m_entities) {
        if (description.name == entityName)
            return &description;
    }
    return nullptr;
}

std::shared_ptr<const VQManagedObjectModel> VQManagedObjectModel::passwordItems()
{
    using Type = VQAttributeDescription::Type;
    // These names become table and column names. VQPersistentContainer creates a table only when
    // it is absent, so an attribute added here gets no column in a store that already exists.
    static const auto model = std::make_shared<const VQManagedObjectModel>(
        QStringLiteral("PasswordItems"),
        QList<VQEntityDescription>{
            {PasswordItem::entityName(),
             {{QStringLiteral("fileName"), Type::Text},
              {QStringLiteral("type"), Type::Text},
              {QStringLiteral("size"), Type::Integer64},
              {QStringLiteral("md5"), Type::Text},
              {QStringLiteral("password"), Type::Text},
              {QStringLiteral("lastUpdateDate"), Type::Date}},
             [] { return std::make_shared<PasswordItem>(); }},
            {PassowrdNote::entityName(),
             {{QStringLiteral("password"), Type::Text}},
             [] { return std::make_shared<PassowrdNote>(); }},
            {CompressPassword::entityName(),
             {{QStringLiteral("password"), Type::Text}},
             [] { return std::make_shared<CompressPassword>(); }},
        });
    return model;
}
