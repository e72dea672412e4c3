#pragma once

#include "OrderedDictionary.h"
#include "ZVModelTypes.h"

#include "foundation/Error.h"

#include <QHash>
#include <QString>
#include <QTimer>

// Which tracks, releases and charts have been previewed, across launches, so that lists can
// mark played items. For each model class name ("ZVTrack", "ZVRelease", "ZVChart") it keeps
// the identifiers of the played objects, oldest play first, at most 1000 per class.
//
// Kept in "Player.data" in the application support folder as a keyed archive whose root is
// a dictionary from class name to an OrderedDictionary of identifier to the null object
// (NSNull; a plain dictionary per class is read too). The file is read when the history is
// made and written by save(), and also a few seconds after a track was recorded, so that a
// crash keeps the plays; a missing or unreadable file gives an empty history, and a file not
// read whole is first kept aside as "Player.data.corrupt". Main thread only.
class ZVPlayerHistory
{
public:
    static inline const QString kFileName = QStringLiteral("Player.data");
    // Identifiers kept per class; a new one beyond it first drops the kPruneCount oldest.
    static constexpr qsizetype kMaximumCount = 1000;
    static constexpr int kPruneCount = 21;
    // How long after a recorded track the file is written.
    static constexpr int kSaveDelayMilliseconds = 3000;

    // Made and loaded on first use; lives for the rest of the process.
    static ZVPlayerHistory &sharedInstance();

    // A history kept in that file (the shared one uses defaultFilePath()); loads it.
    explicit ZVPlayerHistory(const QString &filePath);

    // "Player.data" in the application support folder; null when the folder is unavailable.
    static QString defaultFilePath();
    QString filePath() const { return _filePath; }

    // Records a play of the object: its identifier becomes the newest of its class (moved
    // there when already present). Objects without an identifier are not recorded.
    void addItemToHistory(const ZVObjectPtr &item);
    // Records a play of the track, its release and, when it has one, its chart; the file is
    // written kSaveDelayMilliseconds later.
    void addTrackToHistory(const ZVTrackPtr &track);
    // Whether the object's identifier is in the history of its class name.
    bool hasItemBeenPlayed(const ZVObjectPtr &item) const;
    // The history of the object's class name (made empty when missing).
    OrderedDictionaryPtr historyForItem(const ZVObjectPtr &item);
    // The identifiers of a class name, oldest first.
    QVariantList identifiersForClassName(const QString &className) const;

    // Writes the file, whole or not at all; false when it could not be written (or has no
    // path). A failed write is handed to error, or without one shown in the bottom bar.
    bool save(zv::Error *error = nullptr) const;
    // Writes the file on the queue of background saves, as save() without an error does.
    void saveInBackground() const;
    // Replaces the history by the file's contents (empty when missing or unreadable).
    void load();

private:
    QByteArray archivedData() const;
    static QString savedName();
    OrderedDictionaryPtr historyForClassName(const QString &className);
    static void maintainHistory(OrderedDictionary &history);

    QString _filePath;
    QHash<QString, OrderedDictionaryPtr> _history;
    QTimer _saveTimer;
};
