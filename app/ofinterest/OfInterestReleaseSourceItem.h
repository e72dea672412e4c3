#pragma once

#include "SourceItem.h"

class QMenu;

// The Releases row of the OF INTEREST group: a badge of its unviewed or unplayed rows
// (by "ofInterestBadgeType"), counted each time the row is drawn, and a context menu of the
// section's commands.
class OfInterestReleaseSourceItem : public SourceItem
{
    Q_OBJECT

public:
    OfInterestReleaseSourceItem();

    double statusValue() const override;
    // Made anew at each call; the item owns it until the next one.
    QMenu *contextMenu() override;

private:
    mutable double _count = 0.0;
};
