#pragma once

#include "SourceItem.h"

class QMenu;

// What the Releases and the Charts rows of the OF INTEREST group share: a badge of that list's
// unviewed or unplayed rows (by "ofInterestBadgeType"), counted each time the row is drawn, and
// a context menu of the section's commands. The rows are OfInterestReleaseSourceItem and
// OfInterestChartSourceItem.
class OfInterestListSourceItem : public SourceItem
{
    Q_OBJECT

public:
    double statusValue() const override;
    // Made anew at each call; the item owns it until the next one.
    QMenu *contextMenu() override;


protected:
    // The Releases row for releases, else the Charts row.
    explicit OfInterestListSourceItem(bool releases);

private:
    const bool _releases;
    mutable double _count = 0.0;
};
