// Sets up BrennApp's commands in this user's file managers, and takes them away again:
// Dolphin service menus, the Nautilus extension (or, without python3-nautilus, its
// Scripts menu), Nemo actions and Caja scripts. Only files carrying our marker are ever
// replaced or removed. `brenn-fm install-menus`, `remove-menus` and `menus-status` run it.
#pragma once

#include "Shared/WormMessage.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

class VQMenuInstaller
{
public:
    enum class NautilusMenus { automatic, python, scripts };

    struct Result
    {
        bool ok = false;
        /// The file managers whose commands are in place afterwards ("Dolphin", ...).
        QStringList fileManagers;
        QStringList notes;
        QString error;
        QJsonObject toJson() const;
    };

    /// program: the absolute path the menus run; archiveExtensions: those the extract
    /// and preview commands are offered for.
    VQMenuInstaller(QString program, QStringList archiveExtensions);

    /// Writes the commands of every file manager found on the PATH (refresh: of those whose
    /// commands are in place, found or not), as the menu switches say now.
    Result install(bool refresh, NautilusMenus nautilus);
    /// Removes our files from every file manager's folder.
    Result remove();
    /// Which file managers have our commands now.
    Result status();

    /// Whether Nautilus can load Python extensions here (python3-nautilus).
    static bool nautilusPythonAvailable();

private:
    enum class Manager { dolphin, nautilus, nemo, caja };
    struct Written
    {
        QString path;
        QByteArray text;
        bool executable;
    };

    static QString displayName(Manager manager);
    static QString programName(Manager manager);
    /// The folders where a manager's files of ours may be.
    static QStringList foldersOf(Manager manager);
    /// Our files in a folder (regular files with our marker).
    static QStringList ourFilesIn(const QString& folder);
    bool hasOurFiles(Manager manager) const;
    QList<Written> filesFor(Manager manager, bool pythonExtension) const;
    QStringList archiveMimeTypes() const;
    /// Replaces our files of the manager by files; false with errors added on failure.
    bool replaceFiles(Manager manager, const QList<Written>& files, QStringList* errors) const;
    bool removeFiles(Manager manager, QStringList* errors) const;

    QString m_program;
    QStringList m_archiveExtensions;
};
