#pragma once

#include "ZVAudioFileMetadata.h"

#include <QAbstractListModel>
#include <QList>

// The tagger's loaded files, in the order they were loaded: the file name as display text,
// the cover as decoration, the record under RecordRole. Main thread only.
class ZVArtworkFileListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    static constexpr int RecordRole = Qt::UserRole + 1;

    explicit ZVArtworkFileListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    const QList<ZVAudioFileMetadataPtr> &records() const { return _records; }
    ZVAudioFileMetadataPtr recordAt(int row) const;
    int rowOf(const ZVAudioFileMetadata *record) const;
    void append(const ZVAudioFileMetadataPtr &record);
    void clear();
    // The record's cover changed.
    void recordDidChange(const ZVAudioFileMetadata *record);

private:
    QList<ZVAudioFileMetadataPtr> _records;
};
