#pragma once

#include "ZVCatalogueController.h"


class QComboBox;
class ZVNewReleasesAccessoryView;
class ZVReleasesController;
class ZVTracksController;

// The "New Releases" page of the store group: the releases (view type 1001) or their tracks
// (1002) published within the selected date range, "newReleasesPerPage" a page, for the
// whole catalogue or the genre of the page's row. The date range is the default
// "newReleasesDateRange", shared by every instance; the list and its request follow the
// view type, not the section. Main thread only.
class ZVNewReleasesController : public ZVCatalogueController
{
    Q_OBJECT

public:
    static constexpr int kReleasesType = 1001;
    static constexpr int kTracksType = 1002;
    static inline const QString kDateRangeKey = QStringLiteral("newReleasesDateRange");
    static inline const QString kPerPageKey = QStringLiteral("newReleasesPerPage");

    explicit ZVNewReleasesController(QObject *parent = nullptr);

    void updateSections() override;
    void updateStatus() override;
    void pageDidChange() override;
    void fetchContent() override;

    void fetchReleases();
    void fetchTracks();
    // The view-type popup's action: the other list at once, and its content.
    void viewTypeChanged(QObject *sender);
    int viewType() const;

    QComboBox *viewTypeControl() const { return _viewTypeControl; }
    ZVNewReleasesAccessoryView *accessoryContainer() const { return _accessoryContainer; }
    ZVReleasesController *releasesController() const { return _releases; }
    ZVTracksController *tracksController() const { return _tracks; }
    std::shared_ptr<ZVAccessor> releaseAccessor() const { return accessorForList(kReleasesType); }
    std::shared_ptr<ZVAccessor> trackAccessor() const { return accessorForList(kTracksType); }

protected:
    QWidget *sectionBarControls(QWidget *pageControls) override;
    void awakeFromNib() override;
    // The list follows the view type, not the section.
    int selectedListTag() const override { return viewType(); }

private:
    QComboBox *_viewTypeControl = nullptr;
    ZVNewReleasesAccessoryView *_accessoryContainer = nullptr;
    ZVReleasesController *_releases = nullptr;
    ZVTracksController *_tracks = nullptr;
};
