/*
 * Registers a SQLite VFS as the default that hands the work to the previous default VFS and counts
 * successful writes and syncs per file. Connections opened while the recorder exists go through
 * Shim::open, which wraps the real file; Shim::write and Shim::sync then update the counters that
 * file() reports. Syncs of the write-ahead log can also be made to fail on request. The counters
 * and the failure flag are shared with SQLite's callers under one mutex. Create the recorder
 * before opening a database, and close its connections before destroying it.
 */
#include "SqliteSyncRecorder.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>

namespace zv::test {

// The recorder's file: the recording part, followed in the same allocation by the file of the
// VFS below.
struct RecordedSqliteFile
{
    // Must stay the first member: SQLite only knows a sqlite3_file pointer, and cast()
    // reinterprets that same address as the whole struct.
    sqlite3_file base;
    SqliteSyncRecorder *recorder;
    // Owned by the open file: allocated in Shim::open and deleted in Shim::close. It is a raw
    // pointer because SQLite supplies plain memory and runs no constructors or destructors on it.
    QString *key; // null for a file without a name (SQLite's temporary files)
    bool isLog;
    // The real file starts right behind this struct. The room for it exists only because szOsFile
    // is set to the sum of both sizes.
    sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
};

// Static functions with the signatures SQLite's C tables expect. As a nested struct it may reach
// the recorder's private members.
struct SqliteSyncRecorder::Shim
{
    static SqliteSyncRecorder &recorderOf(sqlite3_vfs *vfs)
    {
        return *static_cast<SqliteSyncRecorder *>(vfs->pAppData);
    }
    static sqlite3_vfs *below(sqlite3_vfs *vfs) { return recorderOf(vfs)._previous; }
    static RecordedSqliteFile *cast(sqlite3_file *file)
    {
        return reinterpret_cast<RecordedSqliteFile *>(file);
    }
    static sqlite3_file *real(sqlite3_file *file) { return cast(file)->real(); }

