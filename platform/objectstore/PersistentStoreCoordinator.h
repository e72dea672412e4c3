#pragma once

#include "ManagedObjectModel.h"
#include "SqliteConnection.h"
#include "foundation/Error.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>

namespace zv {

inline constexpr QLatin1StringView kSQLiteStoreType{"SQLite"};

// One row of an entity's table: key, optimistic-lock version and the columns in the
// entity's order (attributes, then to-one keys), in stored form.
struct StoreRow
{
    qint64 primaryKey = 0;
    qint64 version = 0;
    QVariantList values;
    // The columns were not read: the fetching context holds this row at this version.
    bool known = false;
};

// The coordinator of one SQLite store: the model, the connection and the lock.
//
// lock() / unlock() is the recursive lock that every writer holds around a save and
// around creating a context (contexts and their save take it themselves too). The
// connection itself is serialised by a separate internal mutex, so contexts on several
// threads may fetch at any time; a save holds it for its whole transaction.
class PersistentStoreCoordinator
{
public:
    explicit PersistentStoreCoordinator(ManagedObjectModelPtr model);
    ~PersistentStoreCoordinator();
    PersistentStoreCoordinator(const PersistentStoreCoordinator &) = delete;
    PersistentStoreCoordinator &operator=(const PersistentStoreCoordinator &) = delete;

    static std::shared_ptr<PersistentStoreCoordinator> create(ManagedObjectModelPtr model)
    {
        return std::make_shared<PersistentStoreCoordinator>(std::move(model));
    }

    const ManagedObjectModel &managedObjectModel() const { return *_model; }
    ManagedObjectModelPtr managedObjectModelPtr() const { return _model; }

    // How a store is opened: for reading and writing (made when missing), or for reading only,
    // as a store on a read-only disk has to be (nothing is made, written or moved; saves fail).
    enum class Access { ReadWrite, ReadOnly };
    // Opens the SQLite store at path. A store written for another model is refused and left
    // untouched. One store per coordinator.
    bool addPersistentStore(const QString &storeType, const QString &path, Error *error = nullptr,
                            Access access = Access::ReadWrite);
    bool hasStore() const { return _db.isOpen(); }
    bool isReadOnly() const { return _access == Access::ReadOnly; }
    // Whether SQLite found the open store's file damaged; a context then saves nothing more
    // into it (kCocoaErrorDomain, CocoaError::FileReadCorruptFile). An existing file that
    // PRAGMA quick_check finds damaged is not opened at all, with the same error.
    bool isDamaged();
    // Whether the file at path is free of damage that PRAGMA quick_check finds (a file that
    // is no SQLite database counts as damaged too); false with the error otherwise.
    static bool checkPersistentStore(const QString &path, Error *error = nullptr);
    static Error damagedStoreError(const QString &path, const QString &problem);
    QString storePath() const { return _path; }
    // Closes the store (after the last context is gone, or at quit once the work on it has
    // ended): its write-ahead log is checkpointed into the file and, unless another connection
    // still has the file open, removed; the file is then complete and may be moved. Contexts
    // left on the coordinator fail their fetches and saves from then on.
    void removePersistentStore();
    // The same when no other thread is using the connection at this moment; false (and the
    // store left open) otherwise.
    bool tryRemovePersistentStore();
    // Syncs every commit made so far to the disk, those of ManagedObjectContext::
    // saveDeferringSync() too (SqliteConnection::syncToDisk()), under the lock: the last step
    // of a job whose intermediate saves deferred their syncs. The write-ahead log is then
    // checkpointed into the file and emptied (those saves ran no automatic checkpoint). False
    // and the error when a sync fails or there is no store.
    bool makeDurable(Error *error = nullptr);

    // The side files SQLite may keep beside a store file, as suffixes of its path: the
    // write-ahead log and its index, and the rollback journal of older files.
    static const QStringList &sideFileSuffixes();
    // Makes the store at path one complete file before it is copied, moved or replaced:
    // a write-ahead log (one left by a crash too) is checkpointed into the file and
    // removed, a hot rollback journal played back. True when no side file is left (also
    // when there was none, or no file); false with the error when the file could not be
    // opened or another connection still has it open.
    static bool consolidateStoreFile(const QString &path, Error *error = nullptr);

    // Whether the file at path is a store not yet begun: empty (a first start on a full disk
    // leaves 0 bytes) or an SQLite file without any table, its write-ahead log included.
    // addPersistentStore() makes such a file a new store.
    static bool isNewStoreFile(const QString &path);

    // The metadata of the store at path (model name, version, version hash), read
    // without changing the file.
    static QVariantMap metadataForPersistentStore(const QString &storeType, const QString &path,
                                                  Error *error = nullptr);

    void lock() { _lock.lock(); }
    void unlock() { _lock.unlock(); }

    // Storage access for contexts; all take the internal mutex.
    using Connection = SqliteConnection;
    template<class F>
    auto withConnection(F &&f)
    {
        std::lock_guard guard(_dbMutex);
        return f(_db);
    }

