/*
 * Keeps the note's text as a named value of the managed object; no password is stored as an
 * invalid QVariant.
 */
#include "PassowrdNote.h"

std::optional<QString> PassowrdNote::password() const
{
    const QVariant value = primitiveValue(QStringLiteral("password"));
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

void PassowrdNote::setPassword(const std::optional<QString>& password)
{
    setPrimitiveValue(QStringLiteral("password"), password ? QVariant(*password) : QVariant());
}
