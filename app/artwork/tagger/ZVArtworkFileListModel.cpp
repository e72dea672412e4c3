/*
 * Holds the loaded records as a flat list for views. Lookups by row or by record go through
 * ZVSharedRows, and data returns nothing when the lookup gives null. append, clear and
 * recordDidChange each tell the views what changed, so a new way of altering _records has to do
 * the same.
 */
#include "ZVArtworkFileListModel.h"

#include "ZVSharedRows.h"

#include <QFileInfo>

ZVArtworkFileListModel::ZVArtworkFileListModel(QObject *parent)
    : QAbstractListModel(parent)
{
    _records.reserve(100);
}

int ZVArtworkFileListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_records.size());
}

QVariant ZVArtworkFileListModel::data(const QModelIndex &index, int role) const
{
    const ZVAudioFileMetadataPtr record = recordAt(index.row());
    if (!record || index.parent().isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return QFileInfo(record->filename()).fileName();
    case Qt::ToolTipRole:
        return record->filename();
    case Qt::DecorationRole:
        return record->albumArtwork().isNull() ? QVariant() : QVariant(record->albumArtwork());
    case RecordRole:
        return QVariant::fromValue(record);
    default:
        return {};
    }
}

ZVAudioFileMetadataPtr ZVArtworkFileListModel::recordAt(int row) const
{
    return ZVSharedRows::at(_records, row);
}

int ZVArtworkFileListModel::rowOf(const ZVAudioFileMetadata *record) const
{
    return ZVSharedRows::rowOf(_records, record);
}

void ZVArtworkFileListModel::append(const ZVAudioFileMetadataPtr &record)
{
    // First and last new row are the same: with 3 records present, the new one takes row 3.
    beginInsertRows({}, int(_records.size()), int(_records.size()));
    _records.append(record);
    endInsertRows();
}

void ZVArtworkFileListModel::clear()
{
    beginResetModel();
    _records.clear();
    endResetModel();
}

void ZVArtworkFileListModel::recordDidChange(const ZVAudioFileMetadata *record)
{
    const int row = rowOf(record);
    // A record that is not in the list is ignored. Naming only the decoration role spares views
    // from asking for the text again.
    if (row >= 0)
        Q_EMIT dataChanged(index(row), index(row), {Qt::DecorationRole});
}
