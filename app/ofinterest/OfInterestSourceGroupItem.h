#pragma once

#include "SourceItem.h"

#include <memory>

class OfInterestChartSourceItem;
class OfInterestReleaseSourceItem;
class ZVOfInterestController;

// The "OF INTEREST" group of the source list: never expanded or expandable, a spinner while
// an update robot runs (status type 2), no count of its own; Releases, then Charts.
class OfInterestSourceGroupItem : public SourceItem
{
    Q_OBJECT

public:
    explicit OfInterestSourceGroupItem(ZVOfInterestController *controller);
    ~OfInterestSourceGroupItem() override;

    std::shared_ptr<OfInterestReleaseSourceItem> releaseSourceItem() const { return _releases; }
    std::shared_ptr<OfInterestChartSourceItem> chartSourceItem() const { return _charts; }

private:
    std::shared_ptr<OfInterestReleaseSourceItem> _releases;
    std::shared_ptr<OfInterestChartSourceItem> _charts;
};
