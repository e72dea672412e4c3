#pragma once

#include "foundation/Error.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>

struct sqlite3;
struct sqlite3_stmt;

namespace zv {

// A thin wrapper of one SQLite connection: cached prepared statements, QVariant
// bindings, errors as values. Not thread-safe; its owner serialises access.
// Every commit is synced before it returns (synchronous=FULL). A store uses the
// write-ahead log: committed transactions sit in the "-wal" file until a checkpoint
// copies them into the database file; close() checkpoints and, as the file's last
// connection, removes the log, so a closed store is one complete file.
class SqliteConnection
{
public:
    SqliteConnection() = default;
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    // create: make the file when missing; otherwise it must exist.
    // The file's own journal mode is kept (useWriteAheadLog() switches it).
    bool open(const QString &path, bool create, Error *error);
    // Opens an existing file for reading only, writing nothing beside it either: a file in
    // write-ahead-log mode whose log cannot be opened (a read-only disk without the log's
    // index) is read as it stands in the file.
    bool openReadOnly(const QString &path, Error *error);
    // Puts the file in write-ahead-log mode (it stays so for every later connection).
    bool useWriteAheadLog(Error *error);
    // Checkpoints the write-ahead log into the file (truncating the log) and closes.
    void close();
    bool isOpen() const { return _db != nullptr; }

    // Runs statements without results (schema, transactions).
    bool exec(const QString &sql, Error *error);

    // Runs one statement with bindings; onRow is called for each result row with the
    // columns as QVariant (INTEGER -> qint64, REAL -> double, TEXT -> QString, BLOB ->
    // QByteArray, NULL -> null). onRow may return false to stop early.
    using RowHandler = std::function<bool(const QVariantList &row)>;
    bool query(const QString &sql, const QVariantList &bindings, const RowHandler &onRow,
               Error *error);
    // The short text last read from each column of a statement its caller keeps: a row whose
    // text is the same as the previous row's shares that string instead of decoding (and
    // allocating) it again. Columns of repeated values (formats, names) then cost nothing.
    struct RecentColumnText
    {
        bool read = false;
        QByteArray bytes;
        QString text;
    };
    using RecentTexts = QList<RecentColumnText>;
    // One result row of queryRows(), valid only inside its handler: columns are decoded only
    // when read (value() gives the forms of query()).
    class Row
    {
    public:
        int columnCount() const;
        qint64 integer(int column) const;
        QVariant value(int column) const;

    private:
        friend class SqliteConnection;
        Row(sqlite3_stmt *stmt, RecentTexts *recent)
            : _stmt(stmt)
            , _recent(recent)
        {}
        sqlite3_stmt *_stmt;
        RecentTexts *_recent;
    };
    using RowReader = std::function<bool(const Row &row)>;
    // Like query(), for a handler that reads the columns it needs itself.
    bool queryRows(const QString &sql, const QVariantList &bindings, const RowReader &onRow,
                   Error *error);
    bool execute(const QString &sql, const QVariantList &bindings, Error *error)
    {
        return query(sql, bindings, {}, error);
    }

    // The cached prepared statement of sql, for running it many times with execute(stmt, ...);
    // null (and the error) when it cannot be prepared.
    sqlite3_stmt *prepared(const QString &sql, Error *error) { return statement(sql, error); }
    // Runs a prepared statement without results, bound to count values (the forms of
    // query()); the statement is reset afterwards. For repeated writes: no look-up of the
    // statement and no copy of the values.
    bool execute(sqlite3_stmt *stmt, const QVariant *values, qsizetype count, Error *error);

    // A statement prepared for the caller to keep and run many times: it is not in the cache
    // looked up by text, so no other prepare evicts it. It stays valid until
    // releaseKeptStatements() or close(), which finalize it; null (and the error) when it
    // cannot be prepared.
    sqlite3_stmt *keepStatement(const QString &sql, Error *error);
    void releaseKeptStatements();
    // Runs a prepared statement bound to count values, calling onRow for each result row (as
    // queryRows() above); the statement is reset and its bindings cleared afterwards. recent,
    // when given, is the statement's own memory of its columns' text (see RecentColumnText).
    bool queryRows(sqlite3_stmt *stmt, const QVariant *values, qsizetype count,
                   const RowReader &onRow, Error *error, RecentTexts *recent = nullptr);

