/*
 * Reads and changes a record's values under its context's lock. Once the context is gone, reads
 * return the last values held and changes are dropped.
 */
#include "VQManagedObject.h"

#include "VQManagedObjectContext.h"

bool VQManagedObject::isDeleted() const
{
    const auto context = m_context.lock();
    if (!context)
        return m_deleted;
    bool deleted = false;
    context->performAndWait([&] { deleted = m_deleted; });
    return deleted;
}

QVariant VQManagedObject::primitiveValue(const QString& attribute) const
{
    const auto context = m_context.lock();
    if (!context)
        return m_values.value(attribute);
    QVariant value;
    context->performAndWait([&] { value = m_values.value(attribute); });
    return value;
}

void VQManagedObject::setPrimitiveValue(const QString& attribute, const QVariant& value)
{
    const auto context = m_context.lock();
    if (!context)
        return;
    // The context checks the attribute and the deleted state under its lock, so neither is tested
    // here.
    context->updateAttribute(this, attribute, value);
}
