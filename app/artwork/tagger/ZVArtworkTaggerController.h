#pragma once

#include "PQCollectionView.h"
#include "SourceListContentProvider.h"
#include "ZVArtworkFileAdder.h"
#include "ZVArtworkSearchResult.h"
#include "ZVArtworkSearcher.h"
#include "ZVArtworkTaggerWriter.h"
#include "ZVAudioFileMetadata.h"
#include "ZVAudioFileMetadataLoader.h"
#include "ZVController.h"

#include "foundation/OperationQueue.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QItemSelectionModel;
class QMenu;
class QPushButton;
class QUndoStack;
class SourceItem;
class ZVArtworkFileListModel;
class ZVArtworkResultsModel;
class ZVArtworkSource;
class ZVArtworkSourceOutlineDelegate;
class ZVArtworkSourceOutlineView;
class ZVArtworkSourcesModel;
class ZVMetadataDetailsView;

namespace zv {
class CoverFlowView;
class OperationQueue;
class SegmentedControl;
} // namespace zv

// The artwork tagger's screen. The user adds MP3 and MP4 files and folders (open panel, a
// drop on the tagger's row, files opened with the application); the loaded files are shown
// in a cover flow; selecting one searches the four artwork services for its album; their
// candidates appear in the sources outline, grouped by service, and merged and sorted in the
// results grid; choosing a candidate whose image has loaded writes it (framed by a template
// when it is small) into the file, or into every loaded file of its album, undoably.
//
// Loaders run one at a time on the file-loading queue (ZVArtworkFileAdder, the adding of
// files), cover writes one at a time on the saving queue in the order they were made
// (ZVArtworkTaggerWriter, the undoable writes), candidate images two at a time on the
// image-loading queue; every result comes back to the main thread, where all of the
// controller's state lives. There is one tagger per process (sharedInstance()); it makes
// its "Artwork Tagging" row and keeps it.
class ZVArtworkTaggerController : public ZVController,
                                  public SourceListContentProvider,
                                  public ZVAudioFileMetadataLoaderDelegate,
                                  public ZVArtworkSearcherDelegate,
                                  public PQCollectionViewDelegate
{
    Q_OBJECT

public:
    // Made on first use and never destroyed (its view must not outlive the application).
    static ZVArtworkTaggerController &sharedInstance();
    // The tagger when it has been made, else null.
    static ZVArtworkTaggerController *existingInstance();

    // Before quitting: writes every cover already chosen (and shown) into its file. Waits
    // for the writes queued so far with the interface drawn and a progress window over the
    // given window when they take a while; true when they all ended within the limit.
    bool finishPendingWrites(QWidget *window, std::chrono::milliseconds limit)
    {
        return _writer->finishPendingWrites(window, limit);
    }

    // Adds a file or a folder (walked for MP3 and MP4 files) as one add.
    void addFileWithPath(const QString &path);
    // One loader per path, walked one after another; one add for the import limit.
    void addFilesFromArray(const QStringList &paths) { _adder->addFilesFromArray(paths); }
    // The loaded files' paths, in load order.
    QStringList files() const;

    // Source list.
    void addItems(QList<SourceItemPtr> &items) override;
    Qt::DropAction sourceListViewValidateDrop(SourceListView *sourceListView, QDropEvent *info,
                                              const QModelIndex &proposedItem,
                                              int proposedChildIndex) override;
    bool sourceListViewAcceptDrop(SourceListView *sourceListView, QDropEvent *info,
                                  const QModelIndex &item, int childIndex) override;

    // Loaders, searcher, grid.
    void metadataLoaderDidLoad(ZVAudioFileMetadataLoader *loader,
                               const ZVAudioFileMetadataPtr &metadata) override;
    void metadataLoaderDidFailWithError(ZVAudioFileMetadataLoader *loader,
                                        const zv::Error &error) override;
    void artworkSearcherDidFinishWithResults(ZVArtworkSearcher *searcher,
                                             const QList<ZVArtworkSearchResultPtr> &results,
                                             int source) override;
    // The source's row says so (the text stays until the service is searched again).
    void artworkSearcherSourceIsNotSetUp(ZVArtworkSearcher *searcher, int source) override;
    void itemWasClicked(const QModelIndex &item, PQCollectionView *view) override;

    // Actions.
    void contentControlClicked(int segment);
    void navigationControlClicked(int segment);
    void navigationMenuItemClicked(const ZVAudioFileMetadataPtr &record);
    // The open panel: files and folders, several at once.
    void addFiles() { _adder->addFiles(); }
    // Empties the files, candidates, rows and album index; cancels the loaders, the search
    // and the image loads. The undo history stays.
    void clear() override;
    // Opens the application's preferences at the tagging pane (logged without an
    // application).
    void showSettings();
    // Fills the back or forward menu (nearest file first).
    void menuNeedsUpdate(QMenu *menu);

    // The choice: writes the candidate's image (through the template when it is small) into
    // the selected file, or its whole album. Ignored for a candidate whose image has not
    // loaded.
    void chooseResult(const ZVArtworkSearchResultPtr &result);
    // The cover in the template "artwork_tagging_template_<n>" of "artworkTaggingTemplate",
    // or the image itself for n 0 or a missing template.
    QImage drawTemplateUsingImage(const QImage &image) const
    {
        return ZVArtworkTaggerWriter::drawTemplateUsingImage(image);
    }
    static QImage drawTemplate(const QImage &templateImage, const QImage &cover)
    {
        return ZVArtworkTaggerWriter::drawTemplate(templateImage, cover);
    }
    // "artworkTaggingTemplateLimit" 1, 2, 3 give 80, 120, 180 pixels; 0 for no limit.
    static int templateLimitInPixels(qint64 setting)
    {
        return ZVArtworkTaggerWriter::templateLimitInPixels(setting);
    }
    // The undoable write of one file ("Set Artwork").
    void saveImage(const QImage &image, const ZVAudioFileMetadataPtr &record)
    {
        _writer->saveImage(image, record);
    }

    // The ordering of "artworkArrangeBy": true when a comes before b (values outside 0 to 2
    // order as 0).
    static bool arrangesBefore(qint64 arrangeBy, const ZVArtworkSearchResult &a,
                               const ZVArtworkSearchResult &b);

    // The state, for the screen's views and tests.
    ZVArtworkFileListModel *fileList() const { return _fileList; }
    QItemSelectionModel *fileSelection() const { return _fileSelection; }
    ZVArtworkResultsModel *results() const { return _results; }
    ZVArtworkSourcesModel *sourcesModel() const { return _sourcesModel; }
    ZVArtworkSource *source(int number) const;
    ZVAudioFileMetadataPtr currentFile() const { return _currentFile; }
    ZVAudioFileMetadataPtr selectedFile() const;
    ZVArtworkSearcher *searcher() const { return _searcher.get(); }
    QList<ZVAudioFileMetadataPtr> albumRecords(const QString &albumTitle) const;
    QUndoStack *undoStack() const { return _writer->undoStack(); }
    zv::OperationQueue &fileLoadingQueue() const { return _adder->fileLoadingQueue(); }
    zv::OperationQueue &savingQueue() const { return _writer->savingQueue(); }
    zv::OperationQueue &imageLoadingQueue() const { return *_imageLoadingQueue; }
    // The parts of the screen, which is built on first use: when first shown, or when one of
    // its parts is asked for.
    zv::CoverFlowView *coverFlow() const { return built()._coverFlow; }
    PQCollectionView *collectionView() const { return built()._collectionView; }
    ZVArtworkSourceOutlineView *outlineView() const { return built()._outline; }
    ZVArtworkSourceOutlineDelegate *outlineDelegate() const { return built()._outlineDelegate; }
    ZVMetadataDetailsView *detailsView() const { return built()._detailsView; }
    zv::SegmentedControl *navigationControls() const { return built()._navigationControls; }
    zv::SegmentedControl *contentControls() const { return built()._contentControls; }
    QMenu *backMenu() const { return built()._backMenu; }
    QMenu *forwardMenu() const { return built()._forwardMenu; }
    bool hasView() const { return _viewBuilt; }

    void updateStatus();
    void updateContentControlEnabledState();
    void updateNavigationControlEnabledState();

private:
    ZVArtworkTaggerController();
    // Builds the screen once; answers this controller.
    const ZVArtworkTaggerController &built() const;
    void loadView() override;
    void setUpModels();
    void buildView();
    void awakeFromNib() override;
    void expandSources();

    void addMetadataToAlbumIndex(const ZVAudioFileMetadataPtr &record);
    void coverFlowSelectionDidChange();
    void outlineViewSelectionDidChange();
    void applyArrangement();
    void loadImageForResult(const ZVArtworkSearchResultPtr &result);
    void setImageForResult(const ZVArtworkSearchResultPtr &result, const QImage &image, bool loaded,
                           quint64 generation);
    void cancelImageLoads();

    static QStringList localFilesOfDrop(const QDropEvent *info);

    std::unique_ptr<ZVArtworkFileAdder> _adder;
    std::unique_ptr<ZVArtworkTaggerWriter> _writer;
    std::unique_ptr<zv::OperationQueue> _imageLoadingQueue;
    ZVAudioFileMetadataPtr _currentFile;
    ZVArtworkFileListModel *_fileList = nullptr;
    QItemSelectionModel *_fileSelection = nullptr;
    QHash<QString, QList<ZVAudioFileMetadataPtr>> _albumIndex;
    QList<ZVArtworkSource *> _sources;
    ZVArtworkSourcesModel *_sourcesModel = nullptr;
    ZVArtworkResultsModel *_results = nullptr;
    std::unique_ptr<ZVArtworkSearcher> _searcher;
    // The sources of the current search that were not searched for want of a setting.
    QSet<int> _sourcesNotSetUp;
    std::shared_ptr<std::atomic<bool>> _imageLoadsCancelled;
    quint64 _searchGeneration = 0;

    std::shared_ptr<SourceItem> _taggerSourceItem;
    zv::CoverFlowView *_coverFlow = nullptr;
    ZVMetadataDetailsView *_detailsView = nullptr;
    PQCollectionView *_collectionView = nullptr;
    ZVArtworkSourceOutlineView *_outline = nullptr;
    ZVArtworkSourceOutlineDelegate *_outlineDelegate = nullptr;
    zv::SegmentedControl *_navigationControls = nullptr;
    zv::SegmentedControl *_contentControls = nullptr;
    QPushButton *_settingsButton = nullptr;
    QMenu *_backMenu = nullptr;
    QMenu *_forwardMenu = nullptr;
    bool _choosing = false;
    bool _viewBuilt = false;
    // The sources' rows were opened by results since the last reload of their model.
    bool _sourcesExpanded = false;
};
