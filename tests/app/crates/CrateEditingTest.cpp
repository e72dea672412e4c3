// The crate commands through the real source list and lists: new crates, deleting and clearing
// with their confirmations, removing entries, moving them by menu and by drag, drops of store
// items onto crate rows, and the order of the crate rows.
#include "CrateScreenFixture.h"

#include "ZVPasteboardTypes.h"

#include "foundation/KeyedArchiver.h"
#include "objectstore/PersistentStoreCoordinator.h"

#include <QAction>
#include <QCoreApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

namespace {

using zv::test::AlertAnswer;
using zv::test::CrateScreenFixture;

// Runs the crate commands against a real context and source list, and compares the stored entries
// with what the lists and rows show. The tests generally make their crates first, then call
// buildSourceList(), and select a crate where a command works on the current one. Commands come in
// through row menus, direct controller calls, key events and drops. Confirmations take their reply
// from answers, which must be filled beforehand, and leave a record in alerts. Where a test
// expects hasChanges() to be false after a command, it checks that the command saved its own work.
constexpr int kTracks = ZVCrateController::kTracksSection;
constexpr int kReleases = ZVCrateController::kReleasesSection;

class CrateEditingTest : public CrateScreenFixture
{
protected:
    // A drop of that data onto the row at the index, as the source list hands it on.
    bool drop(QMimeData *data, const QModelIndex &index)
    {
        QDropEvent event(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                         Qt::NoModifier);
        const bool accepted = controller().sourceListViewAcceptDrop(host->list, &event, index, -1);
        // QDropEvent does not own its data, so it is deleted here. Callers pass a new object each
        // time and must not use it afterwards.
        delete data;
        return accepted;
    }
    // What a list's drag of those rows carries.
    static QMimeData *dragOf(int tag, const QList<int> &rowsDragged)
    {
        return table(tag)->mimeDataForRows(rowsDragged);
    }
    // Packs the items as a binary keyed archive under the pasteboard type of store items. The
    // result belongs to the caller, and drop() deletes it.
    static QMimeData *archiveOf(const QVariantList &items)
    {
        auto *data = new QMimeData;
        data->setData(ZVItemPboardType,
                      zv::KeyedArchiver::archivedDataWithRootObject(
                          QVariant(items), zv::PropertyListFormat::Binary, nullptr));
        return data;
    }
    // Looked up at each use, because a QModelIndex is not meant to be kept across changes of the
    // model.
    QModelIndex indexOf(const zv::ManagedObjectPtr &crate) const
    {
        return host->model.indexForItem(rowOf(crate).get());
    }
    static qint64 identifierOf(const zv::ManagedObjectPtr &entry)
    {
        return entry->valueForKey(QStringLiteral("identifier")).toLongLong();
    }
    // Sorted, so that comparisons do not depend on the order in which the relationship returns its
    // entries.
    QList<qint64> entries(const zv::ManagedObjectPtr &crate, const char *relationship = "tracks")
    {
        QList<qint64> found;
        for (const auto &entry : crate->objectsForKey(QString::fromLatin1(relationship)))
            found.append(identifierOf(entry));
        std::sort(found.begin(), found.end());
        return found;
    }
    // Compares the whole title and gives nullptr if no action has it.
    static QAction *actionTitled(QMenu *menu, const QString &title)
    {
        for (QAction *action : menu->actions()) {
            if (action->text() == title)
                return action;
        }
        return nullptr;
    }
};

TEST_F(CrateEditingTest, NewCratesTakeTheNextNamesGoLastAndBecomeCurrent)
{
    buildSourceList();
    // No crate was made by this test, so building the source list has supplied this first one; the
    // next names count on from it.
    EXPECT_EQ(rowNames(), QStringList({"My Crate 1"}));
    for (const QString &name : {QStringLiteral("My Crate 2"), QStringLiteral("My Crate 3")}) {
        SCOPED_TRACE(name.toStdString());
        controller().addCrate(nullptr);
        EXPECT_EQ(rowNames().last(), name);
        ASSERT_TRUE(host->selectedItem());
        EXPECT_EQ(host->selectedItem()->name(), name);
        EXPECT_EQ(controller().crate()->valueForKey("name").toString(), name);
    }
    EXPECT_EQ(rowNames().size(), 3);
    // The crate added last is current here, but being new and current does not make it the
    // default.
    EXPECT_FALSE(controller().crate()->valueForKey("default").toBool());
}

TEST_F(CrateEditingTest, DeletingAsksAsTheCrateAndTheBoxSay)
{
    const zv::ManagedObjectPtr keep = crate(QStringLiteral("Keep"), false, true);
    const zv::ManagedObjectPtr empty = crate(QStringLiteral("Empty"));
    const zv::ManagedObjectPtr full = crateWith({item<ZVTrack>(1000020)}, QStringLiteral("Full"));
    buildSourceList();
    const QString question = QStringLiteral("Are you sure you want to delete this crate?");
    const QString unbought
        = QStringLiteral("There are items in this crate that have not yet been purchased.");
    // "No" with the box ticked: nothing deleted, nothing stored.
    for (const zv::ManagedObjectPtr &held : {empty, full}) {
        alerts.clear();
        // Index 1 is "No", as the order of the buttons below shows.
        answers = {{1, true}};
        QMenu *menu = rowOf(held)->contextMenu();
        actionTitled(menu, "Delete")->trigger();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts.front().message, question);
        // Only the crate with an entry adds the warning about unpurchased items; for the empty one
        // the text is empty.
        EXPECT_EQ(alerts.front().informative, held == full ? unbought : QString());
        EXPECT_EQ(alerts.front().buttons, QStringList({"Yes", "No"}));
        EXPECT_EQ(alerts.front().suppression, "Do not ask me again");
        EXPECT_FALSE(held->isDeleted());
        // The ticked box is ignored with "No". Storing it would make the next delete go ahead
        // without a question.
        EXPECT_FALSE(defaults().boolForKey("deleteCrateAlertSuppress"));
    }
    // "Yes" with the box: deleted, and the next delete asks nothing.
    alerts.clear();
    answers = {{0, true}};
    actionTitled(rowOf(full)->contextMenu(), "Delete")->trigger();
    EXPECT_TRUE(full->isDeleted());
    EXPECT_TRUE(defaults().boolForKey("deleteCrateAlertSuppress"));
    EXPECT_EQ(rowNames(), QStringList({"Keep", "Empty"}));
    actionTitled(rowOf(empty)->contextMenu(), "Delete")->trigger();
    // alerts was not cleared since the delete of Full, so a count still at 1 means that deleting
    // Empty asked nothing.
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_EQ(rowNames(), QStringList({"Keep"}));
    EXPECT_FALSE(context->hasChanges()) << "saved at once";
}

