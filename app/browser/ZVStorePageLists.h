#pragma once

#include "ZVSectionController.h"

#include "ZVObject.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>

class ZVAccessor;
class ZVAccessorDelegate;
class ZVController;
class ZVReleaseAccessor;
class ZVReleasesController;
class ZVSectionController;
class ZVTrackAccessor;
class ZVTracksController;

// The header strip of the artist and label pages: a dark gradient with a black line below.
class ZVStorePageHeaderView : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// What the artist and label pages share in their sections: the paged releases (1001) and
// tracks (1002), each filled one page at a time by a request of its own, and the table of
// sections the bar offers (the lists the page's details fill, shown while they hold
// something). The page keeps its header, its details request and the answers of its own.
// Main thread only.
class ZVStorePageLists
{
public:
    static constexpr int kReleasesTag = 1001;
    static constexpr int kTracksTag = 1002;

    // A section of the bar: its list (none: the page itself), whether it is offered now and,
    // for a list of releases, the status count's texts (through the section controller's
    // string table).
    struct Section
    {
        int tag = 0;
        QString title;
        std::function<ZVController *()> list;
        std::function<bool()> shown;
        std::function<qint64()> count;
        const char *singular = nullptr;
        const char *plural = nullptr;
    };

    // The requests' answers go to delegate; with perRequestTasks each request is a task of
    // the page from its start to its answer (else the page reports its work itself).
    ZVStorePageLists(ZVSectionController *page, ZVAccessorDelegate *delegate,
                     ZVReleasesController *releases, ZVTracksController *tracks,
                     bool perRequestTasks);

    // The two requests, as the page asks them of the store (for its performer or label).
    void setRequests(std::function<void(ZVReleaseAccessor &)> releases,
                     std::function<void(ZVTrackAccessor &)> tracks);
    // The bar's sections in their order; the paged ones come from pagedSections.
    void setSections(QList<Section> sections);
    QList<Section> pagedSections(const QString &releasesTitle, const QString &tracksTitle) const;
    // A section of a list of tracks or releases, shown while it holds any.
    static Section tracksSection(int tag, const QString &title, ZVTracksController *list);
    static Section releasesSection(int tag, const QString &title, ZVReleasesController *list,
                                   const char *singular = nullptr, const char *plural = nullptr);

    std::shared_ptr<ZVReleaseAccessor> releaseAccessor() const { return _releaseAccessor; }
    std::shared_ptr<ZVTrackAccessor> trackAccessor() const { return _trackAccessor; }

    // Each request again from its first page, its list emptied first.
    void fetchReleases();
    void fetchTracks();
    // Both requests end; both lists are emptied.
    void cancel();
    void clear();
    bool isDone() const;

    int selectedTag() const;
    // The list of the selected section; the page when no section, or one without a list, is
    // selected.
    ZVController *controllerForSelectedSection() const;
    std::shared_ptr<ZVAccessor> accessorForSelectedSection() const;
    // Takes a paged section's request as the one its page buttons now drive; false for other
    // sections.
    bool setAccessorForSelectedSection(const std::shared_ptr<ZVAccessor> &accessor);
    // The sections offered now; the first one is shown when the one shown went away.
    void updateSections();
    // The selected section's part of the status: the paged count and page, or the count of
    // a list that has one.
    QString statusFragment() const;
    // The section view and the bar's state as sectionSelected, pageDidChange,
    // itemsPerPageChanged and makeActive want them.
    void sectionSelected();
    void pageDidChange();
    void itemsPerPageChanged(bool hasObject);
    void makeActive();
    void updateItemsPerPageControlState();

    // A paged list's answer or failure; false for a request that is not one of the two.
    bool takeAnswer(ZVAccessor *accessor, const QVariant &result);
    bool takeFailure(ZVAccessor *accessor);

private:
    template<class Accessor>
    void refetch(std::shared_ptr<Accessor> &accessor, ZVController *list,
                 const std::function<void(Accessor &)> &ask);
    const Section *selectedSection() const;

    ZVSectionController *_page;
    ZVAccessorDelegate *_delegate;
    ZVReleasesController *_releases;
    ZVTracksController *_tracks;
    bool _perRequestTasks;
    std::function<void(ZVReleaseAccessor &)> _askReleases;
    std::function<void(ZVTrackAccessor &)> _askTracks;
    std::shared_ptr<ZVReleaseAccessor> _releaseAccessor;
    std::shared_ptr<ZVTrackAccessor> _trackAccessor;
    QList<Section> _sections;
};

// A store page (artist or label) whose sections are its ZVStorePageLists: the section bar, the
// page buttons, the items-per-page popup and the status go through them. The page installs
// its lists in its constructor and keeps its details request.
class ZVStorePage : public ZVSectionController
{
    Q_OBJECT

public:
    // The paged sections' tags.
    static constexpr int kReleasesTag = ZVStorePageLists::kReleasesTag;
    static constexpr int kTracksTag = ZVStorePageLists::kTracksTag;

    using ZVSectionController::ZVSectionController;
    ~ZVStorePage() override;

    // With an object shown: the paged lists' requests and the page's details request; the
    // delegate hears that the work started.
    void fetchContent() override;
    std::shared_ptr<ZVReleaseAccessor> releaseAccessor() const;
    std::shared_ptr<ZVTrackAccessor> trackAccessor() const;

    void makeActive() override;
    bool hasFetchContentFinished() const override;
    void updateItemsPerPageControlState() override;
    void pageDidChange() override;
    void updateStatus() override;
    void updateSections() override;
    std::shared_ptr<ZVAccessor> accessorForSelectedSection() const override;
    ZVController *controllerForSelectedSection() const override;
    void sectionSelected(QObject *sender) override;
    void itemsPerPageChanged(QObject *sender) override;

protected:
    ZVStorePageLists &lists() const { return *_lists; }
    void setLists(std::unique_ptr<ZVStorePageLists> lists);
    // The object shown (null: none), whose name starts the status, and the page's own
    // details request, which the page waits for besides its lists.
    virtual ZVObjectPtr shownObject() const = 0;
    virtual std::shared_ptr<ZVAccessor> detailsAccessor() const = 0;
    // Makes object the one shown, held in shown, with the page's represented object: false,
    // changing nothing, when it is shown already; else the work for the old one ends first.
    template<class T>
    bool takeShownObject(std::shared_ptr<T> &shown, const std::shared_ptr<T> &object)
    {
        if (ZVObject::isEqual(object, shown) && (object || !shown))
            return false;
        cancel();
        shown = object;
        setRepresentedObject(object ? zvObjectVariant(object) : QVariant());
        return true;
    }
    // Starts the page's own details request anew.
    virtual void fetchDetails() = 0;
    int selectedTag() const;
    void tellDelegateStarted();

private:
    std::unique_ptr<ZVStorePageLists> _lists;
};
