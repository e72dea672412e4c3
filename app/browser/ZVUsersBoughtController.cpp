/*
 * Builds the panel's widgets once, then refills the grid whenever a new list of releases is set.
 * Setting releases replaces the tiles, drops the running cover request and starts a new one, with
 * this object as the loader's delegate. Each arriving cover is stored on its release and pushed to
 * the matching tiles. The tiles are not kept in a list of their own: the flow layout holds them,
 * and tiles() reads them back from it.
 */
#include "ZVUsersBoughtController.h"

#include "ListResources.h"
#include "ZVFlowLayout.h"
#include "ZVImage.h"
#include "ZVPlayerContentProvider.h"
#include "ZVRelease.h"
#include "ZVScroller.h"
#include "ZVUsersBoughtHeaderView.h"
#include "ZVUsersBoughtReleaseView.h"
#include "FlushLayout.h"
#include "ZVView.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

ZVUsersBoughtController::ZVUsersBoughtController(QObject *parent)
    : ZVController(parent)
{
    zvInitListResources();
    auto *view = new ZVView;
    auto *layout = zv::flushColumn(view, 0);
    _headerView = new ZVUsersBoughtHeaderView(view);
    layout->addWidget(_headerView);
    _collectionScrollView = new QScrollArea(view);
    _collectionScrollView->setFrameShape(QFrame::NoFrame);
    // The grid takes the viewport's width, so the flow layout wraps tiles to it and no horizontal
    // scroll bar is needed.
    _collectionScrollView->setWidgetResizable(true);
    _collectionScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ZVScroller::install(_collectionScrollView);
    _collectionView = new QWidget;
    _collectionView->setAutoFillBackground(true);
    QPalette palette = _collectionView->palette();
    palette.setBrush(QPalette::Window, QBrush(ZVView::noisePattern()));
    _collectionView->setPalette(palette);
    _flowLayout = new ZVFlowLayout(_collectionView, 0);
    _flowLayout->setContentsMargins(4, 4, 4, 4);
    // The scroll area takes ownership of the grid, which was made without a parent. Its layout has
    // to be in place before this call for the grid to be sized and shown.
    _collectionScrollView->setWidget(_collectionView);
    layout->addWidget(_collectionScrollView, 1);
    _headerView->setScrollView(_collectionScrollView);
    // The panel has no spinner or theme following of its own (the base's wake-up is not run).
    setView(view);
}

ZVUsersBoughtController::~ZVUsersBoughtController()
{
    // The loader was given this object as its delegate, so the request is cancelled before the
    // object goes.
    if (_imageLoader)
        _imageLoader->cancel();
}

void ZVUsersBoughtController::setReleases(const QList<ZVReleasePtr> &releases)
{
    _releases.clear();
    for (const ZVReleasePtr &release : releases)
        if (release)
            _releases.append(release);
    // tiles() returns a separate list, so deleting a tile, which also takes it out of the layout,
    // does not disturb the loop.
    for (ZVUsersBoughtReleaseView *tile : tiles())
        delete tile;
    for (const ZVReleasePtr &release : std::as_const(_releases)) {
        auto *tile = new ZVUsersBoughtReleaseView(_collectionView);
        tile->setReleaseInfo(release);
        tile->setPlayAction([this](ZVUsersBoughtReleaseView *sender) { play(sender); });
        _flowLayout->addWidget(tile);
        // A child created under a parent that is already visible stays hidden until it is shown.
        tile->show();
    }
    _collectionScrollView->horizontalScrollBar()->setValue(0);
    _collectionScrollView->verticalScrollBar()->setValue(0);
    // The flag must be cleared before loadImages() below, which otherwise returns at once and
    // leaves the new tiles without a request.
    _hasLoadedImages = false;
    if (_imageLoader) {
        _imageLoader->cancel();
        _imageLoader.reset();
    }
    loadImages();
}

void ZVUsersBoughtController::loadImages()
{
    if (_releases.isEmpty() || _hasLoadedImages)
        return;
    QVariantList items;
    for (const ZVReleasePtr &release : std::as_const(_releases))
        items.append(zvObjectVariant(release));
    _imageLoader
        = ZVImageLoader::imageLoaderWithItems(items, QSizeF(60, 60), ZVImageReleaseRef, this);
    _imageLoader->startLoad();
    _hasLoadedImages = true;
}

void ZVUsersBoughtController::imageLoader(ZVImageLoader *loader, const QImage &image,
                                          const ZVObjectPtr &item)
{
    // Pictures from a loader that setReleases() has since replaced are dropped here.
    if (!_imageLoader || loader != _imageLoader.get() || !item)
        return;
    // As the loader does without a delegate: the cover goes onto the release; the tiles of
    // that release then show it.
    item->setDisplayImage(image);
    // The loop goes on after a match, since a release listed twice has two tiles to refresh.
    for (ZVUsersBoughtReleaseView *tile : tiles())
        if (tile->releaseInfo() == item)
            tile->updateImage();
}

void ZVUsersBoughtController::play(ZVUsersBoughtReleaseView *sender)
{
    if (!sender || !sender->releaseInfo())
        return;
    // With releases A, B and C and a click on B, the provider receives all three plus B as the one
    // to start with.
    QVariantList content;
    for (const ZVReleasePtr &release : std::as_const(_releases))
        content.append(zvObjectVariant(release));
    ZVPlayerContentProvider::withContent(content, zvObjectVariant(sender->releaseInfo()))->play();
}

QList<ZVUsersBoughtReleaseView *> ZVUsersBoughtController::tiles() const
{
    // The result follows layout order, which is the order of the releases.
    QList<ZVUsersBoughtReleaseView *> tiles;
    for (int i = 0; i < _flowLayout->count(); ++i)
        if (auto *tile = qobject_cast<ZVUsersBoughtReleaseView *>(_flowLayout->itemAt(i)->widget()))
            tiles.append(tile);
    return tiles;
}
