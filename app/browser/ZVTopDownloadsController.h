#pragma once

#include "ZVCatalogueController.h"


class ZVTracksController;

// The "Top Downloads" page of the store group: the store's top-selling tracks (section
// 1001) and its classic top downloads (1002), "topDownloadsPerPage" of each, for the whole
// catalogue or the genre of the page's row. The selected section is the default
// "topDownloadsSection", shared by every instance. Main thread only.
class ZVTopDownloadsController : public ZVCatalogueController
{
    Q_OBJECT

public:
    static constexpr int kTopDownloadsSection = 1001;
    static constexpr int kClassicsSection = 1002;
    static inline const QString kSectionKey = QStringLiteral("topDownloadsSection");
    static inline const QString kPerPageKey = QStringLiteral("topDownloadsPerPage");
    static inline const QString kAutosaveName = QStringLiteral("Top Downloads");

    explicit ZVTopDownloadsController(QObject *parent = nullptr);

    void updateSections() override;
    void updateStatus() override;
    void fetchContent() override;
    void sectionSelected(QObject *sender) override;

    void fetchTopDownloads();
    void fetchClassicDownloads();

    ZVTracksController *currentTopDownloadsController() const { return _current; }
    ZVTracksController *classicTopDownloadsController() const { return _classic; }
    std::shared_ptr<ZVAccessor> currentTopDownloadsAccessor() const
    {
        return accessorForList(kTopDownloadsSection);
    }
    std::shared_ptr<ZVAccessor> classicTopDownloadsAccessor() const
    {
        return accessorForList(kClassicsSection);
    }

protected:
    void awakeFromNib() override;

private:
    ZVTracksController *_current = nullptr;
    ZVTracksController *_classic = nullptr;
};