// A row's menu belongs to the crate it was opened on. If Delete took the current crate instead,
// Second would be lost here.
TEST_F(CrateEditingTest, ADeleteAfterTheSelectionMovedDeletesTheNamedCrateOnly)
{
    const zv::ManagedObjectPtr first
        = crateWith({item<ZVTrack>(1000020), item<ZVChart>(500002)}, QStringLiteral("First"));
    const zv::ManagedObjectPtr second
        = crateWith({item<ZVTrack>(1000021)}, QStringLiteral("Second"));
    buildSourceList();
    // With the question suppressed, the command deletes as soon as it is triggered.
    defaults().setBool(true, QStringLiteral("deleteCrateAlertSuppress"));
    QMenu *menu = rowOf(first)->contextMenu(); // opened on First...
    selectCrate(second);                       // ...then the selection moved on
    actionTitled(menu, "Delete")->trigger();
    EXPECT_EQ(rowNames(), QStringList({"Second"}));
    EXPECT_FALSE(second->isDeleted());
    EXPECT_EQ(controller().crate(), second);
    // Deleting a crate that is not current must leave the list on screen alone.
    EXPECT_EQ(itemNames(kTracks), QStringList({"item 1000021"})) << "the current crate's list";

    // The store file holds no entry without its crate.
    QByteArray out;
    QStringList counts;
    for (const char *entity : {"TrackInCrate", "ReleaseInCrate", "ChartInCrate"}) {
        // Each entity gives two numbers: all its rows, then those whose crate is null or no longer
        // exists. Three entities make six columns in the order tracks, releases, charts.
        counts.append(QStringLiteral("(SELECT COUNT(*) FROM \"%1\"), (SELECT COUNT(*) FROM "
                                     "\"%1\" WHERE \"virtualCrate\" IS NULL OR \"virtualCrate\" "
                                     "NOT IN (SELECT \"_pk\" FROM \"VirtualCrate\"))")
                          .arg(QLatin1String(entity)));
    }
    const QString sql = QStringLiteral("SELECT %1;").arg(counts.join(QStringLiteral(", ")));
    // The sqlite3 tool reads the file from outside the context, so only what was really saved
    // counts. First's track and chart must be gone, which leaves Second's track as the single 1,
    // followed by five zeros.
    ASSERT_EQ(zv::test::runProcess(QStringLiteral("sqlite3"), {stack->storePath(), sql}, &out), 0);
    EXPECT_EQ(out.trimmed(), QByteArray("1|0|0|0|0|0")) << "Second's track, and no orphan";

    // Deleting the current crate without asking empties its lists; commands given it do nothing.
    controller().deleteCurrentCrate(nullptr);
    EXPECT_TRUE(second->isDeleted());
    EXPECT_EQ(rows(kTracks), 0);
    EXPECT_TRUE(rowNames().isEmpty());
    // There is no current crate now, so both commands must return without effect. A check-out that
    // had started would have made actionsAllowed() false.
    controller().clear(nullptr);
    controller().checkOut(nullptr);
    EXPECT_TRUE(controller().actionsAllowed());
}

