// An object store on disk: the SQLite file of a model, with its folder kept private
// (0700) and the file readable by the user only (0600). Hands out contexts, each with
// a connection of its own.
#pragma once

#include "VQManagedObjectModel.h"

#include <QMutex>
#include <QString>

#include <memory>

class VQManagedObjectContext;
struct sqlite3;

class VQPersistentContainer
{
public:
    /// The store "<model name>.sqlite" in storeFolder, by default the application's data
    /// folder ($XDG_DATA_HOME/BrennApp).
    explicit VQPersistentContainer(std::shared_ptr<const VQManagedObjectModel> model,
                                   QString storeFolder = QString());

    static QString defaultStoreFolder();
    QString name() const { return m_model->name(); }
    QString storeFilePath() const { return m_storePath; }

    /// Opens the store (making it and its tables when missing). Returns false with the
    /// reason in loadError() when the file cannot serve as the store; a file that is not
    /// a store is left as it is.
    bool loadPersistentStores();
    bool isLoaded() const { return m_loaded; }
    QString loadError() const { return m_loadError; }

    /// A new working context on its own connection (a context with no store when the
    /// store did not load).
    std::shared_ptr<VQManagedObjectContext> newBackgroundContext();
    /// The main context, made on first use.
    std::shared_ptr<VQManagedObjectContext> viewContext();

private:
    sqlite3* openConnection(QString* error) const;

    const std::shared_ptr<const VQManagedObjectModel> m_model;
    const QString m_storePath;
    bool m_loaded = false;
    QString m_loadError;
    QMutex m_mutex;
    std::shared_ptr<VQManagedObjectContext> m_viewContext;
};