    qint64 lastInsertRowId() const;
    int changes() const;

    bool tableExists(const QString &name, Error *error);

    // While one lives, commits of a file in write-ahead-log mode are written without waiting
    // for the disk (synchronous=NORMAL: a power loss may drop them, never damage the file);
    // FULL is put back when it goes. A file in rollback-journal mode keeps FULL, which NORMAL
    // could leave damaged. Its owner serialises every commit of the connection meanwhile.
    // Its commits run no automatic checkpoint either, unless the log has grown past
    // deferredCheckpointBound(): a job of many such commits copies its pages into the file
    // once, at its end (checkpoint()), instead of every thousand pages.
    class DeferredSync
    {
    public:
        DeferredSync(SqliteConnection &db, bool defer);
        ~DeferredSync();
        DeferredSync(const DeferredSync &) = delete;
        DeferredSync &operator=(const DeferredSync &) = delete;

    private:
        SqliteConnection &_connection;
        bool _deferred = false;
    };
    // Syncs the write-ahead log (when open) and the database file to the disk through SQLite's
    // own descriptors of them, whatever the connection has written: every commit so far is
    // then durable, the unsynced ones of a DeferredSync too. False (and the error) when a
    // sync fails.
    bool syncToDisk(Error *error);
    // Copies every commit in the write-ahead log into the database file and empties the log,
    // waiting (up to the busy timeout) for readers of other connections; false when one still
    // reads an older snapshot or the copy fails (the log then keeps the commits, and the next
    // checkpoint copies them). A no-op for a file in rollback-journal mode.
    bool checkpoint();

    // The write-ahead log's size, in bytes, past which a commit of a DeferredSync checkpoints
    // after all, so that the log stays bounded during a long job. Other commits checkpoint
    // once the log holds a thousand pages, as SQLite does by default.
    static constexpr qint64 kDefaultDeferredCheckpointBound = 64 * 1024 * 1024;
    qint64 deferredCheckpointBound() const { return _deferredCheckpointBound; }
    void setDeferredCheckpointBound(qint64 bytes) { _deferredCheckpointBound = bytes; }

    // Whether SQLite has reported the file damaged (SQLITE_CORRUPT, SQLITE_NOTADB) since it
    // was opened, or quickCheck() found damage.
    bool isDamaged() const { return _damaged; }
    // Runs PRAGMA quick_check; false (and what it found) when the file is damaged.
    bool quickCheck(QString *problem = nullptr);

private:
    // Opens name (a path, or a URI with SQLITE_OPEN_URI) with flags; path names the file in
    // errors.
    bool openWith(const QString &path, const QByteArray &name, int flags, Error *error);
    sqlite3_stmt *statement(const QString &sql, Error *error);
    // A new prepared statement of sql, owned by the caller; null (and the error) on failure.
    sqlite3_stmt *prepare(const QString &sql, Error *error);
    // Binds count values to stmt; text goes through buffers that must outlive the binding.
    bool bindValues(sqlite3_stmt *stmt, const QVariant *values, qsizetype count,
                    QList<QByteArray> &textBuffers, Error *error);
    // Steps stmt to its end, handing each row to onRow (when given).
    bool stepRows(sqlite3_stmt *stmt, const RowReader &onRow, Error *error, RecentTexts *recent);
    Error lastError(const QString &context) const;
    // Notes a damaged file from the last failure's code.
    void noteFailure();
    // SQLite's hook after each commit into the write-ahead log, which then holds frames
    // pages: runs the automatic checkpoint when it is due.
    static int onLogCommit(void *connection, sqlite3 *db, const char *schema, int frames);

    sqlite3 *_db = nullptr;
    QHash<QString, sqlite3_stmt *> _statements;
    QList<sqlite3_stmt *> _keptStatements;
    // UTF-8 of the text values bound by execute(stmt, ...) and queryRows(stmt, ...), one per
    // parameter, reused; a query run from inside another's row handler binds through buffers
    // of its own (the outer statement still points into these).
    QList<QByteArray> _textBuffers;
    int _bindingDepth = 0;
    bool _damaged = false;
    int _pageSize = 4096;
    bool _checkpointsDeferred = false; // a DeferredSync lives
    qint64 _deferredCheckpointBound = kDefaultDeferredCheckpointBound;
};

} // namespace zv
