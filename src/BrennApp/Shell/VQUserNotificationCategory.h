// What a user notification says and which buttons it offers: the content of one
// notification and the categories of finished archive and extraction tasks.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>

struct VQNotificationContent
{
    QString title;
    std::optional<QString> body;
    /// None: deliver now.
    std::optional<QDateTime> fireDate;
    /// None: the desktop's own sound.
    std::optional<QString> soundName;
    QTimeZone timeZone = QTimeZone::systemTimeZone();
    std::optional<QString> categoryIdentifier;
};

enum class VQUserNotificationActionOption : int { ignore = 0, bringToForground = 1, close = 2 };

/// One category: its identifier and, in parallel, its actions' identifiers, titles and
/// options (at least as many identifiers as titles).
struct VQUserNotificationCategory
{
    std::optional<QString> categoryIdentifier;
    std::optional<QStringList> actionIdentifiers;
    std::optional<QStringList> actionTitles;
    std::optional<QList<VQUserNotificationActionOption>> actionOptions;

    bool hasOption(VQUserNotificationActionOption option) const
    {
        return actionOptions && actionOptions->contains(option);
    }
};

namespace VQNotificationIdentifiers {
inline constexpr char kArchiveCategory[] = "kArchiveCategory";
inline constexpr char kExtractCategory[] = "kExtractCategory";
inline constexpr char CloseIdentifier[] = "CloseIdentifier";
inline constexpr char ArchiveIdentifier[] = "ArchiveIdentifier";
inline constexpr char ExtractIdentifier[] = "ExtractIdentifier";
/// The offer of a new download where no tray shows the status popover, and its button.
inline constexpr char kAutoExtractCategory[] = "kAutoExtractCategory";
inline constexpr char AutoExtractIdentifier[] = "AutoExtractIdentifier";
} // namespace VQNotificationIdentifiers
