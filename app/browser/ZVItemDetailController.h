#pragma once

#include "ZVController.h"

#include "ZVAccessorDelegate.h"
#include "ZVCache.h"
#include "ZVDetailViews.h"
#include "ZVImageLoader.h"
#include "ZVModelTypes.h"
#include "ZVTrackContainer.h"
#include "foundation/NotificationCenter.h"

#include <QImage>
#include <QLabel>
#include <QList>
#include <QMenu>
#include <QPointer>

#include <memory>

class QPushButton;
class ZVAccessor;
class ZVBuyButton;
class ZVImageView;
#include "ZVTracksController.h"

// What the release and chart panes share: a header (name, details line and its reflection,
// a 60 x 60 cover, listen and buy buttons) above an embedded tracks list. A pane is given a
// stub or a complete object; it takes a complete copy from the object cache or asks the store
// for the details, and fills itself when they come. It keeps a track to select until the
// tracks are there, follows crate entries of its object, and stays hidden until it has
// something complete to show. Main thread only.
class ZVItemDetailController : public ZVController,
                               public ZVAccessorDelegate,
                               public ZVImageLoaderDelegate
{
    Q_OBJECT

public:
    ~ZVItemDetailController() override;

    // Selects the track's row in the list, or keeps it to select once the tracks are there.
    void selectTrack(const ZVTrackPtr &track, bool makeFirstResponder = true);
    ZVTrackPtr selectedTrack() const { return _selectedTrack; }

    // Prepares the pane for a browser tab: an 8-point spacer strip across its top.
    void showBrowserSpacer();

    // Hides the content; cancel also stops the running details request.
    void clear() override;
    void cancel() override;
    void viewDidMoveToSuperview(ZVView *view) override;

    // Buying: with a crate (a crate menu entry), into that crate; otherwise into the default
    // crate, without a notice.
    void buy(const QVariant &crate = {});
    void listen();
    // Rebuilds the buy menu: one entry per crate.
    void menuNeedsUpdate(QMenu *menu);

    ZVTracksController *tracksController() const { return _tracksController; }
    ZVDetailContainerView *containerView() const { return _containerView; }
    QLabel *nameLabel() const { return _nameLabel; }
    QLabel *detailsLabel() const { return _detailsLabel; }
    QLabel *detailsReflectionLabel() const { return _detailsReflectionLabel; }
    ZVBuyButton *buyButton() const { return _buyButton; }
    QPushButton *listenButton() const { return _listenButton; }
    ZVImageView *coverView() const { return _coverView; }
    QMenu *buyMenu() const { return _buyMenu; }
    // The running requests, if any.
    std::shared_ptr<ZVAccessor> accessor() const { return _accessor; }
    ZVImageLoaderPtr imageLoader() const { return _imageLoader; }

    // Request and image-loader delegate.
    void requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                          const QString &operation) override;
    void requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                        const QString &operation) override;
    void imageLoader(ZVImageLoader *loader, const QImage &image, const ZVObjectPtr &item) override;

protected:
    explicit ZVItemDetailController(QObject *parent);

    // Builds the view (with an artists line when asked) and the list; subclasses call it from
    // their constructor.
    void build(bool withArtistsLine);

    // The shown object (release or chart), as a track container.
    virtual ZVTrackContainerPtr shownObject() const = 0;
    virtual void setShownObject(const ZVTrackContainerPtr &object) = 0;
    // The cached complete copy of the object, or null.
    virtual ZVTrackContainerPtr cachedObject(const ZVTrackContainer &object) const = 0;
    // A new details request for the object, started.
    virtual std::shared_ptr<ZVAccessor> startDetailsRequest(const ZVTrackContainerPtr &object) = 0;
    // Refills the header from the object.
    virtual void updateDetailView() = 0;
    // Step 4 of showing: the pending track, the loaded message.
    virtual void selectPendingTrack() = 0;
    virtual void didShowCompleteObject() {}
    virtual QString crateEntityName() const = 0;
    // Whether crate changes are followed only while the view is in a superview.
    virtual bool followsCratesOnlyOnScreen() const = 0;
    // The cover arrived or was in the cache.
    virtual void showCover(const QImage &image) = 0;

    // Showing an object (both panes' setter).
    void showObject(const ZVTrackContainerPtr &object);
    // The shared parts of the header: the buy button's state, the cover (cached or loaded).
    void updateBuyButton();
    void loadCover(const QString &imageRef);
    // Fetches the cover through a loader, the placeholder shown meanwhile.
    void fetchCover(const QString &imageRef);

    ZVDetailContainerView *_containerView = nullptr;
    QWidget *_tracksView = nullptr;
    QLabel *_nameLabel = nullptr;
    QLabel *_artistsLabel = nullptr;
    QLabel *_detailsLabel = nullptr;
    QLabel *_detailsReflectionLabel = nullptr;
    ZVImageView *_coverView = nullptr;
    ZVBuyButton *_buyButton = nullptr;
    QPushButton *_listenButton = nullptr;
    QPointer<QMenu> _buyMenu;
    ZVTrackPtr _selectedTrack;
    std::shared_ptr<ZVAccessor> _accessor;
    ZVImageLoaderPtr _imageLoader;
    QPointer<ZVTracksController> _tracksController;

private:
    void showComplete();
    void managedObjectContextDidChange(const zv::Notification &notification);

    QPointer<QWidget> _spacerView;
    QList<zv::ObserverToken> _observers;
};

// A pane of objects of class T whose details come from accessor class A's call details: it
// holds the shown object, finds complete copies in the object cache and asks for the rest.
template<class T, class A, void (A::*details)(const std::shared_ptr<T> &)>
class ZVItemDetailPane : public ZVItemDetailController
{
public:
    using ZVItemDetailController::ZVItemDetailController;

protected:
    const std::shared_ptr<T> &shown() const { return _shown; }

    ZVTrackContainerPtr shownObject() const override { return _shown; }
    void setShownObject(const ZVTrackContainerPtr &object) override
    {
        _shown = std::dynamic_pointer_cast<T>(object);
    }
    ZVTrackContainerPtr cachedObject(const ZVTrackContainer &object) const override
    {
        return ZVCache::sharedInstance().objectForIdentifier<T>(object.identifier());
    }
    std::shared_ptr<ZVAccessor> startDetailsRequest(const ZVTrackContainerPtr &object) override
    {
        auto accessor = std::make_shared<A>(this, true, true);
        (accessor.get()->*details)(std::dynamic_pointer_cast<T>(object));
        return accessor;
    }

private:
    std::shared_ptr<T> _shown;
};
