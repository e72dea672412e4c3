#include "SqliteConnection.h"

#include "ManagedObjectModel.h"
#include "ObjectStoreLogging.h"
#include "foundation/ErrorDomains.h"

#include <QStringList>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace zv {

namespace {

// The UTF-8 of text into buffer, reusing its storage: ASCII directly, anything else as
// QString::toUtf8() writes it.
void encodeBoundText(const QString &text, QByteArray &buffer)
{
    const qsizetype size = text.size();
    buffer.resize(size);
    char *out = buffer.data();
    const QChar *in = text.constData();
    for (qsizetype i = 0; i < size; ++i) {
        if (in[i].unicode() >= 0x80) {
            buffer = text.toUtf8();
            return;
        }
        out[i] = char(in[i].unicode());
    }
}

} // namespace

SqliteConnection::~SqliteConnection()
{
    close();
}

bool SqliteConnection::open(const QString &path, bool create, Error *error)
{
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (create)
        flags |= SQLITE_OPEN_CREATE;
    return openWith(path, path.toUtf8(), flags, error);
}

bool SqliteConnection::openReadOnly(const QString &path, Error *error)
{
    const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded() + "?mode=ro";
    // The log, when it can be read, holds the last commits.
    if (openWith(path, uri, flags, nullptr) && query(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"), {}, {}, nullptr))
        return true;
    // Without a log's index and no way to make one, only the file itself can be read: opened
    // as a file nothing changes meanwhile.
    return openWith(path, uri + "&immutable=1", flags, error);
}

bool SqliteConnection::openWith(const QString &path, const QByteArray &name, int flags,
                                Error *error)
{
    close();
    const int rc = sqlite3_open_v2(name.constData(), &_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        if (error)
            *error = Error(kCocoaErrorDomain, ObjectStoreError::PersistentStoreOpen,
                           {{kLocalizedDescriptionKey,
                             QStringLiteral("The store at %1 could not be opened: %2")
                                 .arg(path, QString::fromUtf8(_db ? sqlite3_errmsg(_db)
                                                                  : sqlite3_errstr(rc)))},
                            {kFilePathErrorKey, path}});
        close();
        return false;
    }
    sqlite3_busy_timeout(_db, 10000);
    sqlite3_extended_result_codes(_db, 1);
    // In place of SQLite's own automatic checkpoint, which it replaces.
    sqlite3_wal_hook(_db, &SqliteConnection::onLogCommit, this);
    // Full syncs: a commit is on disk when it returns, in either journal mode. A file in
    // write-ahead-log mode left with a log by a crash is recovered by the first read.
    if (!exec(QStringLiteral("PRAGMA synchronous=FULL; PRAGMA foreign_keys=OFF;"), error))
        return false;
    query(
        QStringLiteral("PRAGMA page_size"), {},
        [&](const QVariantList &row) {
            _pageSize = std::max(512, int(row.value(0).toLongLong()));
            return false;
        },
        nullptr);
    return true;
}

int SqliteConnection::onLogCommit(void *connection, sqlite3 *db, const char *schema, int frames)
{
    // SQLite's default: a passive checkpoint once the log holds this many pages.
    constexpr int kAutomaticCheckpointFrames = 1000;
    // Each page in the log is preceded by a frame header of this size.
    constexpr qint64 kFrameHeader = 24;
    const auto *self = static_cast<const SqliteConnection *>(connection);
    const bool due = self->_checkpointsDeferred
                         ? frames * (self->_pageSize + kFrameHeader)
                               >= self->_deferredCheckpointBound
                         : frames >= kAutomaticCheckpointFrames;
    // A passive checkpoint copies what no reader still needs and never waits; the log starts
    // again from its beginning with the next commit once all of it has been copied.
    if (due)
        sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
}

bool SqliteConnection::useWriteAheadLog(Error *error)
{
    // One sync a commit instead of the rollback journal's four. Committed transactions
    // stay in the "-wal" side file until a checkpoint: close() makes the file whole again,
    // and whatever copies, moves or removes a store file first checkpoints it
    // (PersistentStoreCoordinator::consolidateStoreFile) or carries its side files along.
    // Where the file system offers no shared memory SQLite keeps the rollback journal,
    // which is as safe, only slower.
    return exec(QStringLiteral("PRAGMA journal_mode=WAL"), error);
}

void SqliteConnection::close()
{
    releaseKeptStatements();
    for (sqlite3_stmt *stmt : std::as_const(_statements))
        sqlite3_finalize(stmt);
    _statements.clear();
    if (_db) {
        // Everything committed goes into the file itself and the log is emptied, even when
        // another connection keeps the file open (the last one to close removes the log).
        // A no-op for a file in rollback-journal mode.
        sqlite3_wal_checkpoint_v2(_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        sqlite3_close_v2(_db);
        _db = nullptr;
    }
    _damaged = false;
}

void SqliteConnection::noteFailure()
{
    const int code = _db ? sqlite3_extended_errcode(_db) & 0xff : SQLITE_OK;
    if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
        _damaged = true;
}

bool SqliteConnection::quickCheck(QString *problem)
{
    QStringList lines;
    Error error;
    const bool ran = query(
        QStringLiteral("PRAGMA quick_check"), {},
        [&](const QVariantList &row) {
            lines += row.value(0).toString();
            return lines.size() < 5;
        },
        &error);
    if (ran && lines == QStringList{QStringLiteral("ok")})
        return true;
    _damaged = true;
    if (problem)
        *problem = ran ? lines.join(QStringLiteral("; ")) : error.localizedDescription();
    return false;
}

Error SqliteConnection::lastError(const QString &context) const
{
    const QString message
        = _db ? QString::fromUtf8(sqlite3_errmsg(_db)) : QStringLiteral("no database");
    const int code = _db ? sqlite3_extended_errcode(_db) : SQLITE_MISUSE;
    return Error(kCocoaErrorDomain, ObjectStoreError::PersistentStoreSave,
                 {{kLocalizedDescriptionKey,
                   QStringLiteral("SQLite error %1 (%2): %3").arg(code).arg(context, message)},
                  {QStringLiteral("SQLiteErrorCode"), code}});
}

bool SqliteConnection::exec(const QString &sql, Error *error)
{
    if (!_db) {
        noteFailure();
        if (error)
            *error = lastError(QStringLiteral("exec"));
        return false;
    }
    char *message = nullptr;
    const int rc = sqlite3_exec(_db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (message)
        sqlite3_free(message);
    if (rc != SQLITE_OK) {
        noteFailure();
        if (error)
            *error = lastError(QStringLiteral("exec"));
        return false;
    }
    return true;
}

sqlite3_stmt *SqliteConnection::statement(const QString &sql, Error *error)
{
    if (sqlite3_stmt *cached = _statements.value(sql))
        return cached;
    sqlite3_stmt *stmt = prepare(sql, error);
    if (!stmt)
        return nullptr;
    if (_statements.size() > 256) {
        for (sqlite3_stmt *old : std::as_const(_statements))
            sqlite3_finalize(old);
        _statements.clear();
    }
    _statements.insert(sql, stmt);
    return stmt;
}

bool SqliteConnection::queryRows(const QString &sql, const QVariantList &bindings,
                                 const RowReader &onRow, Error *error)
{
    sqlite3_stmt *stmt = statement(sql, error);
    if (!stmt)
        return false;
    return queryRows(stmt, bindings.constData(), bindings.size(), onRow, error);
}

bool SqliteConnection::queryRows(sqlite3_stmt *stmt, const QVariant *values, qsizetype count,
                                 const RowReader &onRow, Error *error, RecentTexts *recent)
{
    if (!stmt) {
        if (error)
            *error = lastError(QStringLiteral("prepare"));
        return false;
    }
    QList<QByteArray> nestedBuffers;
    // Reset and cleared: no binding outlives the buffers it points into.
    struct Reset
    {
        sqlite3_stmt *s;
        int &depth;
        ~Reset()
        {
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
            --depth;
        }
    } reset{stmt, _bindingDepth};
    QList<QByteArray> &buffers = _bindingDepth++ == 0 ? _textBuffers : nestedBuffers;
    if (!bindValues(stmt, values, count, buffers, error))
        return false;
    return stepRows(stmt, onRow, error, recent);
}

bool SqliteConnection::stepRows(sqlite3_stmt *stmt, const RowReader &onRow, Error *error,
                                RecentTexts *recent)
{
    const Row row(stmt, recent);
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            return true;
        if (rc != SQLITE_ROW) {
            noteFailure();
            if (error)
                *error = lastError(QStringLiteral("step"));
            return false;
        }
        if (!onRow)
            continue;
        if (!onRow(row))
            return true;
    }
}

sqlite3_stmt *SqliteConnection::prepare(const QString &sql, Error *error)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (!_db
        || sqlite3_prepare_v3(_db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT,
                              &stmt, nullptr)
               != SQLITE_OK) {
        noteFailure();
        if (error)
            *error = lastError(QStringLiteral("prepare"));
        return nullptr;
    }
    return stmt;
}

sqlite3_stmt *SqliteConnection::keepStatement(const QString &sql, Error *error)
{
    sqlite3_stmt *stmt = prepare(sql, error);
    if (stmt)
        _keptStatements.append(stmt);
    return stmt;
}

void SqliteConnection::releaseKeptStatements()
{
    for (sqlite3_stmt *stmt : std::as_const(_keptStatements))
        sqlite3_finalize(stmt);
    _keptStatements.clear();
}

int SqliteConnection::Row::columnCount() const
{
    return sqlite3_column_count(_stmt);
}

qint64 SqliteConnection::Row::integer(int column) const
{
    return sqlite3_column_int64(_stmt, column);
}

QVariant SqliteConnection::Row::value(int column) const
{
    switch (sqlite3_column_type(_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(_stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(_stmt, column));
    case SQLITE_TEXT: {
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(_stmt, column));
        const int size = sqlite3_column_bytes(_stmt, column);
        // Only short texts are remembered: those are the ones that repeat.
        if (!_recent || size > 64)
            return QString::fromUtf8(text, size);
        if (_recent->size() <= column)
            _recent->resize(column + 1);
        RecentColumnText &recent = (*_recent)[column];
        if (!recent.read || recent.bytes.size() != size
            || std::memcmp(recent.bytes.constData(), text, size_t(size)) != 0) {
            recent.read = true;
            recent.bytes = QByteArray(text, size);
            recent.text = QString::fromUtf8(text, size);
        }
        return recent.text;
    }
    case SQLITE_BLOB: {
        const void *blob = sqlite3_column_blob(_stmt, column);
        return QByteArray(static_cast<const char *>(blob), sqlite3_column_bytes(_stmt, column));
    }
    default:
        return QVariant();
    }
}

bool SqliteConnection::query(const QString &sql, const QVariantList &bindings,
                             const RowHandler &onRow, Error *error)
{
    if (!onRow)
        return queryRows(sql, bindings, {}, error);
    return queryRows(
        sql, bindings,
        [&onRow](const Row &row) {
            const int columns = row.columnCount();
            QVariantList values;
            values.reserve(columns);
            for (int c = 0; c < columns; ++c)
                values.append(row.value(c));
            return onRow(values);
        },
        error);
}

bool SqliteConnection::bindValues(sqlite3_stmt *stmt, const QVariant *values, qsizetype count,
                                  QList<QByteArray> &textBuffers, Error *error)
{
    if (textBuffers.size() < count)
        textBuffers.resize(count);
    for (int i = 0; i < count; ++i) {
        const QVariant &v = values[i];
        const QMetaType metaType = storedType(v);
        // For these types isNull() is the variant's own null flag: the stored forms of
        // integers and reals bind straight from the variant's data.
        const bool flaggedNull = v.data_ptr().is_null;
        const int type = metaType.id();
        int rc = SQLITE_OK;
        if (!flaggedNull && metaType == QMetaType::fromType<qint64>()) {
            rc = sqlite3_bind_int64(stmt, i + 1, *static_cast<const qint64 *>(v.constData()));
        } else if (!flaggedNull && metaType == QMetaType::fromType<double>()) {
            rc = sqlite3_bind_double(stmt, i + 1, *static_cast<const double *>(v.constData()));
        } else if (type == QMetaType::UnknownType || isNullValue(v)) {
            rc = sqlite3_bind_null(stmt, i + 1);
        } else {
            switch (type) {
            case QMetaType::QString: {
                QByteArray &utf8 = textBuffers[i];
                encodeBoundText(*static_cast<const QString *>(v.constData()), utf8);
                rc = sqlite3_bind_text64(stmt, i + 1, utf8.constData(), quint64(utf8.size()),
                                         SQLITE_STATIC, SQLITE_UTF8);
                break;
            }
            case QMetaType::QByteArray: {
                // Not copied: the values outlive the statement's run, which clears its
                // bindings before it returns.
                const auto *bytes = static_cast<const QByteArray *>(v.constData());
                rc = sqlite3_bind_blob64(stmt, i + 1, bytes->constData(), quint64(bytes->size()),
                                         SQLITE_STATIC);
                break;
            }
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(stmt, i + 1, v.toDouble());
                break;
            default:
                rc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
                break;
            }
        }
        if (rc != SQLITE_OK) {
            noteFailure();
            if (error)
                *error = lastError(QStringLiteral("bind"));
            return false;
        }
    }
    return true;
}

bool SqliteConnection::execute(sqlite3_stmt *stmt, const QVariant *values, qsizetype count,
                               Error *error)
{
    return queryRows(stmt, values, count, {}, error);
}

qint64 SqliteConnection::lastInsertRowId() const
{
    return _db ? sqlite3_last_insert_rowid(_db) : 0;
}

int SqliteConnection::changes() const
{
    return _db ? sqlite3_changes(_db) : 0;
}

bool SqliteConnection::tableExists(const QString &name, Error *error)
{
    bool found = false;
    const bool ok = query(
        QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND "
                       "name=?"),
        {name},
        [&](const QVariantList &) {
            found = true;
            return false;
        },
        error);
    return ok && found;
}

SqliteConnection::DeferredSync::DeferredSync(SqliteConnection &db, bool defer)
    : _connection(db)
{
    if (!defer)
        return;
    QString mode;
    db.query(
        QStringLiteral("PRAGMA journal_mode"), {},
        [&](const QVariantList &row) {
            mode = row.value(0).toString();
            return false;
        },
        nullptr);
    _deferred = mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0
                && db.exec(QStringLiteral("PRAGMA synchronous=NORMAL"), nullptr);
    db._checkpointsDeferred = _deferred;
}

SqliteConnection::DeferredSync::~DeferredSync()
{
    if (_deferred)
        _connection._checkpointsDeferred = false;
    // Setting the level does no I/O; it fails only inside an open transaction.
    if (_deferred && !_connection.exec(QStringLiteral("PRAGMA synchronous=FULL"), nullptr))
        qCWarning(lcObjectStore) << "Full syncs could not be put back:"
                                 << sqlite3_errmsg(_connection._db);
}

bool SqliteConnection::syncToDisk(Error *error)
{
    if (!_db) {
        if (error)
            *error = lastError(QStringLiteral("sync"));
        return false;
    }
    // The log first: it holds the commits not yet checkpointed. The database file holds what
    // checkpoints copied there. SQLite's own file objects are used: a second descriptor of the
    // database file, once closed, would drop the locks this process holds on it.
    for (const int which : {SQLITE_FCNTL_JOURNAL_POINTER, SQLITE_FCNTL_FILE_POINTER}) {
        sqlite3_file *file = nullptr;
        int rc = sqlite3_file_control(_db, "main", which, &file);
        // A log that is not open holds nothing to sync.
        if (rc == SQLITE_OK && file && file->pMethods)
            rc = file->pMethods->xSync(file, SQLITE_SYNC_NORMAL);
        if (rc != SQLITE_OK) {
            if (error)
                *error = Error(
                    kCocoaErrorDomain, ObjectStoreError::PersistentStoreSave,
                    {{kLocalizedDescriptionKey, QStringLiteral("SQLite error %1 (sync): %2")
                                                    .arg(rc)
                                                    .arg(QString::fromUtf8(sqlite3_errstr(rc)))},
                     {QStringLiteral("SQLiteErrorCode"), rc}});
            return false;
        }
    }
    return true;
}

bool SqliteConnection::checkpoint()
{
    if (!_db)
        return false;
    int logFrames = 0;
    int copiedFrames = 0;
    const int rc = sqlite3_wal_checkpoint_v2(_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames,
                                             &copiedFrames);
    if (rc != SQLITE_OK) {
        noteFailure();
        qCWarning(lcObjectStore) << "The write-ahead log could not be checkpointed:"
                                 << sqlite3_errmsg(_db) << copiedFrames << "of" << logFrames
                                 << "pages copied";
        return false;
    }
    return true;
}

} // namespace zv