TEST_F(CrateEditingTest, ClearingAsksUnlessSuppressedAndThenDoesWhatWasRemembered)
{
    const zv::ManagedObjectPtr held
        = crateWith({item<ZVTrack>(1000020), release(300003, {1000009}), item<ZVChart>(500002)},
                    QStringLiteral("Set"));
    buildSourceList();
    selectCrate(held);
    struct Case
    {
        const char *name;
        bool suppressed;
        // The stored answer, which decides in place of the dialog when that is suppressed.
        bool remembered;
        AlertAnswer answer;
        bool asked;
        bool cleared;
    };
    // The order matters: the last case empties the crate, while the first two expect its three
    // entries to be untouched.
    const Case cases[] = {
        {"suppressed, remembered No", true, false, {}, false, false},
        {"Cancel with the box", false, false, {1, true}, true, false},
        {"Clear with the box", false, false, {0, true}, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        defaults().setBool(c.suppressed, QStringLiteral("clearCrateAlertSuppress"));
        defaults().setBool(c.remembered, QStringLiteral("clearCrate"));
        alerts.clear();
        answers = {c.answer};
        controller().clear(nullptr);
        EXPECT_EQ(!alerts.empty(), c.asked);
        if (c.asked) {
            EXPECT_EQ(alerts.front().message, "Are you sure you want to clear this crate?");
            EXPECT_EQ(alerts.front().buttons, QStringList({"Clear", "Cancel"}));
            EXPECT_EQ(alerts.front().suppression, QStringLiteral("Do not ask me again"));
        }
        // One track, one release and one chart, so 3 until the crate is cleared.
        const int left = held->countOfObjects("tracks") + held->countOfObjects("releases")
                         + held->countOfObjects("charts");
        EXPECT_EQ(left, c.cleared ? 0 : 3);
        // The ticked box is stored only when the user goes ahead. Cancel with the box gives false
        // || false and stays false; Clear with the box gives false || true.
        EXPECT_EQ(defaults().boolForKey("clearCrateAlertSuppress"), c.suppressed || c.cleared);
    }
    // The last case set this to false beforehand, so the true comes from choosing Clear with the
    // box ticked.
    EXPECT_TRUE(defaults().boolForKey("clearCrate"));
    EXPECT_FALSE(controller().itemsInCrate());
    EXPECT_FALSE(context->hasChanges());
}

TEST_F(CrateEditingTest, TheDeleteKeysRemoveTheSelectedEntriesOfTheirList)
{
    const zv::ManagedObjectPtr held = crateWith(
        {release(300003, {1000009}), release(300004, {1000011}), item<ZVTrack>(1000020)},
        QStringLiteral("Set"));
    buildSourceList();
    selectCrate(held);
    controller().selectionBar()->selectSectionWithTag(kReleases);
    ASSERT_EQ(rows(kReleases), 2);
    // Selected by identifier, so the test does not depend on the order of the rows.
    list(kReleases)->setSelectionIndexes({list(kReleases)->indexOfItemForIdentifier(300004)});
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // A key that is not a delete key is reported as unhandled and changes nothing.
    EXPECT_FALSE(controller().tableKeyDown(&other, table(kReleases)));
    EXPECT_EQ(entries(held, "releases"), QList<qint64>({300003, 300004}));
    QKeyEvent remove(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    EXPECT_TRUE(controller().tableKeyDown(&remove, table(kReleases)));
    EXPECT_EQ(entries(held, "releases"), QList<qint64>({300003}));
    // The entry is gone from the crate at once, but the list may catch up later, hence the wait.
    ZV_WAIT_UNTIL(rows(kReleases) == 1);
    EXPECT_EQ(entries(held), QList<qint64>({1000020})) << "the other lists keep theirs";
    EXPECT_FALSE(context->hasChanges()) << "saved at once";

    // Backspace through the table itself, as the user presses it.
    list(kReleases)->selectAll();
    table(kReleases)->setFocus();
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    // sendEvent() delivers synchronously, so the result can be checked right after it.
    QCoreApplication::sendEvent(table(kReleases), &backspace);
    EXPECT_TRUE(entries(held, "releases").isEmpty());
}

TEST_F(CrateEditingTest, EntriesMoveByMenuAndByDragButNeverIntoTheirOwnOrALockedCrate)
{
    const zv::ManagedObjectPtr a
        = crateWith({item<ZVTrack>(1000020), item<ZVTrack>(1000021)}, QStringLiteral("A"));
    const zv::ManagedObjectPtr b = crate(QStringLiteral("B"));
    const zv::ManagedObjectPtr locked = crate(QStringLiteral("Locked"));
    const zv::ManagedObjectPtr c = crate(QStringLiteral("C"));
    buildSourceList();
    // Locked after set-up, as during another upload.
    locked->setValue(true, QStringLiteral("locked"));
    // Saves the lock first, so that a later hasChanges() speaks of the moves alone.
    ASSERT_TRUE(context->save());
    selectCrate(a);
    ASSERT_EQ(rows(kTracks), 2);

    // No real drag runs here, so the table is told by hand that its rows are being dragged, and
    // told again when that is over.
    table(kTracks)->setDraggingRows(true);
    // Validation accepts even A's own row; the refusal comes only when the drop itself is made.
    EXPECT_EQ(controller().sourceListViewValidateDrop(host->list, nullptr, indexOf(a), 0),
              Qt::CopyAction)
        << "any position over a crate row lands on it";
    EXPECT_FALSE(drop(dragOf(kTracks, {0, 1}), indexOf(a))) << "onto its own crate";
    EXPECT_FALSE(drop(dragOf(kTracks, {0, 1}), indexOf(locked)));
    EXPECT_EQ(entries(a), QList<qint64>({1000020, 1000021}));
    // A drag between crates moves: B gains both tracks and A loses them.
    EXPECT_TRUE(drop(dragOf(kTracks, {0, 1}), indexOf(b)));
    EXPECT_EQ(entries(b), QList<qint64>({1000020, 1000021}));
    EXPECT_TRUE(entries(a).isEmpty());
    EXPECT_FALSE(context->hasChanges());
    table(kTracks)->setDraggingRows(false);

    // The move menu of B's list: every crate but B (holding them) and the locked one.
    selectCrate(b);
    list(kTracks)->selectAll();
    QMenu *move = controller().moveToCrateMenu(kTracks);
    // The menu is never opened on screen, so its update is called by hand, after the selection is
    // made.
    controller().menuNeedsUpdate(move);
    QStringList offered;
    for (QAction *action : move->actions())
        offered.append((action->isEnabled() ? "+" : "") + action->text());
    // A plus marks an enabled entry. The crates that cannot take the tracks stay listed but
    // disabled. Locked was made before C and still comes last, so the menu does not follow the
    // order of creation.
    EXPECT_EQ(offered, QStringList({"+Move to crate \"A\"", "Move to crate \"B\"",
                                    "+Move to crate \"C\"", "Move to crate \"Locked\""}));
    ASSERT_EQ(move->actions().size(), 4);
    move->actions().at(2)->trigger();
    EXPECT_EQ(entries(c), QList<qint64>({1000020, 1000021}));
    EXPECT_FALSE(context->hasChanges());
    list(kTracks)->selectAll();
    // Called directly with the entry for Locked, because a disabled QAction does not emit
    // triggered() when trigger() is called.
    controller().moveItemsToCrate(move->actions().at(3));
    EXPECT_TRUE(entries(locked).isEmpty()) << "a locked crate takes nothing";
}

TEST_F(CrateEditingTest, DropsAddBuyableItemsAndRefuseAnythingElse)
{
    const zv::ManagedObjectPtr target = crate(QStringLiteral("Target"));
    buildSourceList();
    // Marked as not valid for the territory, which makes it the one item here that may not be
    // bought.
    ZVReleasePtr abroad = item<ZVRelease>(300005);
    abroad->setIsValidTerritory(false);
    const QVariant track = zvObjectVariant(item<ZVTrack>(1000030));
    const QVariant other = zvObjectVariant(item<ZVTrack>(1000031));
    struct Case
    {
        const char *name;
        // A function and not a finished object, because drop() deletes the data it is given and
        // each case needs its own.
        std::function<QMimeData *()> data;
        bool accepted;
        // The entries of the target after the case. The same crate serves all cases, so only the
        // last may add anything, or the lists after it would no longer match.
        QList<qint64> tracks;
    };
    // A drop is taken whole or not at all: the first case holds a buyable track next to the
    // release from abroad, and neither is added. An empty archive is accepted although it adds
    // nothing.
    const Case cases[] = {
        {"one release may not be bought",
         [&] {
             return archiveOf({track, zvObjectVariant(abroad)});
         },
         false,
         {}},
        {"not an archive",
         [] {
             auto *data = new QMimeData;
             data->setData(ZVItemPboardType, QByteArrayLiteral("bplist00\xff\xff garbage"));
             return data;
         },
         false,
         {}},
        {"an archive of texts", [] { return archiveOf({QStringLiteral("rm -rf /")}); }, false, {}},
        {"no store items type",
         [] {
             auto *data = new QMimeData;
             data->setText(QStringLiteral("1000030"));
             return data;
         },
         false,
         {}},
        {"an empty archive", [] { return archiveOf({}); }, true, {}},
        {"two buyable tracks",
         [&] {
             return archiveOf({track, other});
         },
         true,
         {1000030, 1000031}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(drop(c.data(), indexOf(target)), c.accepted);
        EXPECT_EQ(entries(target), c.tracks);
    }
    // A group row, or another screen's row, takes no drop.
    const QModelIndex crates = host->model.indexForItem(group().get());
    const QModelIndex elsewhereRow = host->model.indexForItem(elsewhere.get());
    // The invalid QModelIndex stands for a drop that hits no row.
    for (const QModelIndex &index : {crates, elsewhereRow, QModelIndex()}) {
        EXPECT_EQ(controller().sourceListViewValidateDrop(host->list, nullptr, index, -1),
                  Qt::IgnoreAction);
        // The track was bought into the target without trouble above, so the refusal here is due
        // to the row and not to the data.
        EXPECT_FALSE(drop(archiveOf({track}), index));
    }
}

TEST_F(CrateEditingTest, SortingTheRowsKeepsTheCurrentCrateSelectedAndDefaultMoves)
{
    const zv::ManagedObjectPtr zulu = crate(QStringLiteral("Zulu"), false, true);
    const zv::ManagedObjectPtr alpha = crate(QStringLiteral("Alpha"));
    // Zulu is dated a minute before Alpha, so the order by date is the reverse of the order by
    // name and the sort has a visible effect.
    zulu->setValue(QDateTime::currentDateTimeUtc().addSecs(-60), "dateCreated");
    alpha->setValue(QDateTime::currentDateTimeUtc(), "dateCreated");
    ASSERT_TRUE(context->save());
    buildSourceList();
    EXPECT_EQ(rowNames(), QStringList({"Zulu", "Alpha"}));
    selectCrate(alpha);
    actionTitled(rowOf(alpha)->contextMenu(), "Sort by Name")->trigger();
    EXPECT_EQ(defaults().integerForKey("crateSortOrder"), 1);
    EXPECT_EQ(rowNames(), QStringList({"Alpha", "Zulu"}));
    ASSERT_TRUE(host->selectedItem());
    // Alpha moves from the second row to the first, so the selection has to follow the crate and
    // not the position.
    EXPECT_EQ(host->selectedItem(), rowOf(alpha).get());

    actionTitled(rowOf(alpha)->contextMenu(), "Set as Default Crate")->trigger();
    EXPECT_TRUE(alpha->valueForKey("default").toBool());
    // Setting a new default must also take the mark from the other crate, so that two never hold
    // it.
    EXPECT_FALSE(zulu->valueForKey("default").toBool());
    EXPECT_FALSE(context->hasChanges());
    // The row shows the new default without the source list being built again.
    EXPECT_EQ(rowOf(alpha)->tooltip(), QStringLiteral("Alpha (Default)"));
}

} // namespace
