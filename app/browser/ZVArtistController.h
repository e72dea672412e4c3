#pragma once

#include "ZVArtistDetailView.h"
#include "ZVStorePageLists.h"

#include "LFMAccessor.h"
#include "ZVAccessorDelegate.h"
#include "ZVImageLoader.h"

#include <QList>
#include <QPointer>

#include <atomic>
#include <memory>

class QAbstractButton;
class ZVArtistAccessor;
class ZVArtistBioWindow;
class ZVArtistInfoSection;
class ZVReleaseAccessor;
class ZVReleasesController;
class ZVSearchAccessor;
class ZVTrackAccessor;
class ZVTracksController;

// The artist page: a header with the performer's picture, name and similar artists beside a
// biography button and a follow button, over a section bar of the performer's top downloads
// (1003) and featured releases (1004), shown while they hold something, its paged releases
// (1001) and tracks (1002), and the Last.fm information (1005), offered once the information
// component holds an artist. Three store requests fill the lists, each delivering one page;
// the performer's details start the Last.fm chain: the artist information (which enables
// the biography and goes to the information component), then the similar artists and, when
// the store has no picture of the performer, Last.fm's pictures.
//
// Every request, Last.fm client, picture load and name search belongs to the performer shown:
// cancel() and a new performer end them all, so no late answer of another performer reaches
// the page. Main thread only; the Last.fm picture is read on the shared operation queue.
class ZVArtistController : public ZVStorePage,
                           public ZVAccessorDelegate,
                           public LFMAccessorDelegate,
                           public ZVImageLoaderDelegate,
                           public ZVArtistDetailViewDelegate,
                           public ZVControllerDelegate
{
    Q_OBJECT

public:
    static constexpr int kTopDownloadsTag = 1003;
    static constexpr int kFeaturedTag = 1004;
    static constexpr int kInfoTag = 1005;

    explicit ZVArtistController(QObject *parent = nullptr);
    ~ZVArtistController() override;

    void setPerformer(const ZVPerformerPtr &performer);
    ZVPerformerPtr performer() const { return _performer; }
    // Puts the browser's spacer strip above the page (inside a tab).
    void showBrowserSpacer();

    void reload() override;
    void cancel() override;
    void clear() override;
    void showDetailsOfCurrentPlayingTrack(QObject *sender) override;

    void setAccessorForSelectedSection(const std::shared_ptr<ZVAccessor> &accessor) override;

    // The buttons' actions.
    void toggleFollow(QObject *sender);
    void showBio(QObject *sender);

    // Looks the name up in the store (one match), opening what it finds.
    void searchForArtistWithName(const QString &name);

    void requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                          const QString &operation) override;
    void requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                        const QString &operation) override;
    void lfmAccessorDidFinish(LFMAccessor *accessor, const QVariant &result) override;
    void lfmAccessorDidFail(LFMAccessor *accessor, const zv::Error &error) override;
    void imageLoader(ZVImageLoader *loader, const QImage &image, const ZVObjectPtr &item) override;
    void artistDetailViewDidSelectSimilarArtist(ZVArtistDetailView *view,
                                                const LFMArtistPtr &artist) override;
    void controllerDidStartTask(ZVController *controller) override;
    void controllerDidFinishTask(ZVController *controller) override;
    void viewDidDisappear() override;

    bool respondsToAction(const QString &action) const override;
    bool performAction(const QString &action, QObject *sender) override;

    QWidget *containerView() const { return _containerView; }
    ZVArtistDetailView *detailView() const { return _detailView; }
    QAbstractButton *bioButton() const { return _bioButton; }
    QAbstractButton *followButton() const { return _followButton; }
    ZVTracksController *tracksController() const { return _tracksController; }
    ZVTracksController *topDownloadsController() const { return _topDownloadsController; }
    ZVReleasesController *releasesController() const { return _releasesController; }
    // Null without the web module, as is the biography.
    ZVArtistInfoSection *infoController() const { return _infoController; }
    ZVArtistBioWindow *bioController() const;
    LFMArtistPtr lfmArtist() const { return _lfmArtist; }
    // The Info section's content while no Last.fm key is set (made on first use).
    ZVController *lastFmNotSetUpSection();
    bool isLastFmNotSetUp() const { return _lastFmNotSetUp; }
    bool trackmoorImageUnavailable() const { return _trackmoorImageUnavailable; }
    // The Last.fm clients still under way.
    QList<LFMAccessor *> lfmAccessors() const;

protected:
    void awakeFromNib() override;

private:
    void fetchDetails() override;
    void fetchArtistBio();
    void lastFmApiKeyChanged();
    void fetchSimilar();
    void fetchArtistImages();
    void loadImages();
    void loadLastFmPicture(const QUrl &url);
    LFMAccessor *newLfmAccessor();
    void endLfmAccessor(LFMAccessor *accessor);
    void bioWindowWillClose();
    ZVObjectPtr shownObject() const override;
    std::shared_ptr<ZVAccessor> detailsAccessor() const override;

    QWidget *_containerView = nullptr;
    QWidget *_artistHeaderView = nullptr;
    ZVArtistDetailView *_detailView = nullptr;
    QAbstractButton *_bioButton = nullptr;
    QAbstractButton *_followButton = nullptr;
    ZVTracksController *_tracksController = nullptr;
    ZVTracksController *_topDownloadsController = nullptr;
    ZVReleasesController *_featuredReleasesController = nullptr;
    ZVReleasesController *_releasesController = nullptr;
    ZVArtistInfoSection *_infoController = nullptr;
    QPointer<ZVArtistBioWindow> _bioController;
    std::shared_ptr<ZVArtistAccessor> _artistAccessor;
    std::shared_ptr<ZVSearchAccessor> _searchAccessor;
    std::shared_ptr<ZVImageLoader> _imageLoader;
    ZVPerformerPtr _performer;
    LFMArtistPtr _lfmArtist;
    // No Last.fm key is set: the Info section says so instead of showing the information.
    bool _lastFmNotSetUp = false;
    ZVController *_lastFmNotSetUpSection = nullptr;
    bool _trackmoorImageUnavailable = false;
    QWidget *_spacerView = nullptr;
    QList<QPointer<LFMAccessor>> _lfmAccessors;
    // The Last.fm picture load of the performer shown; a later one replaces it.
    std::shared_ptr<std::atomic<bool>> _pictureCancelled;
};
