#pragma once

#include "SourceItem.h"

class QMenu;

// The Releases or the Charts row of the OF INTEREST group: a badge of that list's unviewed or
// unplayed rows (by "ofInterestBadgeType"), counted each time the row is drawn, and a context
// menu of the section's commands.
class OfInterestListSourceItem : public SourceItem
{
    Q_OBJECT

public:
    // The Releases row for releases, else the Charts row.
    explicit OfInterestListSourceItem(bool releases);

    double statusValue() const override;
    // Made anew at each call; the item owns it until the next one.
    QMenu *contextMenu() override;

private:
    const bool _releases;
    mutable double _count = 0.0;
};
