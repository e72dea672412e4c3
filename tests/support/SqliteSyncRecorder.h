#pragma once

// What reaches the disk of the SQLite files a test writes: a VFS over the default one, made the
// default while a recorder lives, that counts each file's writes and syncs (so a test sees which
// writes are not synced yet, without timing anything) and can fail the syncs of write-ahead logs
// as a failing disk would. Connections opened before the recorder are not seen; the recorder
// must outlive those opened while it lives.
#include <QHash>
#include <QString>

#include <memory>
#include <mutex>

struct sqlite3_vfs;

namespace zv::test {

class SqliteSyncRecorder
{
public:
    SqliteSyncRecorder();
    ~SqliteSyncRecorder();
    SqliteSyncRecorder(const SqliteSyncRecorder &) = delete;
    SqliteSyncRecorder &operator=(const SqliteSyncRecorder &) = delete;

    struct FileState
    {
        int writes = 0;
        int syncs = 0;          // successful syncs
        int unsyncedWrites = 0; // writes since the last successful sync
        int mostUnsyncedWrites = 0;
    };
    // The state of the file at path (a store file, or its path + "-wal"); all zero for a file
    // not written or synced through the recorder.
    FileState file(const QString &path) const;
    FileState log(const QString &storePath) const { return file(storePath + "-wal"); }
    // Forgets every count (the files' unsynced writes too).
    void reset();
    // Syncs of write-ahead logs fail (SQLITE_IOERR_FSYNC) while set.
    void setFailLogSyncs(bool fail);

    struct Shim;

private:
    static QString key(const QString &path);

    std::unique_ptr<sqlite3_vfs> _vfs;
    sqlite3_vfs *_previous = nullptr;
    mutable std::mutex _mutex;
    QHash<QString, FileState> _files;
    bool _failLogSyncs = false;
};

} // namespace zv::test