    static int close(sqlite3_file *file)
    {
        // The real file is closed first, and its result is returned whatever happens to the key.
        const int rc = real(file)->pMethods->xClose(real(file));
        delete cast(file)->key;
        cast(file)->key = nullptr;
        return rc;
    }
    static int read(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
    {
        return real(file)->pMethods->xRead(real(file), buffer, amount, offset);
    }
    static int write(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset)
    {
        const int rc = real(file)->pMethods->xWrite(real(file), buffer, amount, offset);
        RecordedSqliteFile *f = cast(file);
        // Failed writes and nameless files are not counted. The lock is taken after the real
        // write, so the mutex is not held during file access.
        if (rc == SQLITE_OK && f->key) {
            std::lock_guard lock(f->recorder->_mutex);
            FileState &state = f->recorder->_files[*f->key];
            ++state.writes;
            ++state.unsyncedWrites;
            // Keeps the longest run of writes without a sync. Three writes, a sync and two more
            // writes give writes 5, syncs 1, unsyncedWrites 2 and mostUnsyncedWrites 3.
            state.mostUnsyncedWrites = std::max(state.mostUnsyncedWrites, state.unsyncedWrites);
        }
        return rc;
    }
    static int truncate(sqlite3_file *file, sqlite3_int64 size)
    {
        return real(file)->pMethods->xTruncate(real(file), size);
    }
    static int sync(sqlite3_file *file, int flags)
    {
        RecordedSqliteFile *f = cast(file);
        {
            std::lock_guard lock(f->recorder->_mutex);
            // A forced failure returns before the real sync and leaves the counters alone, so the
            // log's writes still show as unsynced. The block releases the lock before the real
            // sync below.
            if (f->isLog && f->recorder->_failLogSyncs)
                return SQLITE_IOERR_FSYNC;
        }
        const int rc = real(file)->pMethods->xSync(real(file), flags);
        // Only a sync that succeeded clears the pending writes.
        if (rc == SQLITE_OK && f->key) {
            std::lock_guard lock(f->recorder->_mutex);
            FileState &state = f->recorder->_files[*f->key];
            ++state.syncs;
            state.unsyncedWrites = 0;
        }
        return rc;
    }
    static int fileSize(sqlite3_file *file, sqlite3_int64 *size)
    {
        return real(file)->pMethods->xFileSize(real(file), size);
    }
    static int lock(sqlite3_file *file, int level)
    {
        return real(file)->pMethods->xLock(real(file), level);
    }
    static int unlock(sqlite3_file *file, int level)
    {
        return real(file)->pMethods->xUnlock(real(file), level);
    }
    static int checkReservedLock(sqlite3_file *file, int *out)
    {
        return real(file)->pMethods->xCheckReservedLock(real(file), out);
    }
    static int fileControl(sqlite3_file *file, int op, void *arg)
    {
        return real(file)->pMethods->xFileControl(real(file), op, arg);
    }
    static int sectorSize(sqlite3_file *file)
    {
        return real(file)->pMethods->xSectorSize(real(file));
    }
    static int deviceCharacteristics(sqlite3_file *file)
    {
        return real(file)->pMethods->xDeviceCharacteristics(real(file));
    }
    static int shmMap(sqlite3_file *file, int region, int size, int extend, void volatile **out)
    {
        return real(file)->pMethods->xShmMap(real(file), region, size, extend, out);
    }
    static int shmLock(sqlite3_file *file, int offset, int n, int flags)
    {
        return real(file)->pMethods->xShmLock(real(file), offset, n, flags);
    }
    static void shmBarrier(sqlite3_file *file) { real(file)->pMethods->xShmBarrier(real(file)); }
    static int shmUnmap(sqlite3_file *file, int deleteFlag)
    {
        return real(file)->pMethods->xShmUnmap(real(file), deleteFlag);
    }
    static int fetch(sqlite3_file *file, sqlite3_int64 offset, int amount, void **out)
    {
        return real(file)->pMethods->xFetch(real(file), offset, amount, out);
    }
    static int unfetch(sqlite3_file *file, sqlite3_int64 offset, void *pointer)
    {
        return real(file)->pMethods->xUnfetch(real(file), offset, pointer);
    }

    static const sqlite3_io_methods methods;

    static int open(sqlite3_vfs *vfs, const char *name, sqlite3_file *file, int flags,
                    int *outFlags)
    {
        RecordedSqliteFile *f = cast(file);
        // SQLite calls xClose after an open only if pMethods is set, even when the open failed. It
        // therefore stays null until the real file has methods of its own, and the early return
        // below leaves nothing to close or free.
        f->base.pMethods = nullptr;
        f->recorder = &recorderOf(vfs);
        f->key = nullptr;
        // SQLite states the file's role in the open flags, so the log is recognised without
        // looking at its name.
        f->isLog = (flags & SQLITE_OPEN_WAL) != 0;
        const int rc = below(vfs)->xOpen(below(vfs), name, f->real(), flags, outFlags);
        if (!f->real()->pMethods)
            return rc;
        // The methods below must offer the write-ahead log's shared memory and mapped reads.
        if (f->real()->pMethods->iVersion < 3)
            std::abort();
        f->base.pMethods = &methods;
        // Reached also when the open failed but the real file still has methods; SQLite then calls
        // close(), which frees the key.
        if (name)
            f->key = new QString(key(QString::fromUtf8(name)));
        return rc;
    }
    static int remove(sqlite3_vfs *vfs, const char *name, int syncDir)
    {
        return below(vfs)->xDelete(below(vfs), name, syncDir);
    }
    static int access(sqlite3_vfs *vfs, const char *name, int flags, int *out)
    {
        return below(vfs)->xAccess(below(vfs), name, flags, out);
    }
    static int fullPathname(sqlite3_vfs *vfs, const char *name, int size, char *out)
    {
        return below(vfs)->xFullPathname(below(vfs), name, size, out);
    }
    static void *dlOpen(sqlite3_vfs *vfs, const char *name)
    {
        return below(vfs)->xDlOpen(below(vfs), name);
    }
    static void dlError(sqlite3_vfs *vfs, int size, char *out)
    {
        below(vfs)->xDlError(below(vfs), size, out);
    }
    static void (*dlSym(sqlite3_vfs *vfs, void *handle, const char *symbol))(void)
    {
        return below(vfs)->xDlSym(below(vfs), handle, symbol);
    }
    static void dlClose(sqlite3_vfs *vfs, void *handle)
    {
        below(vfs)->xDlClose(below(vfs), handle);
    }
    static int randomness(sqlite3_vfs *vfs, int size, char *out)
    {
        return below(vfs)->xRandomness(below(vfs), size, out);
    }
    static int sleep(sqlite3_vfs *vfs, int microseconds)
    {
        return below(vfs)->xSleep(below(vfs), microseconds);
    }
    static int currentTime(sqlite3_vfs *vfs, double *out)
    {
        return below(vfs)->xCurrentTime(below(vfs), out);
    }
    static int lastError(sqlite3_vfs *vfs, int size, char *out)
    {
        return below(vfs)->xGetLastError(below(vfs), size, out);
    }
    static int currentTimeInt64(sqlite3_vfs *vfs, sqlite3_int64 *out)
    {
        return below(vfs)->xCurrentTimeInt64(below(vfs), out);
    }
};

// The entries are matched by position, so their order must follow sqlite3_io_methods. The leading
// 3 tells SQLite that the entries up to unfetch are present.
const sqlite3_io_methods SqliteSyncRecorder::Shim::methods = {
    3,
    &Shim::close,
    &Shim::read,
    &Shim::write,
    &Shim::truncate,
    &Shim::sync,
    &Shim::fileSize,
    &Shim::lock,
    &Shim::unlock,
    &Shim::checkReservedLock,
    &Shim::fileControl,
    &Shim::sectorSize,
    &Shim::deviceCharacteristics,
    &Shim::shmMap,
    &Shim::shmLock,
    &Shim::shmBarrier,
    &Shim::shmUnmap,
    &Shim::fetch,
    &Shim::unfetch,
};

SqliteSyncRecorder::SqliteSyncRecorder()
    : _vfs(std::make_unique<sqlite3_vfs>())
{
    // A null name asks for the current default VFS. Version 2 is needed because xCurrentTimeInt64
    // is forwarded.
    _previous = sqlite3_vfs_find(nullptr);
    if (!_previous || _previous->iVersion < 2)
        std::abort();
    sqlite3_vfs &vfs = *_vfs;
    vfs.iVersion = 2;
    // SQLite allocates this many bytes per file. If the struct took 32 and the real file 120, it
    // would allocate 152, and real() would point at byte 32.
    vfs.szOsFile = int(sizeof(RecordedSqliteFile)) + _previous->szOsFile;
    vfs.mxPathname = _previous->mxPathname;
    vfs.pNext = nullptr;
    vfs.zName = "zv-sync-recorder";
    // The way back from SQLite's callbacks to this object, so the recorder must stay at the same
    // address while it is registered.
    vfs.pAppData = this;
    vfs.xOpen = &Shim::open;
    vfs.xDelete = &Shim::remove;
    vfs.xAccess = &Shim::access;
    vfs.xFullPathname = &Shim::fullPathname;
    vfs.xDlOpen = &Shim::dlOpen;
    vfs.xDlError = &Shim::dlError;
    vfs.xDlSym = &Shim::dlSym;
    vfs.xDlClose = &Shim::dlClose;
    vfs.xRandomness = &Shim::randomness;
    vfs.xSleep = &Shim::sleep;
    vfs.xCurrentTime = &Shim::currentTime;
    vfs.xGetLastError = &Shim::lastError;
    vfs.xCurrentTimeInt64 = &Shim::currentTimeInt64;
    // The 1 makes this the default VFS, so code that opens a database without naming a VFS is
    // recorded without being changed.
    if (sqlite3_vfs_register(_vfs.get(), 1) != SQLITE_OK)
        std::abort();
}

SqliteSyncRecorder::~SqliteSyncRecorder()
{
    sqlite3_vfs_unregister(_vfs.get());
    // Registering a VFS that is already known just makes it the default again.
    sqlite3_vfs_register(_previous, 1);
}

QString SqliteSyncRecorder::key(const QString &path)
{
    // The folder resolved (SQLite and the test may spell it differently), the name as it is:
    // a log may be asked for before it exists.
    const QFileInfo info(path);
    // canonicalFilePath() is empty for a folder that does not exist, and the absolute path is used
    // instead. If /tmp/link points to /data, "/tmp/link/a.db-wal" becomes "/data/a.db-wal",
    // whether or not the log exists yet.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
}

SqliteSyncRecorder::FileState SqliteSyncRecorder::file(const QString &path) const
{
    std::lock_guard lock(_mutex);
    // A path that was never written or synced gives a default FileState and adds no entry.
    return _files.value(key(path));
}

void SqliteSyncRecorder::reset()
{
    std::lock_guard lock(_mutex);
    // Forgets the counters only; the setting for failing log syncs stays. Files that are open keep
    // their keys and get a new entry at their next write or sync.
    _files.clear();
}

void SqliteSyncRecorder::setFailLogSyncs(bool fail)
{
    std::lock_guard lock(_mutex);
    // Read at each sync, so it also takes effect on logs that are already open.
    _failLogSyncs = fail;
}

} // namespace zv::test
