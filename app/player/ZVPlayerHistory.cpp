/*
 * Remembers which items have been played, as one ordered dictionary of identifiers for each model
 * class, oldest play first, and keeps it in an archive file. The constructor loads the file. A
 * play updates the histories of the track, its release and its chart in memory and starts a
 * single-shot timer, whose timeout archives the data and writes it in the background; save does
 * the same on request and reports the outcome. A history that reaches its maximum loses its oldest
 * entries before the next one is added.
 */
#include "ZVPlayerHistory.h"

#include "ApplicationSupport.h"
#include "PlayerLogging.h"
#include "ZVChart.h"
#include "ZVObject.h"
#include "ZVRelease.h"
#include "ZVSaveFailures.h"
#include "ZVTrack.h"

#include "foundation/Folders.h"
#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

// Room for the three model classes, and for each class's full history plus the new entry.
constexpr qsizetype kClassCapacity = 3;
constexpr qsizetype kHistoryCapacity = ZVPlayerHistory::kMaximumCount + 1;

QVariant identifierKey(const ZVObject &item)
{
    return QVariant::fromValue<qint64>(item.identifier());
}

// What each identifier maps to: the null object (archived as NSNull, not as nil).
QVariant nullObject()
{
    return QVariant::fromValue(nullptr);
}

} // namespace

ZVPlayerHistory &ZVPlayerHistory::sharedInstance()
{
    static ZVPlayerHistory *shared = new ZVPlayerHistory(defaultFilePath()); // whole process
    return *shared;
}

ZVPlayerHistory::ZVPlayerHistory(const QString &filePath)
    : _filePath(filePath)
{
    _saveTimer.setSingleShot(true);
    _saveTimer.setInterval(kSaveDelayMilliseconds);
    // No context object is needed: the timer is a member, so the connection ends with it.
    QObject::connect(&_saveTimer, &QTimer::timeout, [this] { saveInBackground(); });
    load();
}

void ZVPlayerHistory::addTrackToHistory(const ZVTrackPtr &track)
{
    if (!track)
        return;
    addItemToHistory(track);
    if (ZVReleasePtr release = track->releaseInfo())
        addItemToHistory(release);
    if (ZVChartPtr chart = track->chart())
        addItemToHistory(chart);
    // A running timer is left alone, so further plays within the delay share one save and cannot
    // postpone it.
    if (!_saveTimer.isActive())
        _saveTimer.start();
}

OrderedDictionaryPtr ZVPlayerHistory::historyForItem(const ZVObjectPtr &item)
{
    return item ? historyForClassName(item->archiveClassName()) : nullptr;
}

QString ZVPlayerHistory::defaultFilePath()
{
    const QString folder = zv::applicationSupportFolderPath();
    if (folder.isEmpty())
        return QString();
    return QDir(folder).filePath(kFileName);
}

void ZVPlayerHistory::addItemToHistory(const ZVObjectPtr &item)
{
    Q_ASSERT(item);
    if (!item)
        return;
    if (!item->hasIdentifier()) {
        qCWarning(lcPlayer).noquote()
            << QStringLiteral("Not recording a play of a %1 without identifier")
                   .arg(item->archiveClassName());
        return;
    }
    const OrderedDictionaryPtr history = historyForItem(item);
    const QVariant key = identifierKey(*item);
    // Replaying moves an item to the end: with 5, 8, 9 stored, a play of 5 gives 8, 9, 5. As the
    // count does not grow, only a new identifier can cause pruning.
    if (history->containsKey(key))
        history->removeObjectForKey(key);
    else if (history->count() >= kMaximumCount)
        maintainHistory(*history);
    history->setObject(nullObject(), key);
}

bool ZVPlayerHistory::hasItemBeenPlayed(const ZVObjectPtr &item) const
{
    if (!item || !item->hasIdentifier())
        return false;
    // Read with value(), which does not create a history for a class that has none, unlike
    // historyForClassName. An item pruned from its history counts as not played.
    const OrderedDictionaryPtr history = _history.value(item->archiveClassName());
    return history && history->containsKey(identifierKey(*item));
}

QVariantList ZVPlayerHistory::identifiersForClassName(const QString &className) const
{
    const OrderedDictionaryPtr history = _history.value(className);
    return history ? history->keys() : QVariantList();
}

OrderedDictionaryPtr ZVPlayerHistory::historyForClassName(const QString &className)
{
    // operator[] inserts a null entry for a new class, and assigning through the reference fills
    // it in place, so later calls find the same dictionary.
    OrderedDictionaryPtr &history = _history[className];
    if (!history)
        history = OrderedDictionary::dictionaryWithCapacity(kHistoryCapacity);
    return history;
}

void ZVPlayerHistory::maintainHistory(OrderedDictionary &history)
{
    // Index 0 is the oldest entry each time, since a removal moves the rest down.
    for (int i = 0; i < kPruneCount && history.count() > 0; ++i)
        history.removeObjectAtIndex(0);
}