    static QString tableName(const EntityDescription &entity);
    // The link table of a many-to-many relationship and whether the entity is its
    // "src" side.
    static QString linkTableName(const ManagedObjectModel &model, const EntityDescription &entity,
                                 const RelationshipDescription &relationship, bool *isSource);
    static QString columnList(const EntityDescription &entity);
    static int columnCount(const EntityDescription &entity);

    // known(primaryKey, version), when given, tells rows the caller holds already at that
    // version: their columns are not read (the row comes back marked known).
    using KnownRow = std::function<bool(qint64 primaryKey, qint64 version)>;
    bool fetchRows(const EntityDescription &entity, const QString &where,
                   const QVariantList &bindings, const QString &orderBy, int limit,
                   QList<StoreRow> &rows, Error *error, const KnownRow &known = {});
    // The rows of a fetch handed to visit as they are read, under the connection's lock: each
    // row's key and version, and a reader of its columns for readColumns(). visit must not use
    // the coordinator; it may return false to stop.
    using RowVisitor
        = std::function<bool(qint64 primaryKey, qint64 version, const SqliteConnection::Row &row)>;
    bool visitRows(const EntityDescription &entity, const QString &where,
                   const QVariantList &bindings, const QString &orderBy, int limit,
                   const RowVisitor &visit, Error *error);
    // The columns of a row read by visitRows(), in StoreRow::values' form.
    static void readColumns(const SqliteConnection::Row &row, QVariantList &values);
    bool fetchRow(const EntityDescription &entity, qint64 primaryKey, StoreRow *row, bool *found,
                  Error *error);
    // The key and version of each row the WHERE clause selects, in orderBy's order, handed to
    // onRow (false stops the read); no other column is read. For callers that hold most rows
    // already and read the others only when needed.
    using RowVersionReader = std::function<bool(qint64 primaryKey, qint64 version)>;
    bool fetchRowVersions(const EntityDescription &entity, const QString &where,
                          const QVariantList &bindings, const QString &orderBy, int limit,
                          const RowVersionReader &onRow, Error *error);
    bool fetchPrimaryKeys(const EntityDescription &entity, const QString &where,
                          const QVariantList &bindings, QSet<qint64> &keys, Error *error);
    qint64 countRows(const EntityDescription &entity, const QString &where,
                     const QVariantList &bindings, Error *error);
    // Keys of the objects linked to primaryKey through a many-to-many relationship.
    bool fetchLinkedKeys(const EntityDescription &entity,
                         const RelationshipDescription &relationship, qint64 primaryKey,
                         QList<qint64> &keys, Error *error);

    // The commits that wrote each entity's table, for contexts that keep a fetch's answer from
    // one fetch to the next. Every commit is numbered by a count that only grows; lastWrite()
    // is the number of the last commit that wrote the entity's table, a commit through another
    // connection to the file counting for every table (0: none since the store was added).
    quint64 lastWrite(const EntityDescription &entity);
    // Numbers the commit a save just made (under the internal mutex, after its COMMIT) and
    // records the tables it wrote: answers its number; before[i] becomes entities[i]'s last
    // write until then.
    quint64 noteCommit(const QList<const EntityDescription *> &entities, QList<quint64> &before);

private:
    bool createSchema(Error *error);

    // A fetch's shape: what its SQL text is made of (the values it binds are not).
    struct FetchShape
    {
        const EntityDescription *entity;
        QString where;
        QString orderBy;
        int limit;
        bool operator==(const FetchShape &other) const
        {
            return entity == other.entity && limit == other.limit && where == other.where
                   && orderBy == other.orderBy;
        }
        friend size_t qHash(const FetchShape &shape, size_t seed = 0)
        {
            return qHashMulti(seed, shape.entity, shape.where, shape.orderBy, shape.limit);
        }
    };
    // The statement of one fetch shape, prepared once and kept by the connection: a repeated
    // fetch only binds and steps it.
    struct FetchPlan
    {
        sqlite3_stmt *statement = nullptr;
        SqliteConnection::RecentTexts recentTexts;
    };
    // The plan of that shape, made on first use; null (and the error) when it cannot be
    // prepared. Valid until the next plan is made. Under _dbMutex.
    FetchPlan *fetchPlan(const FetchShape &shape, Error *error);
    void dropFetchPlans();

    // Counts a commit through another connection (PRAGMA data_version moved) as a write to
    // every table. Under _dbMutex.
    void noteOtherConnections();

    ManagedObjectModelPtr _model;
    std::recursive_mutex _lock;
    std::recursive_mutex _dbMutex;
    SqliteConnection _db;
    QHash<FetchShape, FetchPlan> _fetchPlans;
    QString _path;
    Access _access = Access::ReadWrite;
    quint64 _commits = 0;
    QHash<const EntityDescription *, quint64> _lastWrites;
    quint64 _lastOtherWrite = 0;
    qint64 _dataVersion = -1;
};

using PersistentStoreCoordinatorPtr = std::shared_ptr<PersistentStoreCoordinator>;

} // namespace zv
