/*
 * Prepares the SQLite file behind a model and hands out contexts on it. loadPersistentStores has
 * to succeed first: it makes the folder and file, creates absent tables over a short-lived
 * connection and sets m_loaded. Each new context then owns a separate connection to the same file.
 * Before a successful load, contexts get a null database, so they fetch nothing and cannot save.
 */
#include "VQPersistentContainer.h"

#include "VQManagedObjectContext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kBusyTimeoutMs = 5000;

QString columnType(VQAttributeDescription::Type type)
{
    return type == VQAttributeDescription::Type::Text ? QStringLiteral("TEXT")
                                                      : QStringLiteral("INTEGER");
}
} // namespace

// The path uses m_model, since the parameter has been moved from; m_model must therefore be
// declared before m_storePath. A model named "PasswordItems" in folder "/tmp/a" gives
// "/tmp/a/PasswordItems.sqlite".
VQPersistentContainer::VQPersistentContainer(std::shared_ptr<const VQManagedObjectModel> model,
                                             QString storeFolder)
    : m_model(std::move(model))
    , m_storePath((storeFolder.isEmpty() ? defaultStoreFolder() : storeFolder) + QLatin1Char('/') +
                  m_model->name() + QStringLiteral(".sqlite"))
{ }

QString VQPersistentContainer::defaultStoreFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
        QStringLiteral("/BrennApp");
}

sqlite3* VQPersistentContainer::openConnection(QString* error) const
{
    sqlite3* database = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error, so SQLite cannot create the store
    // with a mode of its own choosing.
    const int rc = sqlite3_open_v2(QFile::encodeName(m_storePath).constData(), &database,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // The message belongs to the handle and must be copied before the close; without a handle
        // the result code supplies the text.
        if (error)
            *error = QString::fromUtf8(database ? sqlite3_errmsg(database) : sqlite3_errstr(rc));
        sqlite3_close_v2(database);
        return nullptr;
    }
    // Contexts have separate connections, so one may meet another's lock. SQLite then retries for
    // up to five seconds before it reports busy.
    sqlite3_busy_timeout(database, kBusyTimeoutMs);
    sqlite3_extended_result_codes(database, 1);
    return database;
}

bool VQPersistentContainer::loadPersistentStores()
{
    const QByteArray folder = QFile::encodeName(QFileInfo(m_storePath).absolutePath());
    // mkpath also succeeds for a folder that exists, and chmod then narrows its mode to the owner.
    if (!QDir().mkpath(QString::fromLocal8Bit(folder)) || ::chmod(folder.constData(), 0700) != 0) {
        m_loadError =
            QStringLiteral("The folder %1 cannot be made: %2")
                .arg(QString::fromLocal8Bit(folder), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Make the file ourselves so that it is private from its first byte on; SQLite gives
    // its journal files the same mode.
    const QByteArray path = QFile::encodeName(m_storePath);
    // There is no O_TRUNC, so an existing store keeps its contents. O_NOFOLLOW refuses a symbolic
    // link in the file's place. The mode given here applies only to a new file, which is why
    // fchmod follows for an older one.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_loadError = QStringLiteral("The store %1 cannot be opened: %2")
                          .arg(m_storePath, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    ::fchmod(fd, 0600);
    ::close(fd);

    QString error;
    sqlite3* database = openConnection(&error);
    if (!database) {
        m_loadError = error;
        return false;
    }
    // All tables are made in one transaction, so a failure part way leaves none of the new ones
    // behind.
    bool ok = sqlite3_exec(database, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (const VQEntityDescription& entity : m_model->entities()) {
        QStringList columns{QStringLiteral("\"Z_PK\" INTEGER PRIMARY KEY")};
        for (const VQAttributeDescription& attribute : entity.attributes) {
            QString column = QLatin1Char('"') + attribute.name + QStringLiteral("\" ") +
                columnType(attribute.type);
            // Only integers have no absent state: "size" becomes INTEGER NOT NULL DEFAULT 0, while
            // a date is a plain INTEGER that may be NULL.
            if (attribute.type == VQAttributeDescription::Type::Integer64)
                column += QStringLiteral(" NOT NULL DEFAULT 0");
            columns.append(column);
        }
        const QByteArray sql = QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (%2)")
                                   .arg(entity.name, columns.join(QStringLiteral(", ")))
                                   .toUtf8();
        // After a failure, ok stops every further statement, COMMIT included, so the error message
        // read below still belongs to the statement that failed.
        ok = ok && sqlite3_exec(database, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ok = ok && sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) {
        m_loadError = QString::fromUtf8(sqlite3_errmsg(database));
        // Closing the connection rolls back a transaction that is still open.
        sqlite3_close_v2(database);
        return false;
    }
    sqlite3_close_v2(database);
    m_loaded = true;
    return true;
}

std::shared_ptr<VQManagedObjectContext> VQPersistentContainer::newBackgroundContext()
{
    sqlite3* database = m_loaded ? openConnection(nullptr) : nullptr;
    return std::make_shared<VQManagedObjectContext>(m_model, database);
}

std::shared_ptr<VQManagedObjectContext> VQPersistentContainer::viewContext()
{
    QMutexLocker lock(&m_mutex);
    // Made once and then shared by all callers. Load the stores before the first call, because a
    // context made earlier has no database and is kept.
    if (!m_viewContext)
        m_viewContext = newBackgroundContext();
    return m_viewContext;
}
