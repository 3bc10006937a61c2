/*
 * Turns a text into its digest; an empty text also gives 32 digits.
 */
#include "StringMD5.h"

#include <QCryptographicHash>

QString md5(const QString& text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}
