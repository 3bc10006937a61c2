// The pages of the welcome window, in their order. A page's raw value names it in the
// pager and names the page controller that the pager makes for it.
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

enum class VQTutorials {
    finderExtension, // set up the file-manager commands
    openWith, // open archives with BrennApp
};

namespace VQTutorialsCases {
/// Every page, in order.
QList<VQTutorials> allCases();
QString rawValue(VQTutorials page);
std::optional<VQTutorials> fromRawValue(const QString& rawValue);
} // namespace VQTutorialsCases

Q_DECLARE_METATYPE(VQTutorials)
