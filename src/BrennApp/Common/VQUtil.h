// The application's static helpers for its settings and surroundings: typed settings
// readers, the interface language, the program's own facts, a few facts about the
// machine, the list of files the program was asked to open, the masked password of a
// bullet field and the folder proposed for a new archive. Callable from any thread,
// apart from isDarkMode (GUI thread).
#pragma once

#include "VQSettingsKeys.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <optional>

class VQUserDefaults;

class VQUtil
{
public:
    // Settings in the application's own store. The readers never write.
    static VQUserDefaults& standardDefaults();
    /// The stored (or registered) value when it is an integer, else defaultValue.
    static qint64 integerForKey(const QString& key, qint64 defaultValue);
    static qint64 integerForKey(const VQIntegerSetting& setting);
    /// The stored (or registered) value when it is a boolean, else defaultValue.
    static bool boolForKey(const QString& key, bool defaultValue);
    static bool boolForKey(const VQBoolSetting& setting);
    /// Stores value under key (an invalid variant removes the key) and writes it out.
    static bool set(const QVariant& value, const QString& key);
    /// A run-time default for one key, held in memory until the process ends.
    static void registerDefault(const QString& key, const QVariant& value);

    // Interface language.
    /// The languages the program ships texts for.
    static QStringList languageList();
    /// The first of the user's languages that the program has texts for, else "en".
    static QString preferredLanguage();
    static QString preferredLanguage(const QStringList& uiLanguages, const QStringList& available);
    /// "VQLanguage" when it holds a text, else preferredLanguage().
    static QString currentLanguage();
    /// Stores language (or preferredLanguage() when the program has no texts for it)
    /// unless it is already current.
    static void setLanguage(const QString& language);

    // The program's own facts.
    static std::optional<QString> appVersion();
    static std::optional<QString> appDisplayName();
    static void setVersionAtFirstInstall(const std::optional<QString>& version);

    // The machine.
    /// Dark when the application palette's window colour is dark.
    static bool isDarkMode();
    static std::optional<QString> downloadsFolderPath();
    /// Type names for url(): a media class, or any MIME type name ("application/zip").
    static inline const QString kUTTypeImage = QStringLiteral("image");
    static inline const QString kUTTypeAudiovisualContent = QStringLiteral("audiovisual");
    /// Whether the type that the URL's extension names conforms to the given type.
    static bool url(const QUrl& url, const QString& conformsTo);
    /// The desktop entry of the installed application with that identifier.
    static std::optional<QUrl> appURL(const QString& bundleIdentifier);
    /// The maker's media player, plain edition first, then the pro edition.
    static std::optional<QUrl> installedPlayerAppURL();
    static std::optional<QStringList> webAdList();

    // Files the program was asked to open, kept in the application group's suite.
    static void setApplicationOpenFromFileUrls(const std::optional<QList<QUrl>>& urls);
    static std::optional<QList<QUrl>> applicationOpenFromFileUrls();

    /// A bullet field's state after one edit.
    struct MaskedPasswordEdit
    {
        QString password; // the real password
        QString maskedText; // one bullet per character of password
    };
    static inline const QChar kBullet = QChar(0x25CF);
    /// Applies one edit of a password field to the real password. oldText is the masked
    /// text kept from the previous call (or the field's text), caret the selection's
    /// location after the edit. Characters count as the user sees them.
    static MaskedPasswordEdit updateMaskedPassword(bool isSecure, const QString& oldText,
                                                   const QString& newText, const QString& password,
                                                   int caret);

    /// The folder proposed for an archive of these files (absolute paths, not empty):
    /// "FilesCompressFolder" when it names an existing place, else the one file's folder,
    /// else the deepest folder that holds every file.
    static QString defaultCompressDestination(const QStringList& filePaths);
};
