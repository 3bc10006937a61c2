// The interface texts shipped with the program: one table per language, each the union
// of the JSON files that the program's resources hold under ":/strings/<language>/".
// Loaded once, at the first lookup; safe from any thread.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

class VQStringTables
{
public:
    /// The languages that have a table, sorted ("en", "zh-Hans", ...).
    static QStringList languages();
    /// Whether language has a table.
    static bool hasLanguage(const QString& language);
    /// The text of key in language's table, absent when the language or the key is missing.
    static std::optional<QString> text(const QString& language, const QString& key);
    /// The whole table of a language (empty for an unknown language).
    static QHash<QString, QString> table(const QString& language);

private:
    struct Tables;
    static const Tables& tables();
};
