/*
 * Keeps a model's objects in one SQLite file: entities become tables, to-one relationships key
 * columns and many-to-many ones link tables. Opening a store checks the file for damage and its
 * metadata against the model, or builds the schema in a file that has no tables. Fetches are then
 * put together as SQL from the shared naming helpers and run under _dbMutex, with prepared
 * statements kept for repeated shapes. Commits get growing numbers, by which a caller can tell
 * whether an earlier answer still holds. The static checks on a path open a connection of their
 * own and need no coordinator.
 */
#include "PersistentStoreCoordinator.h"

#include "foundation/ErrorDomains.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace zv {

namespace {

// Quoting lets a model use names that are SQL keywords: an entity called Order gives the table
// "Order", which would be a syntax error unquoted.
QString quotedColumn(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Booleans share INTEGER with whole numbers and dates share REAL with doubles, so the column type
// alone does not tell them apart; the model's attribute type does.
QString sqlType(AttributeType type)
{
    switch (type) {
    case AttributeType::String:
        return QStringLiteral("TEXT");
    case AttributeType::Integer64:
    case AttributeType::Boolean:
        return QStringLiteral("INTEGER");
    case AttributeType::Double:
    case AttributeType::Date:
        return QStringLiteral("REAL");
    case AttributeType::Transformable:
        return QStringLiteral("BLOB");
    }
    return QString();
}

// readMetadata() and createSchema() spell this name out in their SQL, so a change here has to be
// made there too.
QString metadataTable()
{
    return QStringLiteral("_metadata");
}

bool readMetadata(SqliteConnection &db, QVariantMap &metadata, Error *error)
{
    if (!db.tableExists(metadataTable(), error)) {
        // tableExists() answers false both for a missing table and for a failed query. An error it
        // has set is kept, and this one is written only when there is none, so the caller's error
        // has to come in clear.
        if (error && !*error)
            *error = Error::withDescription(kCocoaErrorDomain,
                                            ObjectStoreError::PersistentStoreInvalidType,
                                            QStringLiteral("The file is no object store."));
        return false;
    }
    return db.query(
        QStringLiteral("SELECT key, value FROM \"_metadata\""), {},
        [&](const QVariantList &row) {
            metadata.insert(row.value(0).toString(), row.value(1));
            return true;
        },
        error);
}

} // namespace

PersistentStoreCoordinator::PersistentStoreCoordinator(ManagedObjectModelPtr model)
    : _model(std::move(model))
{}

PersistentStoreCoordinator::~PersistentStoreCoordinator()
{
    removePersistentStore();
}

QString PersistentStoreCoordinator::tableName(const EntityDescription &entity)
{
    return quotedColumn(entity.name());
}

// Both ends of a relationship must arrive at the same table, so the smaller of the two names wins.
// With Note.tags and its inverse Tag.notes, "Note_tags" sorts before "Tag_notes": from either end
// the table is "_Note_tags", and Note is the src side. A relationship that is its own inverse
// gives equal names and counts as the source.
QString PersistentStoreCoordinator::linkTableName(const ManagedObjectModel &model,
                                                  const EntityDescription &entity,
                                                  const RelationshipDescription &relationship,
                                                  bool *isSource)
{
    Q_UNUSED(model);
    const QString mine = entity.name() + QLatin1Char('_') + relationship.name;
    const QString theirs
        = relationship.destinationEntity + QLatin1Char('_') + relationship.inverseName;
    const bool source = mine <= theirs;
    if (isSource)
        *isSource = source;
    return quotedColumn(QLatin1Char('_') + (source ? mine : theirs));
}

// Fixes the order that readers of a row rely on: key, version, attributes, then to-one keys.
// To-many relationships have no column. An entity with attributes a and b, a to-one r and a
// to-many s gives "_pk", "_opt", "a", "b", "r".
QString PersistentStoreCoordinator::columnList(const EntityDescription &entity)
{
    QStringList columns{QStringLiteral("\"_pk\""), QStringLiteral("\"_opt\"")};
    for (const AttributeDescription &attribute : entity.attributes())
        columns.append(quotedColumn(attribute.name));
    for (const RelationshipDescription &relationship : entity.relationships())
        if (!relationship.toMany)
            columns.append(quotedColumn(relationship.name));
    return columns.join(QStringLiteral(", "));
}

// Counts the columns after "_pk" and "_opt", which is the number of values readColumns() yields
// for a full row: 3 for two attributes and one to-one relationship. It has to follow the same rule
// as columnList().
int PersistentStoreCoordinator::columnCount(const EntityDescription &entity)
{
    int count = int(entity.attributes().size());
    for (const RelationshipDescription &relationship : entity.relationships())
        if (!relationship.toMany)
            ++count;
    return count;
}

// Collects the whole schema as statements first and then runs them with the metadata in one
// transaction. SQLite rolls back table creation like any other write, so a failing statement
// leaves no half-made store behind.
bool PersistentStoreCoordinator::createSchema(Error *error)
{
    QStringList statements;
    // The value column has no declared type, so SQLite keeps each value in the type it was bound
    // with.
    statements.append(QStringLiteral("CREATE TABLE \"_metadata\" (key TEXT PRIMARY KEY, value)"));
    QSet<QString> linkTables;
    for (const EntityDescription &entity : _model->entities()) {
        // An INTEGER PRIMARY KEY is SQLite's own rowid, so finding a row by "_pk" needs no further
        // index.
        QStringList columns{QStringLiteral("\"_pk\" INTEGER PRIMARY KEY"),
                            QStringLiteral("\"_opt\" INTEGER NOT NULL DEFAULT 1")};
        for (const AttributeDescription &attribute : entity.attributes()) {
            QString column
                = quotedColumn(attribute.name) + QLatin1Char(' ') + sqlType(attribute.type);
            // Booleans are the one attribute type that can't be NULL here; a row inserted without
            // the column gets the model's default as 1 or 0.
            if (attribute.type == AttributeType::Boolean)
                column += QStringLiteral(" NOT NULL DEFAULT %1")
                              .arg(attribute.defaultValue.toBool() ? 1 : 0);
            columns.append(column);
        }
        for (const RelationshipDescription &relationship : entity.relationships()) {
            if (!relationship.toMany) {
                columns.append(quotedColumn(relationship.name) + QStringLiteral(" INTEGER"));
                continue;
            }
            const EntityDescription *destination = _model->entity(relationship.destinationEntity);
            const RelationshipDescription *inverse
                = destination ? destination->relationship(relationship.inverseName) : nullptr;
            // Only many-to-many needs a table of its own. When the inverse is to-one, the key
            // column in the destination's table already holds the link, and nothing is added on
            // this side.
            if (inverse && inverse->toMany) {
                const QString link = linkTableName(*_model, entity, relationship, nullptr);
                // The loop meets a many-to-many relationship once from each end, under the same
                // table name; without the set the second CREATE TABLE would fail.
                if (!linkTables.contains(link)) {
                    linkTables.insert(link);
                    // The primary key serves lookups by src and refuses a pair entered twice; the
                    // index on dst serves lookups from the other end.
                    statements.append(QStringLiteral("CREATE TABLE %1 (src INTEGER NOT NULL, "
                                                     "dst INTEGER NOT NULL, PRIMARY KEY (src, "
                                                     "dst)) WITHOUT ROWID")
                                          .arg(link));
                    // The link name comes back quoted, so the quotes are taken off before the
                    // suffix is added: "_Note_tags" leads to the index "_Note_tags_dst".
                    const QString bare = link.mid(1, link.size() - 2);
                    statements.append(QStringLiteral("CREATE INDEX %1 ON %2 (dst)")
                                          .arg(quotedColumn(bare + QStringLiteral("_dst")), link));
                }
            }
        }
        statements.append(QStringLiteral("CREATE TABLE %1 (%2)")
                              .arg(tableName(entity), columns.join(QStringLiteral(", "))));
        for (const AttributeDescription &attribute : entity.attributes())
            if (attribute.indexed)
                statements.append(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                                      .arg(quotedColumn(QLatin1Char('_') + entity.name()
                                                        + QLatin1Char('_') + attribute.name),
                                           tableName(entity), quotedColumn(attribute.name)));
        // An index on each to-one key lets the rows that refer to a given object be found without
        // reading the whole table.
        for (const RelationshipDescription &relationship : entity.relationships())
            if (!relationship.toMany)
                statements.append(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                                      .arg(quotedColumn(QLatin1Char('_') + entity.name()
                                                        + QLatin1Char('_') + relationship.name),
                                           tableName(entity), quotedColumn(relationship.name)));
    }
    // IMMEDIATE takes the write lock at once, so a file locked by another writer is reported
    // before any statement has run.
    if (!_db.exec(QStringLiteral("BEGIN IMMEDIATE"), error))
        return false;
    for (const QString &statement : statements) {
        if (!_db.exec(statement, error)) {
            _db.exec(QStringLiteral("ROLLBACK"), nullptr);
            return false;
        }
    }
    // Written in the same transaction as the tables: a committed schema always carries the
    // metadata that a later opening compares with the model.
    const QVariantMap metadata = _model->storeMetadata();
    for (auto it = metadata.constBegin(); it != metadata.constEnd(); ++it) {
        if (!_db.execute(QStringLiteral("INSERT INTO \"_metadata\" (key, value) VALUES (?, ?)"),
                         {it.key(), it.value()}, error)) {
            _db.exec(QStringLiteral("ROLLBACK"), nullptr);
            return false;
        }
    }
    return _db.exec(QStringLiteral("COMMIT"), error);
}

// Goes from the cheapest refusal to the first write: arguments, model, file damage, metadata, and
// only then the journal mode or the schema. Each failure after the connection is opened closes it
// again, so the coordinator can be given another store.
bool PersistentStoreCoordinator::addPersistentStore(const QString &storeType, const QString &path,
                                                    Error *error, Access access)
{
    std::lock_guard guard(_dbMutex);
    if (storeType != kSQLiteStoreType || _db.isOpen()) {
        if (error)
            *error = Error::withDescription(kCocoaErrorDomain,
                                            ObjectStoreError::PersistentStoreInvalidType,
                                            QStringLiteral("Unsupported store type or a store "
                                                           "is already open."));
        return false;
    }
    Error validation;
    if (!_model->validate(&validation)) {
        if (error)
            *error = validation;
        return false;
    }
    // Has to be asked before the file is opened, since opening for writing creates a missing one.
    const bool existed = QFileInfo::exists(path);
    const bool readOnly = access == Access::ReadOnly;
    if (!(readOnly ? _db.openReadOnly(path, error) : _db.open(path, true, error))) {
        // The damage flag is read before close(), and a damaged file gets the same error here as
        // one that fails the quick check below.
        if (_db.isDamaged() && error)
            *error = damagedStoreError(path, error->localizedDescription());
        _db.close();
        return false;
    }
    QString damage;
    if (existed && !_db.quickCheck(&damage)) {
        _db.close();
        if (error)
            *error = damagedStoreError(path, damage);
        return false;
    }
    QVariantMap metadata;
    // A separate error tells a failed lookup from a missing table. If the two were mixed up, an
    // existing store that can't be read would be taken for a new one.
    Error readError;
    const bool isNew = !existed || !_db.tableExists(metadataTable(), &readError);
    if (readError) {
        _db.close();
        if (error)
            *error = readError;
        return false;
    }
    if (isNew && readOnly) {
        _db.close();
        if (error)
            *error = Error::withDescription(
                kCocoaErrorDomain, ObjectStoreError::PersistentStoreOpen,
                QStringLiteral("The store at %1 holds nothing and cannot be made read-only.")
                    .arg(path));
        return false;
    }
    if (isNew) {
        // A new store, or an empty file: only an SQLite file without any table of its
        // own is taken as new.
        bool empty = true;
        _db.query(
            QStringLiteral("SELECT 1 FROM sqlite_master LIMIT 1"), {},
            [&](const QVariantList &) {
                empty = false;
                return false;
            },
            nullptr);
        if (!empty) {
            _db.close();
            if (error)
                *error = Error::withDescription(kCocoaErrorDomain,
                                                ObjectStoreError::PersistentStoreInvalidType,
                                                QStringLiteral("The file is no object store."));
            return false;
        }
        // The journal mode has to be set first: SQLite can't switch to a write-ahead log inside a
        // transaction, and createSchema() opens one.
        if (!_db.useWriteAheadLog(error) || !createSchema(error)) {
            _db.close();
            return false;
        }
    } else {
        if (!readMetadata(_db, metadata, error)) {
            _db.close();
            return false;
        }
        // Compared before useWriteAheadLog(), because changing the journal mode writes to the file
        // and a store of another model must stay as it is.
        if (!_model->isConfigurationCompatibleWithStoreMetadata(metadata)) {
            _db.close();
            if (error)
                *error = Error::withDescription(
                    kCocoaErrorDomain, ObjectStoreError::PersistentStoreIncompatibleVersionHash,
                    QStringLiteral("The model used to open the store is incompatible with the "
                                   "one used to create the store (store version %1).")
                        .arg(metadata.value(kStoreModelVersionKey).toString()));
            return false;
        }
        if (!readOnly && !_db.useWriteAheadLog(error)) {
            _db.close();
            return false;
        }
    }
    // Set only once everything has succeeded, so a refused store doesn't change what storePath()
    // and isReadOnly() answer.
    _path = path;
    _access = access;
    return true;
}

void PersistentStoreCoordinator::removePersistentStore()
{
    std::lock_guard guard(_dbMutex);
    // The plans point to statements owned by the connection, so they go before it closes.
    _fetchPlans.clear();
    _db.close();
    // Forgets the counter of the closed connection; the next store's first check then counts as a
    // change, and no earlier answer passes for current.
    _dataVersion = -1;
}

bool PersistentStoreCoordinator::tryRemovePersistentStore()
{
    // removePersistentStore() takes the mutex a second time, which works because it is recursive.
    // For the same reason this succeeds on a thread that already holds it.
    std::unique_lock guard(_dbMutex, std::try_to_lock);
    if (!guard.owns_lock())
        return false;
    removePersistentStore();
    return true;
}

bool PersistentStoreCoordinator::makeDurable(Error *error)
{
    // The writers' lock comes before the connection's mutex, the order a save uses; the other way
    // round, two threads could each wait for the lock the other holds.
    std::lock_guard lock(_lock);
    std::lock_guard guard(_dbMutex);
    if (!_db.isOpen()) {
        if (error)
            *error
                = Error::withDescription(kCocoaErrorDomain, ObjectStoreError::PersistentStoreSave,
                                         QStringLiteral("The coordinator has no store."));
        return false;
    }
    if (!_db.syncToDisk(error))
        return false;
    // The job's deferred commits ran no automatic checkpoint: their pages are copied into the
    // file once, now, and the log emptied. Everything is durable already; a checkpoint that
    // cannot finish leaves the commits in the log for the next one.
    _db.checkpoint();
    return true;
}

const QStringList &PersistentStoreCoordinator::sideFileSuffixes()
{
    static const QStringList suffixes{QStringLiteral("-wal"), QStringLiteral("-shm"),
                                      QStringLiteral("-journal")};
    return suffixes;
}

bool PersistentStoreCoordinator::consolidateStoreFile(const QString &path, Error *error)
{
    auto sideFileLeft = [&]() -> QString {
        for (const QString &suffix : sideFileSuffixes())
            if (QFileInfo::exists(path + suffix))
                return path + suffix;
        return QString();
    };
    // Without side files the store is already one file and isn't opened at all. A missing store
    // file also returns true, whatever lies beside it.
    if (sideFileLeft().isEmpty() || !QFileInfo::exists(path))
        return true;
    {
        // The inner scope matters: the connection has to be closed before the side files are
        // looked for again, or its own log would be found.
        SqliteConnection db;
        if (!db.open(path, false, error))
            return false;
        // The first read recovers a log left by a crash (or rolls back a hot journal);
        // close() then checkpoints it and, as the last connection, removes it.
        if (!db.query(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"), {}, {}, error))
            return false;
    }
    // The directory decides, not a return code: a log that is still there after closing means that
    // another connection keeps it.
    const QString left = sideFileLeft();
    if (left.isEmpty())
        return true;
    if (error)
        *error = Error(kCocoaErrorDomain, ObjectStoreError::PersistentStoreOpen,
                       {{kLocalizedDescriptionKey,
                         QStringLiteral("The store at %1 is still in use (%2 remains).")
                             .arg(path, QFileInfo(left).fileName())},
                        {kFilePathErrorKey, path}});
    return false;
}

Error PersistentStoreCoordinator::damagedStoreError(const QString &path, const QString &problem)
{
    // Both texts go in through one arg() call, so a path that itself contains %2 stays as it is;
    // chained calls would put the problem into it.
    return Error(kCocoaErrorDomain, CocoaError::FileReadCorruptFile,
                 {{kLocalizedDescriptionKey,
                   QStringLiteral("The store file “%1” is damaged (%2).").arg(path, problem)},
                  {kFilePathErrorKey, path}});
}

bool PersistentStoreCoordinator::checkPersistentStore(const QString &path, Error *error)
{
    SqliteConnection db;
    QString damage;
    Error openError;
    if (!db.open(path, false, &openError)) {
        if (!db.isDamaged())
            return true; // not damage: opening it for real reports what is wrong
        // Damage can show at two points: SQLite may refuse the file on opening, or open it and
        // find the fault in the quick check. Both end in the same error.
        damage = openError.localizedDescription();
    } else if (db.quickCheck(&damage)) {
        return true;
    }
    if (error)
        *error = damagedStoreError(path, damage);
    return false;
}

bool PersistentStoreCoordinator::isDamaged()
{
    std::lock_guard guard(_dbMutex);
    return _db.isDamaged();
}

bool PersistentStoreCoordinator::isNewStoreFile(const QString &path)
{
    const QFileInfo file(path);
    if (!file.exists())
        return false;
    // A file of 0 bytes with a log beside it may have its tables in that log, so it is opened and
    // asked instead.
    if (file.size() == 0 && !QFileInfo::exists(path + QStringLiteral("-wal")))
        return true;
    SqliteConnection db;
    if (!db.open(path, false, nullptr))
        return false;
    // Stays false when the query fails, so a file that can't be read is not reported as new.
    bool empty = false;
    db.query(
        QStringLiteral("SELECT COUNT(*) FROM sqlite_master"), {},
        [&](const QVariantList &row) {
            empty = row.value(0).toLongLong() == 0;
            return false;
        },
        nullptr);
    return empty;
}

// Needs no model, so the map can be used to find the model version that wrote the store, as
// ModelBundle::modelForStoreMetadata() does. Every failure gives an empty map; the error tells the
// reason.
QVariantMap PersistentStoreCoordinator::metadataForPersistentStore(const QString &storeType,
                                                                   const QString &path,
                                                                   Error *error)
{
    if (storeType != kSQLiteStoreType) {
        if (error)
            *error = Error::withDescription(kCocoaErrorDomain,
                                            ObjectStoreError::PersistentStoreInvalidType,
                                            QStringLiteral("Unsupported store type."));
        return {};
    }
    if (!QFileInfo::exists(path)) {
        if (error)
            *error = Error(kCocoaErrorDomain, CocoaError::FileNoSuchFile,
                           {{kLocalizedDescriptionKey, QStringLiteral("No store at %1").arg(path)},
                            {kFilePathErrorKey, path}});
        return {};
    }
    SqliteConnection db;
    // Opened read-write (not created) so that a hot journal left by a crash is rolled
    // back before anything is read.
    if (!db.open(path, false, error))
        return {};
    QVariantMap metadata;
    // Rows read before a failure are dropped, so a caller doesn't see part of the metadata.
    if (!readMetadata(db, metadata, error))
        return {};
    return metadata;
}

// Plans and kept statements have to go together: a plan left behind would hold a pointer to a
// released statement.
void PersistentStoreCoordinator::dropFetchPlans()
{
    _fetchPlans.clear();
    _db.releaseKeptStatements();
}

PersistentStoreCoordinator::FetchPlan *
PersistentStoreCoordinator::fetchPlan(const FetchShape &shape, Error *error)
{
    // Bound values aren't part of the shape: "age" > ? with 3 and later with 5 finds the same
    // plan, while another limit or order makes a new one.
    const auto found = _fetchPlans.find(shape);
    if (found != _fetchPlans.end())
        return &*found;
    // Shapes made from predicates built afresh each time could grow without end: past a
    // bound every plan is made again on its next use.
    if (_fetchPlans.size() >= 256)
        dropFetchPlans();
    // WHERE is always written, so the condition can't be empty; a fetch of all rows needs one that
    // is always true, such as 1.
    QString sql = QStringLiteral("SELECT ") + columnList(*shape.entity) + QStringLiteral(" FROM ")
                  + tableName(*shape.entity) + QStringLiteral(" WHERE ") + shape.where;
    if (!shape.orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + shape.orderBy;
    // A limit of 0 or less means no limit. The number is part of the text, not a bound value,
    // which is why it belongs to the shape.
    if (shape.limit > 0)
        sql += QStringLiteral(" LIMIT %1").arg(shape.limit);
    sqlite3_stmt *stmt = _db.keepStatement(sql, error);
    if (!stmt)
        return nullptr;
    // The pointer leads into the hash, where a later insertion may move the entries; it must not
    // be kept beyond the current fetch.
    return &*_fetchPlans.insert(shape, {stmt, {}});
}

bool PersistentStoreCoordinator::visitRows(const EntityDescription &entity, const QString &where,
                                           const QVariantList &bindings, const QString &orderBy,
                                           int limit, const RowVisitor &visit, Error *error)
{
    // Held until the last row has been visited. The mutex is recursive, so it would not stop a
    // visitor from fetching on the same thread, and that fetch could drop or move the plan in use
    // here.
    std::lock_guard guard(_dbMutex);
    FetchPlan *plan = fetchPlan({&entity, where, orderBy, limit}, error);
    if (!plan)
        return false;
    // Columns 0 and 1 are the key and version, because columnList() puts them first.
    return _db.queryRows(
        plan->statement, bindings.constData(), bindings.size(),
        [&visit](const SqliteConnection::Row &row) {
            return visit(row.integer(0), row.integer(1), row);
        },
        error, &plan->recentTexts);
}

// Skips the key and version and appends the rest, so a row of 5 columns adds 3 values. The list
// isn't cleared: it has to come in empty for the values to line up with the entity's columns.
void PersistentStoreCoordinator::readColumns(const SqliteConnection::Row &row, QVariantList &values)
{
    const int columns = row.columnCount();
    values.reserve(columns - 2);
    for (int c = 2; c < columns; ++c)
        values.append(row.value(c));
}

// Appends to rows without clearing it, and rows read before a failure stay in the list, so the
// result counts only when this returns true.
bool PersistentStoreCoordinator::fetchRows(const EntityDescription &entity, const QString &where,
                                           const QVariantList &bindings, const QString &orderBy,
                                           int limit, QList<StoreRow> &rows, Error *error,
                                           const KnownRow &known)
{
    return visitRows(
        entity, where, bindings, orderBy, limit,
        [&](qint64 primaryKey, qint64 version, const SqliteConnection::Row &row) {
            StoreRow &storeRow = rows.emplace_back();
            storeRow.primaryKey = primaryKey;
            storeRow.version = version;
            // Runs under the connection's mutex, once per row. For a known row the values stay
            // empty, and the caller has to use its own copy.
            if (known && known(primaryKey, version))
                storeRow.known = true;
            else
                readColumns(row, storeRow.values);
            return true;
        },
        error);
}

bool PersistentStoreCoordinator::fetchRowVersions(const EntityDescription &entity,
                                                  const QString &where,
                                                  const QVariantList &bindings,
                                                  const QString &orderBy, int limit,
                                                  const RowVersionReader &onRow, Error *error)
{
    std::lock_guard guard(_dbMutex);
    // The statement is prepared for this call and not kept as a plan, so it takes no place among
    // the shapes fetchPlan() holds.
    QString sql = QStringLiteral("SELECT \"_pk\", \"_opt\" FROM ") + tableName(entity)
                  + QStringLiteral(" WHERE ") + where;
    if (!orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderBy;
    if (limit > 0)
        sql += QStringLiteral(" LIMIT %1").arg(limit);
    return _db.queryRows(
        sql, bindings,
        [&](const SqliteConnection::Row &row) { return onRow(row.integer(0), row.integer(1)); },
        error);
}

// A missing row is no failure: the result is true with *found false, and *row is left as it was.
bool PersistentStoreCoordinator::fetchRow(const EntityDescription &entity, qint64 primaryKey,
                                          StoreRow *row, bool *found, Error *error)
{
    QList<StoreRow> rows;
    if (!fetchRows(entity, QStringLiteral("\"_pk\" = ?"), {primaryKey}, QString(), 0, rows, error))
        return false;
    *found = !rows.isEmpty();
    if (*found)
        *row = rows.first();
    return true;
}

// Adds to the set without clearing it, so several calls can gather the union of their keys.
bool PersistentStoreCoordinator::fetchPrimaryKeys(const EntityDescription &entity,
                                                  const QString &where,
                                                  const QVariantList &bindings, QSet<qint64> &keys,
                                                  Error *error)
{
    std::lock_guard guard(_dbMutex);
    return _db.query(
        QStringLiteral("SELECT \"_pk\" FROM %1 WHERE %2").arg(tableName(entity), where), bindings,
        [&](const QVariantList &row) {
            keys.insert(row.value(0).toLongLong());
            return true;
        },
        error);
}

// Answers -1 on failure, which keeps it apart from 0 for a condition that no row meets.
qint64 PersistentStoreCoordinator::countRows(const EntityDescription &entity, const QString &where,
                                             const QVariantList &bindings, Error *error)
{
    qint64 count = -1;
    std::lock_guard guard(_dbMutex);
    if (!_db.query(
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(tableName(entity), where),
            bindings,
            [&](const QVariantList &row) {
                count = row.value(0).toLongLong();
                return false;
            },
            error))
        return -1;
    return count;
}

// The entity's side of the link table decides which column is searched and which is returned. With
// the table "_Note_tags", a Note's key is looked up in src and gives the dst keys; a Tag's key
// goes the other way.
bool PersistentStoreCoordinator::fetchLinkedKeys(const EntityDescription &entity,
                                                 const RelationshipDescription &relationship,
                                                 qint64 primaryKey, QList<qint64> &keys,
                                                 Error *error)
{
    bool isSource = true;
    const QString link = linkTableName(*_model, entity, relationship, &isSource);
    const QString sql = isSource ? QStringLiteral("SELECT dst FROM %1 WHERE src = ? ORDER BY dst")
                                 : QStringLiteral("SELECT src FROM %1 WHERE dst = ? ORDER BY src");
    std::lock_guard guard(_dbMutex);
    return _db.query(
        sql.arg(link), {primaryKey},
        [&](const QVariantList &row) {
            keys.append(row.value(0).toLongLong());
            return true;
        },
        error);
}

void PersistentStoreCoordinator::noteOtherConnections()
{
    qint64 version = -1;
    // SQLite changes data_version for this connection only when another connection has committed
    // to the file; commits made through _db itself don't move it.
    if (!_db.query(
            QStringLiteral("PRAGMA data_version"), {},
            [&version](const QVariantList &row) {
                version = row.value(0).toLongLong();
                return false;
            },
            nullptr))
        version = -1; // not known: counted as a change
    if (version >= 0 && version == _dataVersion)
        return;
    // An unknown version is stored as -1 and so counts as a change on the next call too: a
    // needless new fetch is accepted rather than a stale answer.
    _dataVersion = version;
    _lastOtherWrite = ++_commits;
}

// The later of the two numbers holds: with the table last written by commit 4 and another
// connection seen at 7, the answer is 7.
quint64 PersistentStoreCoordinator::lastWrite(const EntityDescription &entity)
{
    std::lock_guard guard(_dbMutex);
    noteOtherConnections();
    return std::max(_lastWrites.value(&entity), _lastOtherWrite);
}

quint64 PersistentStoreCoordinator::noteCommit(const QList<const EntityDescription *> &entities,
                                               QList<quint64> &before)
{
    std::lock_guard guard(_dbMutex);
    // Other connections are counted before this commit gets its number, so a foreign write shows
    // up in before and not as part of this save.
    noteOtherConnections();
    const quint64 commit = ++_commits;
    before.clear();
    before.reserve(entities.size());
    for (const EntityDescription *entity : entities) {
        // A table not yet written starts at 0. If another connection was last counted at 1 and a
        // save that writes only A becomes commit 2, before holds 1, and lastWrite() then gives 2
        // for A but still 1 for the other tables.
        quint64 &last = _lastWrites[entity];
        before.append(std::max(last, _lastOtherWrite));
        last = commit;
    }
    return commit;
}

} // namespace zv
