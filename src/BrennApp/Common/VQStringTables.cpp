/*
 * Merges the JSON files of each language folder into one hash table and answers the lookups from
 * these tables. The first call of tables() loads everything into a local static, which C++
 * initialises once even when several threads arrive together. After that the data is only read, so
 * the lookups take no lock. A missing language or key is reported as absent, without trying
 * another language.
 */
#include "VQStringTables.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <map>

namespace {
const char kStringsRoot[] = ":/strings";
}

// The ordered map is what makes the result of languages() sorted.
struct VQStringTables::Tables
{
    std::map<QString, QHash<QString, QString>> byLanguage;
};

const VQStringTables::Tables& VQStringTables::tables()
{
    static const Tables loaded = [] {
        Tables result;
        const QDir root(QString::fromLatin1(kStringsRoot));
        const QStringList languages = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& language : languages) {
            // The entry is made before any file is read, so a folder without a usable file still
            // counts as a language, with an empty table.
            QHash<QString, QString>& table = result.byLanguage[language];
            const QDir folder(root.filePath(language));
            // Sorting by name fixes the merge order: if a.json and b.json both hold a key, the
            // text from b.json replaces the earlier one.
            const QStringList files =
                folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
            for (const QString& name : files) {
                QFile file(folder.filePath(name));
                if (!file.open(QIODevice::ReadOnly))
                    continue;
                QJsonParseError error;
                const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
                if (!document.isObject()) {
                    // A broken table is a build fault; say so where developers look.
                    std::fprintf(stderr, "String table %s is not a JSON object: %s\n",
                                 qPrintable(file.fileName()), qPrintable(error.errorString()));
                    continue;
                }
                const QJsonObject object = document.object();
                for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
                    // Values of other kinds, such as numbers or nested objects, are skipped
                    // without a message.
                    if (it.value().isString())
                        table.insert(it.key(), it.value().toString());
                }
            }
        }
        return result;
    }();
    return loaded;
}

QStringList VQStringTables::languages()
{
    QStringList names;
    for (const auto& [language, table] : tables().byLanguage)
        names.append(language);
    return names;
}

bool VQStringTables::hasLanguage(const QString& language)
{
    return tables().byLanguage.count(language) > 0;
}

std::optional<QString> VQStringTables::text(const QString& language, const QString& key)
{
    const auto& byLanguage = tables().byLanguage;
    const auto table = byLanguage.find(language);
    if (table == byLanguage.end())
        return std::nullopt;
    const auto entry = table->second.constFind(key);
    // An empty text counts as found; only an absent key gives nullopt.
    if (entry == table->second.cend())
        return std::nullopt;
    return *entry;
}

QHash<QString, QString> VQStringTables::table(const QString& language)
{
    const auto& byLanguage = tables().byLanguage;
    const auto table = byLanguage.find(language);
    // QHash shares its data until one side changes, so the copy is cheap and a caller's edits do
    // not reach the stored table.
    return table == byLanguage.end() ? QHash<QString, QString>() : table->second;
}
