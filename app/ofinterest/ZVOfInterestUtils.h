#pragma once

#include "ZVModelTypes.h"
#include "objectstore/ManagedObject.h"

#include <QList>
#include <QString>

class QMenu;
class ZVDataUtils;
class ZVStoreStack;

namespace zv {
class Responder;
}

// The one place where artists (performers), labels and genres become of interest by the
// user's hand or stop being of interest, and the submenus that offer it for the items of a
// list. Entries the robot found (type 0) are hidden when removed, so that it does not add them
// again; entries added here (type 1) are deleted. Without save the changes stay in the main
// context for the caller's own save. Main thread only; the store is the application's.
class ZVOfInterestUtils
{
public:
    static void addPerformers(const QList<ZVPerformerPtr> &performers, bool save,
                              ZVStoreStack &store);
    static void addLabels(const QList<ZVLabelPtr> &labels, bool save, ZVStoreStack &store);
    static void addGenres(const QList<ZVGenrePtr> &genres, bool save, ZVStoreStack &store);
    static void removePerformers(const QList<ZVPerformerPtr> &performers, bool save,
                                 ZVStoreStack &store);
    static void removeLabels(const QList<ZVLabelPtr> &labels, bool save, ZVStoreStack &store);
    static void removeGenres(const QList<ZVGenrePtr> &genres, bool save, ZVStoreStack &store);
    // Takes one entry out of the lists: deleted when the user added it, hidden when the robot
    // found it. Saved with data's next save.
    static void removeEntry(ZVDataUtils &data, const zv::ManagedObjectPtr &entry);

    // Each empties the menu and appends one item per distinct performer, label or genre of
    // the items: titled with its name, the object in QAction::data(), the action's name
    // ("addPerformerToOfInterest:", ...) in the property kActionProperty, sent to target when
    // chosen. An add item is enabled while the object is not of interest (relevance not 2), a
    // remove item while it is.
    static void updateAddArtistMenu(QMenu *menu, const QList<ZVItemPtr> &items,
                                    zv::Responder *target);
    static void updateAddLabelMenu(QMenu *menu, const QList<ZVItemPtr> &items,
                                   zv::Responder *target);
    static void updateAddGenreMenu(QMenu *menu, const QList<ZVItemPtr> &items,
                                   zv::Responder *target);
    static void updateRemoveArtistMenu(QMenu *menu, const QList<ZVItemPtr> &items,
                                       zv::Responder *target);
    static void updateRemoveLabelMenu(QMenu *menu, const QList<ZVItemPtr> &items,
                                      zv::Responder *target);
    static void updateRemoveGenreMenu(QMenu *menu, const QList<ZVItemPtr> &items,
                                      zv::Responder *target);

    static constexpr const char *kActionProperty = "zvAction";
};
