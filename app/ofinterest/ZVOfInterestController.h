#pragma once

#include "SourceItem.h"
#include "SourceListContentProvider.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QMenu;
class ZVPlaceholderController;

// Posted on the main thread, with the of-interest controller as object, when an artist,
// label or genre of interest is added, hidden or removed.
extern const QString ZVOfInterestMatchCriteriaDidChange;

// The one controller of the OF INTEREST section: it contributes the source-list group with
// its Releases and Charts rows, fills the of-interest menus and answers the section's
// commands. The two screens show only their titles for now. Main thread only.
class ZVOfInterestController : public QObject, public SourceListContentProvider
{
    Q_OBJECT

public:
    // User-defaults keys.
    static inline const QString kLastRunTimeKey = QStringLiteral("ofInterestLastRunTime");
    static inline const QString kHasSeenOfInterestKey = QStringLiteral("hasSeenOfInterest");

    // Made on first use (with its group and screens); lives for the rest of the process.
    static ZVOfInterestController &sharedInstance();

    // Appends the "OF INTEREST" group: Releases, then Charts.
    void addItems(QList<SourceItemPtr> &items) override;

    SourceItemPtr ofInterestSourceGroupItem() const { return _ofInterestSourceGroupItem; }
    SourceItemPtr releaseSourceItem() const { return _releaseSourceItem; }
    SourceItemPtr chartSourceItem() const { return _chartSourceItem; }

    // Delegate of the "Of Interest" menus, called before one opens; it leaves the menu as
    // it is while there is nothing of interest to add or remove.
    void menuNeedsUpdate(QMenu *menu);

    // Shows the manager of the watched artists, labels and genres (not there yet: logged).
    void showManager(QObject *sender);
    // Removes "ofInterestLastRunTime", so that the next check runs as if none had run.
    void resetLastUpdateTime(QObject *sender);
    // Sets "hasSeenOfInterest" when it is not set yet.
    void update(QObject *sender);

private:
    ZVOfInterestController();

    SourceItemPtr _ofInterestSourceGroupItem;
    SourceItemPtr _releaseSourceItem;
    SourceItemPtr _chartSourceItem;
    // Children of this controller.
    QPointer<ZVPlaceholderController> _releasesController;
    QPointer<ZVPlaceholderController> _chartsController;
};
