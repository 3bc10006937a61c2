/*
 * Lists the welcome pages and maps them to and from their texts. fromRawValue() searches
 * allCases() by way of rawValue(), so a page must be in both to be found.
 */
#include "VQTutorials.h"

QList<VQTutorials> VQTutorialsCases::allCases()
{
    return {VQTutorials::finderExtension, VQTutorials::openWith};
}

QString VQTutorialsCases::rawValue(VQTutorials page)
{
    switch (page) {
    case VQTutorials::finderExtension:
        return QStringLiteral("finderExtension");
    case VQTutorials::openWith:
        return QStringLiteral("openWith");
    }
    // Reached only by a value outside the enumeration.
    return QString();
}

std::optional<VQTutorials> VQTutorialsCases::fromRawValue(const QString& rawValue)
{
    for (VQTutorials page : allCases()) {
        if (VQTutorialsCases::rawValue(page) == rawValue)
            return page;
    }
    return std::nullopt;
}
