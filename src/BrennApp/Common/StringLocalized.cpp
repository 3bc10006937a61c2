/*
 * Looks a key up in a chain of tables and falls back to readable text rather than failing: current
 * language, then English, then the key itself.
 */
#include "StringLocalized.h"

#include "VQStringTables.h"
#include "VQUtil.h"

#include "VQArchiveKit/VQArchiveKit.h"

namespace {
const QString kFallbackLanguage = QStringLiteral("en");
}

QString localized(const QString& key)
{
    if (const auto text = VQStringTables::text(VQUtil::currentLanguage(), key))
        return *text;
    if (const auto text = VQStringTables::text(kFallbackLanguage, key))
        return *text;
    return key;
}

QString localized(const char* key)
{
    return localized(QString::fromUtf8(key));
}

QString systemLocalized(const QString& key, const QString& fallback)
{
    // This lookup does not try English; a missing text goes straight to the caller's fallback.
    if (const auto text = VQStringTables::text(VQUtil::preferredLanguage(), key))
        return *text;
    return fallback.isEmpty() ? key : fallback;
}

void installLocalizer()
{
    VQArchiveKit::setLocalizer([](const QString& key) { return localized(key); });
}
