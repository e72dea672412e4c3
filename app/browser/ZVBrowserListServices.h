#pragma once

#include "ZVModelTypes.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

class QAction;
class QMenu;
class QObject;
class QWidget;

// What the catalogue's lists and panes ask of their neighbours: the browser (opening
// releases, labels and similar tracks, the spacer of a tab), the crates (menus of crates,
// adding to one) and the of-interest menus. Each is a replaceable function with a sound
// default, so the lists work on their own in tests; the application replaces the ones whose
// subsystems offer more. Main thread only.
struct ZVBrowserListServices
{
    // Opens the release (selecting the track in a new tab when one is given). Default: the
    // browser.
    std::function<void(const ZVReleasePtr &release, const ZVTrackPtr &track, bool makeActive)>
        showRelease;
    // Opens the label. Default: the browser.
    std::function<void(const ZVLabelPtr &label, bool makeActive)> showLabel;
    // Opens the tracks similar to the track. Default: the browser.
    std::function<void(const ZVTrackPtr &track, bool makeActive)> showEchofindForTrack;
    // The strip a pane puts at its top inside a browser tab. Default: the browser's spacer.
    std::function<QWidget *(QWidget *parent)> makeBrowserSpacerView;

    // One menu entry per crate, each sending the crate (its represented object) to
    // `choose`; disabled where the item cannot go into that crate. Default: the crate
    // service's entries.
    std::function<QList<QAction *>(const ZVItemPtr &item, QObject *parent,
                                   std::function<void(const QVariant &crate)> choose)>
        crateMenuItemsForItem;
    // Adds the item to that crate. Default: the crate service.
    std::function<void(const QVariant &crate, const ZVItemPtr &item)> addToCrate;
    // Adds the item to the default crate. Default: the crate service.
    std::function<void(const ZVItemPtr &item, bool notify)> addItemToDefaultCrate;

    // Fills an of-interest context menu before it opens. Default: the of-interest service.
    std::function<void(QMenu *menu)> ofInterestMenuNeedsUpdate;

    // The services in use (the defaults until replaced).
    static ZVBrowserListServices &shared();
    // The defaults, for restoring after a test.
    static ZVBrowserListServices defaults();

    // The calls, each falling back to its default when its function is empty.
    static void openRelease(const ZVReleasePtr &release, const ZVTrackPtr &track, bool makeActive);
    static void openLabel(const ZVLabelPtr &label, bool makeActive);
    static void openEchofind(const ZVTrackPtr &track, bool makeActive);
    static QWidget *newBrowserSpacerView(QWidget *parent);
    static QList<QAction *> crateMenuItems(const ZVItemPtr &item, QObject *parent,
                                           std::function<void(const QVariant &crate)> choose);
    static void addItemToCrate(const QVariant &crate, const ZVItemPtr &item);
    static void addToDefaultCrate(const ZVItemPtr &item, bool notify);
    // Makes the of-interest menu fill itself before it opens.
    static void attachOfInterestMenu(QMenu *menu);
};

// Names the lists observe (the string values equal the names).
extern const QString ZVListOfInterestMatchCriteriaDidChange;
