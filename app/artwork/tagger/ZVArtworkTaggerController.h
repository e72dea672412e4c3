#pragma once

#include "SourceListContentProvider.h"
#include "ZVController.h"

#include <QString>
#include <QStringList>

#include <memory>

class QListWidget;
class SourceItem;

// The artwork tagger: its screen lists the MP3 and MP4 files given to it. It makes its
// "Artwork Tagging" row (a ZVArtworkTaggerSourceItem) and keeps it alive; the utilities group
// of the source list takes it from sourceItem(). Files dropped onto the row are added.
// The tagging itself comes later. Main thread only.
class ZVArtworkTaggerController : public ZVController, public SourceListContentProvider
{
    Q_OBJECT

public:
    // Made on first use and never destroyed (its view must not outlive the application).
    static ZVArtworkTaggerController &sharedInstance();

    // Adds an MP3 or MP4 file to the list; any other path is refused with a log line.
    void addFileWithPath(const QString &path);
    QStringList files() const { return _files; }

    // The utilities group makes the row list: nothing to append here.
    void addItems(QList<SourceItemPtr> &items) override;

    // A drag of local files onto the tagger's row (or, with a child index, next to it: the
    // drop goes onto the row) is a copy; anything else is refused.
    Qt::DropAction sourceListViewValidateDrop(SourceListView *sourceListView, QDropEvent *info,
                                              const QModelIndex &proposedItem,
                                              int proposedChildIndex) override;
    // Adds the dropped files, selects the tagger's row and takes the drop.
    bool sourceListViewAcceptDrop(SourceListView *sourceListView, QDropEvent *info,
                                  const QModelIndex &item, int childIndex) override;

private:
    ZVArtworkTaggerController();

    static QStringList localFilesOfDrop(const QDropEvent *info);

    std::shared_ptr<SourceItem> _taggerSourceItem;
    QStringList _files;
    QListWidget *_fileList = nullptr; // owned by the content view, which the controller owns
};
