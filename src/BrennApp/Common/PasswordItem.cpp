/*
 * Maps typed fields onto the named values of the managed object. Text fields pass through textOf
 * and variantOf, which turn an invalid QVariant into an absent optional and back. A getter and its
 * setter must use the same key string, since nothing else ties them together.
 */
#include "PasswordItem.h"

namespace {
std::optional<QString> textOf(const QVariant& value)
{
    // The type is checked rather than converted, so a stored number reads as absent, while an
    // empty string stays a present, empty text.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

QVariant variantOf(const std::optional<QString>& text)
{
    return text ? QVariant(*text) : QVariant();
}
} // namespace

std::optional<QString> PasswordItem::fileName() const
{
    return textOf(primitiveValue(QStringLiteral("fileName")));
}

void PasswordItem::setFileName(const std::optional<QString>& fileName)
{
    setPrimitiveValue(QStringLiteral("fileName"), variantOf(fileName));
}

std::optional<QString> PasswordItem::type() const
{
    return textOf(primitiveValue(QStringLiteral("type")));
}

void PasswordItem::setType(const std::optional<QString>& type)
{
    setPrimitiveValue(QStringLiteral("type"), variantOf(type));
}

qint64 PasswordItem::size() const
{
    // An unset or unconvertible value gives 0, so a missing size cannot be told from a size of 0.
    return primitiveValue(QStringLiteral("size")).toLongLong();
}

void PasswordItem::setSize(qint64 size)
{
    setPrimitiveValue(QStringLiteral("size"), size);
}

std::optional<QString> PasswordItem::md5() const
{
    return textOf(primitiveValue(QStringLiteral("md5")));
}

void PasswordItem::setMd5(const std::optional<QString>& md5)
{
    setPrimitiveValue(QStringLiteral("md5"), variantOf(md5));
}

std::optional<QString> PasswordItem::password() const
{
    return textOf(primitiveValue(QStringLiteral("password")));
}

void PasswordItem::setPassword(const std::optional<QString>& password)
{
    setPrimitiveValue(QStringLiteral("password"), variantOf(password));
}

std::optional<QDateTime> PasswordItem::lastUpdateDate() const
{
    const QVariant value = primitiveValue(QStringLiteral("lastUpdateDate"));
    // As with the texts, another type than QDateTime counts as no date.
    if (value.typeId() != QMetaType::QDateTime)
        return std::nullopt;
    return value.toDateTime();
}

void PasswordItem::setLastUpdateDate(const std::optional<QDateTime>& date)
{
    setPrimitiveValue(QStringLiteral("lastUpdateDate"), date ? QVariant(*date) : QVariant());
}
