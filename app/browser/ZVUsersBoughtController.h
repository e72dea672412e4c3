#pragma once

#include "ZVController.h"

#include "ZVImageLoader.h"
#include "ZVModelTypes.h"

#include <QList>
#include <QPointer>

class QScrollArea;
class ZVFlowLayout;
class ZVUsersBoughtHeaderView;
class ZVUsersBoughtReleaseView;

// The "Users Also Bought" panel beside a releases list: a header strip above a scrolling grid
// of tiles, one per release, whose covers load with one request for all of them. A tile's
// play button plays the panel's releases from that one; its caption opens the release.
// Main thread only.
class ZVUsersBoughtController : public ZVController, public ZVImageLoaderDelegate
{
    Q_OBJECT

public:
    explicit ZVUsersBoughtController(QObject *parent = nullptr);
    ~ZVUsersBoughtController() override;

    // One tile per release, in order (none for an empty list); the grid back at its top,
    // then the covers requested.
    void setReleases(const QList<ZVReleasePtr> &releases);
    QList<ZVReleasePtr> releases() const { return _releases; }
    // Requests the covers of the releases once (nothing for none, or when done already).
    void loadImages();
    bool hasLoadedImages() const { return _hasLoadedImages; }
    // Plays the panel's releases, starting with the tile's.
    void play(ZVUsersBoughtReleaseView *sender);

    QList<ZVUsersBoughtReleaseView *> tiles() const;
    QScrollArea *collectionScrollView() const { return _collectionScrollView; }
    ZVUsersBoughtHeaderView *headerView() const { return _headerView; }
    ZVImageLoaderPtr imageLoader() const { return _imageLoader; }

    void imageLoader(ZVImageLoader *loader, const QImage &image, const ZVObjectPtr &item) override;

private:
    QList<ZVReleasePtr> _releases;
    QScrollArea *_collectionScrollView = nullptr;
    QWidget *_collectionView = nullptr;
    ZVFlowLayout *_flowLayout = nullptr;
    ZVUsersBoughtHeaderView *_headerView = nullptr;
    ZVImageLoaderPtr _imageLoader;
    bool _hasLoadedImages = false;
};
