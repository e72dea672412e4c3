#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <mutex>

// The download engine's own temporary files, recorded in a journal (a small JSON file in the
// application-support folder) for as long as they exist, each with the device and inode it was
// created as. A run that was killed or crashed in the middle of a transfer leaves its entries
// behind: the next run removes those files, and only those: a file put at that path since, or
// a user's file with a name like ours, is left alone. Thread-safe; the journal is read on
// first use. Without a journal (no application-support folder) nothing is recorded. The journal
// is saved whole or not at all; a failed save is shown in the bottom bar.
class ZVPartialFiles
{
public:
    // The journal of the application-support folder.
    static ZVPartialFiles &shared();
    explicit ZVPartialFiles(QString journalPath);

    // Records the temporary file just created at path, open as fd.
    void add(const QString &path, int fd);
    // Forgets the file at path: it has its final name, or it is gone.
    void remove(const QString &path);
    // Removes the files that earlier runs recorded and left, where they are still those files,
    // and forgets every entry of earlier runs; answers the paths removed.
    QStringList removeLeftovers();

    const QString &journalPath() const { return _journalPath; }

    // One recorded file: where it was made, as which file.
    struct Entry
    {
        QString path;
        quint64 device = 0;
        quint64 inode = 0;
    };
    // The entries of a journal's text (at most its first megabyte is read); what is not an
    // entry with a path and an inode is left out.
    static QList<Entry> readJournal(const QByteArray &data);

private:

    void load();
    void save();

    const QString _journalPath;
    std::mutex _mutex;
    bool _loaded = false;
    bool _failureShown = false; // a failed save was shown and none succeeded since
    QList<Entry> _leftovers; // entries of earlier runs
    QList<Entry> _entries;   // this run's
};