QByteArray ZVPlayerHistory::archivedData() const
{
    // Each class history as its identifiers in play order, each to the null object (entries
    // read from a file hold the null value instead).
    QVariantMap root;
    for (auto it = _history.cbegin(); it != _history.cend(); ++it) {
        const QVariantList keys = it.value()->keys();
        // Written to a fresh dictionary, so that the values in _history stay as they are.
        const OrderedDictionaryPtr written = OrderedDictionary::dictionaryWithCapacity(keys.size());
        for (const QVariant &key : keys)
            written->setObject(nullObject(), key);
        root.insert(it.key(), zv::archivableVariant(written));
    }
    zv::Error archiveError;
    const QByteArray data = zv::KeyedArchiver::archivedDataWithRootObject(
        root, zv::PropertyListFormat::Binary, &archiveError);
    // Both callers take empty data as failure and write nothing, which leaves the file on disk as
    // it was.
    if (data.isEmpty())
        qCWarning(lcPlayer).noquote() << QStringLiteral("Play history not archived: %1")
                                             .arg(archiveError.localizedDescription());
    return data;
}

QString ZVPlayerHistory::savedName()
{
    return QCoreApplication::translate("ZVPlayerHistory", "the play history");
}

bool ZVPlayerHistory::save(zv::Error *error) const
{
    if (_filePath.isEmpty()) {
        qCWarning(lcPlayer) << "Play history not saved: no application support folder";
        return false;
    }
    const QByteArray data = archivedData();
    return !data.isEmpty() && ZVSaveFailures::saveFile(_filePath, data, savedName(), error);
}

void ZVPlayerHistory::saveInBackground() const
{
    if (_filePath.isEmpty())
        return;
    // Archived here, before the write is handed over: what goes to the background is a finished
    // byte array, which later plays cannot change.
    if (const QByteArray data = archivedData(); !data.isEmpty())
        ZVSaveFailures::saveFileInBackground(_filePath, data, savedName());
}

void ZVPlayerHistory::load()
{
    // Each early return below leaves the histories empty, so plays are recorded from the start
    // again.
    _history.clear();
    _history.reserve(kClassCapacity);
    if (_filePath.isEmpty())
        return;

    QFile file(_filePath);
    if (!file.exists()) {
        qCDebug(lcPlayer).noquote() << QStringLiteral("No play history at %1").arg(_filePath);
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcPlayer).noquote()
            << QStringLiteral("Failed to read %1 - %2").arg(_filePath, file.errorString());
        return;
    }
    // What is not read here would be gone with the next save: the file is kept aside.
    const auto keepAside = [this](const QString &problem) {
        const QString aside = zv::keepUnreadableFileAside(_filePath);
        qCWarning(lcPlayer).noquote()
            << QStringLiteral("Play history %1 not read whole - %2; the file is kept as %3")
                   .arg(_filePath, problem,
                        aside.isEmpty() ? QStringLiteral("nothing (the copy failed)") : aside);
    };
    const zv::ArchiveLimits limits;
    // Tested before readAll, so an oversized file is not brought into memory; the same limits are
    // then passed to the unarchiver.
    if (file.size() > limits.maxBytes) {
        keepAside(QStringLiteral("the file is too large"));
        return;
    }

    // The archive may hold ordered dictionaries; make sure the class can be read.
    OrderedDictionary::registerArchiveClass();
    zv::Error error;
    const QVariant root
        = zv::KeyedUnarchiver::unarchiveObjectWithData(file.readAll(), &error, limits);
    if (error || root.metaType() != QMetaType::fromType<QVariantMap>()) {
        keepAside(error ? error.localizedDescription()
                        : QStringLiteral("not a dictionary of classes"));
        return;
    }

    const QVariantMap classes = root.toMap();
    QStringList unread;
    for (auto it = classes.cbegin(); it != classes.cend(); ++it) {
        const QVariant &value = it.value();
        // archivedData writes ordered dictionaries; plain maps and archive dictionaries are
        // converted, and anything else counts as unread.
        OrderedDictionaryPtr history = zv::archivableCast<OrderedDictionary>(value);
        if (!history && value.metaType() == QMetaType::fromType<QVariantMap>())
            history = OrderedDictionary::dictionaryWithDictionary(value.toMap());
        else if (!history && value.metaType() == QMetaType::fromType<zv::ArchiveDictionary>())
            history
                = OrderedDictionary::dictionaryWithDictionary(value.value<zv::ArchiveDictionary>());
        if (!history) {
            // One unusable class does not stop the rest: if one of three fails, two are loaded and
            // the file is kept aside once, after the loop, with all failed names in the message.
            unread.append(it.key());
            continue;
        }
        _history.insert(it.key(), history);
    }
    if (!unread.isEmpty())
        keepAside(QStringLiteral("the history of %1 is not a dictionary").arg(unread.join(", ")));
}
