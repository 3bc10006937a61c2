#include "StringLocalized.h"

QString localized(const QString& key)
{
    return key;
}

QString localized(const char* key)
{
    return localized(QString::fromUtf8(key));
}
