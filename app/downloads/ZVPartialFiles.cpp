/*
 * Records temporary download files in a JSON journal so that a later run can delete what a killed
 * one left. Entries read from disk stay in _leftovers and this run's go to _entries; a save writes
 * both, so old entries survive until removeLeftovers has dealt with them. add, remove and
 * removeLeftovers take the mutex, load the journal and then work on the lists; load and save take
 * no lock themselves and rely on the caller holding it.
 */
#include "ZVPartialFiles.h"

#include "DownloadsLogging.h"

#include "ZVSaveFailures.h"

#include "foundation/FileSaving.h"
#include "foundation/Folders.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A journal of a few entries; anything larger is not ours.
constexpr qint64 kMaxPartialJournalBytes = 1024 * 1024;

} // namespace

ZVPartialFiles &ZVPartialFiles::shared()
{
    // Never destroyed: transfers may still end while statics are torn down at exit.
    static auto *journal = [] {
        zv::Error error;
        const QString folder = zv::applicationSupportFolder(&error);
        if (folder.isEmpty())
            qCWarning(lcDownloads).noquote()
                << QStringLiteral("Temporary download files are not recorded: %1")
                       .arg(error.localizedDescription());
        // An empty path turns reading and writing off, while the lists still work in memory.
        return new ZVPartialFiles(folder.isEmpty()
                                      ? QString()
                                      : folder + QStringLiteral("/PartialDownloads.json"));
    }();
    return *journal;
}

ZVPartialFiles::ZVPartialFiles(QString journalPath)
    : _journalPath(std::move(journalPath))
{}

void ZVPartialFiles::load()
{
    if (_loaded)
        return;
    // Set before the file is tried, so a missing or unreadable journal counts as empty and is not
    // tried again.
    _loaded = true;
    QFile file(_journalPath);
    if (_journalPath.isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    // A JSON array cut off at the limit does not parse and yields no entries at all, not the first
    // part of them.
    _leftovers = readJournal(file.read(kMaxPartialJournalBytes));
}

QList<ZVPartialFiles::Entry> ZVPartialFiles::readJournal(const QByteArray &data)
{
    // A device or inode number as it is written: a whole number a 64-bit one can hold. Anything
    // else (negative, a fraction, too large) was not written by us.
    const auto number = [](const QJsonValue &value) -> std::optional<quint64> {
        const double stored = value.toDouble(-1);
        if (!(stored >= 0 && stored < 18446744073709551616.0) || stored != std::floor(stored))
            return std::nullopt;
        return quint64(stored);
    };
    QList<Entry> read;
    const QJsonArray entries = QJsonDocument::fromJson(data).array();
    for (const QJsonValue &value : entries) {
        const QJsonObject object = value.toObject();
        const std::optional<quint64> device = number(object.value(QStringLiteral("device")));
        const std::optional<quint64> inode = number(object.value(QStringLiteral("inode")));
        Entry entry{object.value(QStringLiteral("path")).toString(), device.value_or(0),
                    inode.value_or(0)};
        if (!entry.path.isEmpty() && device && inode && entry.inode != 0)
            read.append(entry);
    }
    return read;
}

void ZVPartialFiles::save()
{
    if (_journalPath.isEmpty())
        return;
    QJsonArray entries;
    for (const QList<Entry> *list : {&_leftovers, &_entries})
        for (const Entry &entry : *list)
            entries.append(QJsonObject{{QStringLiteral("path"), entry.path},
                                       {QStringLiteral("device"), double(entry.device)},
                                       {QStringLiteral("inode"), double(entry.inode)}});
    zv::Error error;
    if (zv::saveFile(_journalPath, QJsonDocument(entries).toJson(QJsonDocument::Compact), &error)) {
        _failureShown = false;
        return;
    }
    // Once until a save succeeds again: every transfer's start and end saves.
    if (!_failureShown)
        ZVSaveFailures::display(
            QCoreApplication::translate("ZVPartialFiles", "the list of temporary download files"),
            error);
    _failureShown = true;
}

void ZVPartialFiles::add(const QString &path, int fd)
{
    // Device and inode come from the open descriptor, not from a lookup of the path, so the entry
    // describes the file that was created even if the path leads elsewhere by now. If fstat fails,
    // nothing is recorded.
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return;
    std::lock_guard lock(_mutex);
    load();
    _entries.append({path, quint64(info.st_dev), quint64(info.st_ino)});
    save();
}

void ZVPartialFiles::remove(const QString &path)
{
    std::lock_guard lock(_mutex);
    load();
    const qsizetype before = _entries.size();
    // Searches this run's entries alone; an earlier run's entry for the same path stays for
    // removeLeftovers.
    _entries.removeIf([&](const Entry &entry) { return entry.path == path; });
    if (_entries.size() != before)
        save();
}

QStringList ZVPartialFiles::removeLeftovers()
{
    std::lock_guard lock(_mutex);
    load();
    QStringList removed;
    if (_leftovers.isEmpty())
        return removed;
    for (const Entry &entry : std::as_const(_leftovers)) {
        // A file this run writes at that path may have been given the old file's inode.
        const bool current = std::any_of(_entries.cbegin(), _entries.cend(), [&](const Entry &e) {
            return e.path == entry.path;
        });
        const QByteArray name = QFile::encodeName(entry.path);
        struct stat info;
        // lstat does not follow links, so a symbolic link at the path fails the regular-file test.
        // Device and inode must both match: inode 42 recorded on device 5 is not inode 42 on
        // device 6.
        if (current || ::lstat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode)
            || quint64(info.st_dev) != entry.device || quint64(info.st_ino) != entry.inode)
            continue;
        if (::unlink(name.constData()) == 0)
            removed.append(entry.path);
    }
    // Entries that no longer matched or could not be unlinked are dropped too, so none is tried
    // again once this save succeeds.
    _leftovers.clear();
    save();
    return removed;
}
