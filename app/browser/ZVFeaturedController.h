#pragma once

#include "ZVCatalogueController.h"


class ZVChartsController;
class ZVLabelsController;
class ZVReleasesController;

// The "Featured" page of the store group: the store's featured releases (section 1001),
// charts (1002) and labels (1003), for the whole catalogue or the genre of the page's row.
// The selected section is the default "featuredSection", shared by every instance. While
// Labels is selected the bottom bar shows the label page's status instead of this page's.
// Main thread only.
class ZVFeaturedController : public ZVCatalogueController
{
    Q_OBJECT

public:
    static constexpr int kReleasesSection = 1001;
    static constexpr int kChartsSection = 1002;
    static constexpr int kLabelsSection = 1003;
    static inline const QString kSectionKey = QStringLiteral("featuredSection");

    explicit ZVFeaturedController(QObject *parent = nullptr);

    void updateSections() override;
    void updateStatus() override;
    void fetchContent() override;
    void sectionSelected(QObject *sender) override;
    void showStatusInBottomBar() override;

    void fetchReleases();
    void fetchCharts();
    void fetchLabels();

    ZVReleasesController *releasesController() const { return _releases; }
    ZVChartsController *chartsController() const { return _charts; }
    ZVLabelsController *labelsController() const { return _labels; }
    std::shared_ptr<ZVAccessor> releaseAccessor() const { return accessorForList(kReleasesSection); }
    std::shared_ptr<ZVAccessor> chartAccessor() const { return accessorForList(kChartsSection); }
    std::shared_ptr<ZVAccessor> labelAccessor() const { return accessorForList(kLabelsSection); }

protected:
    void awakeFromNib() override;

private:
    ZVReleasesController *_releases = nullptr;
    ZVChartsController *_charts = nullptr;
    ZVLabelsController *_labels = nullptr;
};
