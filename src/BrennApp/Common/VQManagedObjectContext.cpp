/*
 * Keeps records of an SQLite database in memory and runs each change on it at once inside an open
 * transaction, which save() commits. Insert, update and delete hand their SQL to record(), which
 * also keeps it in a journal. When a statement or the start of the transaction fails, the context
 * counts as broken, and recover() replays the journal before the next change, fetch or save.
 * Fetches use the same connection, so they see pending changes. One mutex guards this state;
 * objectWithID takes it again through executeFetchRequest, so it must be recursive.
 */
#include "VQManagedObjectContext.h"

#include <QDateTime>

#include <sqlite3.h>

namespace {

// Primary key column of each entity's table. Fetches admit it as a key separately from the model's
// attributes.
const QString kRowIDColumn = QStringLiteral("Z_PK");

// Names come from the model only, never from outside input; quoting keeps SQL words safe.
QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Binds by the variant's type. Only an invalid variant becomes NULL: a null QString still has the
// type QString and is stored as empty text. Dates go in as milliseconds since the epoch, the form
// columnValue reads back; other types pass through toLongLong().
bool bindAll(sqlite3_stmt* statement, const QVariantList& parameters)
{
    for (int i = 0; i < parameters.size(); ++i) {
        const QVariant& value = parameters.at(i);
        const int index = i + 1;
        int rc = SQLITE_OK;
        switch (value.typeId()) {
        case QMetaType::UnknownType:
            rc = sqlite3_bind_null(statement, index);
            break;
        case QMetaType::QString: {
            const QByteArray text = value.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, because text is destroyed at the end
            // of this case.
            rc = sqlite3_bind_text(statement, index, text.constData(), int(text.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDateTime:
            rc = sqlite3_bind_int64(statement, index, value.toDateTime().toMSecsSinceEpoch());
            break;
        default:
            rc = sqlite3_bind_int64(statement, index, value.toLongLong());
            break;
        }
        if (rc != SQLITE_OK)
            return false;
    }
    return true;
}

QVariant columnValue(sqlite3_stmt* statement, int column, VQAttributeDescription::Type type)
{
    using Type = VQAttributeDescription::Type;
    // The type is asked before any value is read, since reading can convert the column and leave
    // its type undefined.
    const int storedType = sqlite3_column_type(statement, column);
    switch (type) {
    // NULL reads as 0 here, the value initialValue gives to the integers of a new record.
    case Type::Integer64:
        return QVariant(qint64(sqlite3_column_int64(statement, column)));
    case Type::Date:
        if (storedType == SQLITE_NULL)
            return QVariant();
        return QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(statement, column));
    case Type::Text:
        break;
    }
    if (storedType == SQLITE_NULL)
        return QVariant();
    // sqlite3_column_bytes() must follow sqlite3_column_text(), so that it counts the bytes of the
    // UTF-8 form.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const int bytes = sqlite3_column_bytes(statement, column);
    return QVariant(QString::fromUtf8(text ? text : "", bytes));
}

QVariant initialValue(VQAttributeDescription::Type type)
{
    return type == VQAttributeDescription::Type::Integer64 ? QVariant(qint64(0)) : QVariant();
}

} // namespace

VQManagedObjectContext::VQManagedObjectContext(std::shared_ptr<const VQManagedObjectModel> model,
                                               sqlite3* database)
    : m_model(std::move(model))
    , m_database(database)
{ }

VQManagedObjectContext::~VQManagedObjectContext()
{
    // The context owns the connection. SQLite itself is asked whether a transaction is open,
    // because a failure can end one without m_inTransaction changing.
    if (m_database) {
        // Unsaved changes are dropped, as they would be at the end of the run.
        if (!sqlite3_get_autocommit(m_database))
            sqlite3_exec(m_database, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(m_database);
    }
}

void VQManagedObjectContext::performAndWait(const std::function<void()>& work) const
{
    QMutexLocker lock(&m_mutex);
    work();
}

QString VQManagedObjectContext::lastError() const
{
    return m_database ? QString::fromUtf8(sqlite3_errmsg(m_database))
                      : QStringLiteral("the password store is not loaded");
}

// Runs one statement to its end and throws away any rows. A failed bind counts as SQLITE_ERROR.
// The message is fetched before sqlite3_finalize(), as later calls on the connection can replace
// it.
bool VQManagedObjectContext::run(const Statement& statement, QString* error)
{
    sqlite3_stmt* prepared = nullptr;
    const QByteArray sql = statement.sql.toUtf8();
    int rc = sqlite3_prepare_v2(m_database, sql.constData(), int(sql.size()), &prepared, nullptr);
    if (rc == SQLITE_OK && bindAll(prepared, statement.parameters)) {
        do {
            rc = sqlite3_step(prepared);
        } while (rc == SQLITE_ROW);
    } else if (rc == SQLITE_OK) {
        rc = SQLITE_ERROR;
    }
    const bool ok = rc == SQLITE_DONE;
    if (!ok && error)
        *error = lastError();
    sqlite3_finalize(prepared);
    return ok;
}

// Rebuilds the transaction after a failure: rolls back what is left of the old one, begins anew
// and replays the journal in its original order, since an UPDATE needs the row its INSERT made. If
// a step fails, m_broken stays set and the next change, fetch or save tries again.
bool VQManagedObjectContext::recover(QString* error)
{
    if (!m_broken)
        return true;
    if (!sqlite3_get_autocommit(m_database))
        run({QStringLiteral("ROLLBACK"), {}});
    m_inTransaction = false;
    if (!run({QStringLiteral("BEGIN"), {}}, error))
        return false;
    for (const Statement& statement : std::as_const(m_journal)) {
        if (!run(statement, error)) {
            run({QStringLiteral("ROLLBACK"), {}});
            return false;
        }
    }
    m_inTransaction = true;
    m_broken = false;
    return true;
}

void VQManagedObjectContext::record(const Statement& statement)
{
    m_hasChanges = true;
    if (!m_database)
        return;
    // Journalled before it runs, so a statement that fails now is still replayed later.
    m_journal.append(statement);
    if (m_broken) {
        recover(); // replays the journal, this statement included
        return;
    }
    if (!m_inTransaction) {
        if (!run({QStringLiteral("BEGIN"), {}})) {
            m_broken = true;
            return;
        }
        m_inTransaction = true;
    }
    if (!run(statement))
        m_broken = true;
}

// Ids come from a counter per entity, which starts from the table's highest id and is then kept in
// memory. max() over an empty table gives NULL, read as 0, so the first id is 1; with 41 as the
// highest, this call returns 42 and the counter moves to 43.
qint64 VQManagedObjectContext::nextRowID(const VQEntityDescription& entity)
{
    auto it = m_nextRowIDs.find(entity.name);
    if (it == m_nextRowIDs.end()) {
        qint64 highest = 0;
        if (m_database) {
            sqlite3_stmt* statement = nullptr;
            const QByteArray sql = QStringLiteral("SELECT max(%1) FROM %2")
                                       .arg(quoted(kRowIDColumn), quoted(entity.name))
                                       .toUtf8();
            if (sqlite3_prepare_v2(m_database, sql.constData(), -1, &statement, nullptr) ==
                    SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW)
                highest = sqlite3_column_int64(statement, 0);
            sqlite3_finalize(statement);
        }
        it = m_nextRowIDs.emplace(entity.name, highest + 1).first;
    }
    return it->second++;
}

// Keeps one live object per entity and row id, so that two fetches of a row share it. values fill
// a new object only; a live one keeps its own. The registry holds weak pointers, so it does not
// keep a record alive by itself.
std::shared_ptr<VQManagedObject>
VQManagedObjectContext::registered(const VQEntityDescription& entity, qint64 rowID,
                                   const QVariantMap& values)
{
    const auto key = std::make_pair(entity.name, rowID);
    if (auto existing = m_objects[key].lock())
        return existing;
    std::shared_ptr<VQManagedObject> object = entity.makeRecord();
    object->m_context = weak_from_this();
    object->m_entityName = entity.name;
    object->m_rowID = rowID;
    object->m_values = values;
    m_objects[key] = object;
    return object;
}

std::shared_ptr<VQManagedObject> VQManagedObjectContext::insertNewObject(const QString& entityName)
{
    QMutexLocker lock(&m_mutex);
    const VQEntityDescription* entity = m_model->entity(entityName);
    if (!entity)
        return nullptr;
    const qint64 rowID = nextRowID(*entity);
    QVariantMap values;
    for (const VQAttributeDescription& attribute : entity->attributes)
        values.insert(attribute.name, initialValue(attribute.type));
    record({QStringLiteral("INSERT INTO %1 (%2) VALUES (?)")
                .arg(quoted(entity->name), quoted(kRowIDColumn)),
            {rowID}});
    return registered(*entity, rowID, values);
}

// Changes to unknown attributes or deleted records are ignored. Integers are converted first, so
// memory and store get the same value: the text "12" becomes 12, and an invalid variant 0.
void VQManagedObjectContext::updateAttribute(VQManagedObject* object, const QString& attribute,
                                             const QVariant& value)
{
    QMutexLocker lock(&m_mutex);
    const VQEntityDescription* entity = m_model->entity(object->m_entityName);
    const VQAttributeDescription* description = entity ? entity->attribute(attribute) : nullptr;
    if (!description || object->m_deleted)
        return;
    QVariant stored = value;
    if (description->type == VQAttributeDescription::Type::Integer64)
        stored = QVariant(value.toLongLong());
    object->m_values.insert(attribute, stored);
    record({QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                .arg(quoted(entity->name), quoted(attribute), quoted(kRowIDColumn)),
            {stored, object->m_rowID}});
}

void VQManagedObjectContext::deleteObject(const std::shared_ptr<VQManagedObject>& object)
{
    QMutexLocker lock(&m_mutex);
    if (!object || object->m_deleted || object->m_context.lock().get() != this)
        return;
    object->m_deleted = true;
    // Holders of the pointer keep a readable record, but the registry must no longer return it for
    // this id.
    m_objects.erase(std::make_pair(object->m_entityName, object->m_rowID));
    record({QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                .arg(quoted(object->m_entityName), quoted(kRowIDColumn)),
            {object->m_rowID}});
}

// Looks for a live object first and falls back to a fetch by key, which registers the record anew.
// A deleted record has left the registry, and its pending DELETE hides the row from the fetch, so
// null comes back.
std::shared_ptr<VQManagedObject>
VQManagedObjectContext::objectWithID(const VQManagedObjectID& objectID)
{
    QMutexLocker lock(&m_mutex);
    const auto key = std::make_pair(objectID.entityName, objectID.rowID);
    const auto known = m_objects.find(key);
    if (known != m_objects.end()) {
        if (auto object = known->second.lock())
            return object;
    }
    VQFetchRequest request;
    request.entityName = objectID.entityName;
    request.equals = {{kRowIDColumn, objectID.rowID}};
    const auto found = executeFetchRequest(request);
    return found.isEmpty() ? nullptr : found.first();
}

// Builds SQL such as SELECT "Z_PK","name" FROM "Item" ORDER BY "name" ASC, "Z_PK" ASC LIMIT 5.
// Names are spliced into the text, so each must be known to the model; values are only bound. A
// failure gives an empty list, with the reason in error if the caller passed one.
QList<std::shared_ptr<VQManagedObject>>
VQManagedObjectContext::executeFetchRequest(const VQFetchRequest& request, QString* error)
{
    QMutexLocker lock(&m_mutex);
    QList<std::shared_ptr<VQManagedObject>> records;
    const VQEntityDescription* entity = m_model->entity(request.entityName);
    const auto known = [entity](const QString& name) {
        return name == kRowIDColumn || entity->attribute(name);
    };
    if (!entity || (!request.sortKey.isEmpty() && !known(request.sortKey))) {
        if (error)
            *error = QStringLiteral("unknown entity or key in a fetch of ") + request.entityName;
        return records;
    }
    if (!m_database) {
        if (error)
            *error = lastError();
        return records;
    }
    recover();

    QStringList columns{quoted(kRowIDColumn)};
    for (const VQAttributeDescription& attribute : entity->attributes)
        columns.append(quoted(attribute.name));
    QString sql = QStringLiteral("SELECT %1 FROM %2")
                      .arg(columns.join(QLatin1Char(',')), quoted(entity->name));
    QStringList conditions;
    QVariantList parameters;
    for (const auto& [key, value] : request.equals) {
        if (!known(key)) {
            if (error)
                *error = QStringLiteral("unknown key in a fetch: ") + key;
            return records;
        }
        conditions.append(quoted(key) + QStringLiteral(" = ?"));
        parameters.append(value);
    }
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY ");
    if (!request.sortKey.isEmpty())
        sql += quoted(request.sortKey) +
            (request.ascending ? QStringLiteral(" ASC, ") : QStringLiteral(" DESC, "));
    // The row id breaks ties between equal sort values; as ids rise with each insert, it alone
    // gives insertion order.
    sql += quoted(kRowIDColumn) + QStringLiteral(" ASC");
    if (request.fetchLimit > 0)
        sql += QStringLiteral(" LIMIT ") + QString::number(request.fetchLimit);

    sqlite3_stmt* statement = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(m_database, utf8.constData(), int(utf8.size()), &statement, nullptr) !=
            SQLITE_OK ||
        !bindAll(statement, parameters)) {
        if (error)
            *error = lastError();
        sqlite3_finalize(statement);
        return records;
    }
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        const qint64 rowID = sqlite3_column_int64(statement, 0);
        QVariantMap values;
        for (int i = 0; i < entity->attributes.size(); ++i) {
            const VQAttributeDescription& attribute = entity->attributes.at(i);
            // Column 0 is the row id, so attribute i sits in column i + 1.
            values.insert(attribute.name, columnValue(statement, i + 1, attribute.type));
        }
        records.append(registered(*entity, rowID, values));
    }
    if (rc != SQLITE_DONE) {
        if (error)
            *error = lastError();
        // All or nothing: rows read before the failure are not returned.
        records.clear();
    }
    sqlite3_finalize(statement);
    return records;
}

bool VQManagedObjectContext::hasChanges() const
{
    QMutexLocker lock(&m_mutex);
    return m_hasChanges;
}

// Commits the open transaction. The journal and m_hasChanges are cleared only after a successful
// COMMIT, so a failed save can be repeated without losing changes. Without a database, changes
// count as pending but saving them fails.
bool VQManagedObjectContext::save(QString* error)
{
    QMutexLocker lock(&m_mutex);
    if (!m_hasChanges)
        return true;
    if (!m_database) {
        if (error)
            *error = lastError();
        return false;
    }
    if (!recover(error))
        return false;
    if (m_inTransaction && !run({QStringLiteral("COMMIT"), {}}, error)) {
        // Some failures end the transaction, others leave it open; either way the
        // journal still holds every change for the next try.
        if (sqlite3_get_autocommit(m_database)) {
            m_inTransaction = false;
            m_broken = true;
        }
        return false;
    }
    m_inTransaction = false;
    m_journal.clear();
    m_hasChanges = false;
    return true;
}

void VQManagedObjectContext::setAutomaticallyMergesChangesFromParent(bool merges)
{
    QMutexLocker lock(&m_mutex);
    // Every read goes to the store, which already holds what other contexts saved.
    m_mergesChanges = merges;
}

bool VQManagedObjectContext::automaticallyMergesChangesFromParent() const
{
    QMutexLocker lock(&m_mutex);
    return m_mergesChanges;
}
