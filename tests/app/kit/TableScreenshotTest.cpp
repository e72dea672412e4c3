// Item tables drawn by a real X server (Xvfb) and saved under screenshots/ for a person to
// look at: tinted rows of every kind, a row that is no store item, the sorted header, a
// hovered link, and the selection of a focused and of an unfocused table.

#include "ZVTableView.h"

#include "KitResources.h"
#include "TableTestSupport.h"
#include "ZVArtistRemixerCell.h"
#include "ZVKeyValue.h"
#include "ZVLabelCell.h"
#include "ZVLabelGenreCell.h"
#include "ZVStandardTextCell.h"
#include "ZVTrackNameCell.h"
#include "ZVTrackNumberCell.h"
#include "ZVTrackPriceReleasedCell.h"
#include "ZVValueTransformers.h"

#include "foundation/UserDefaults.h"
#include "support/TestSupport.h"
#include "support/Screenshots.h"
#include "ui/ArrayController.h"

#include <QDir>
#include <QHeaderView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tabletest;

namespace {

// Gives both tables the same columns. The order matters to the test, which sorts by and hovers
// over the track name as column 2. The number cell needs the controller of its own table, since it
// counts places in that content.
void addColumns(ZVTableView *table, zv::ArrayController *controller)
{
    // The icon comes from a named value transformer, so the transformers must be registered before
    // this column is drawn.
    table->addColumn({"Type", "", "self", "ZVItemToIconTransformer", new ZVStandardTextCell, 28});
    table->addColumn({"#", "#", "self", {}, new ZVTrackNumberCell(controller), 28});
    // The column's value is the whole item, so the last argument names the key path that the
    // header sorts by.
    table->addColumn({"Track", "Track", "self", {}, new ZVTrackNameCell, 190, 20, false,
                      Qt::AlignLeft | Qt::AlignVCenter, "name"});
    table->addColumn({"Artists", "Artists", "self", {}, new ZVArtistRemixerCell, 190});
    table->addColumn({"Genre", "Genre / Label", "self", {}, new ZVLabelGenreCell, 150});
    table->addColumn({"Released", "Released", "self", {}, new ZVTrackPriceReleasedCell, 90});
    table->addColumn({"Label", "Label", "label", {}, new ZVLabelCell, 130});
    // The "Type" column has an empty title and shows this image in the header instead.
    table->setHeaderImageNamed("tracks_16", "Type");
}

} // namespace

TEST(TableScreenshot, RowsOfEveryKind)
{
    zvInitKitResources();
    zvInstallKeyPathAccessor();
    zvRegisterKitValueTransformers();
    zv::UserDefaults &defaults = zv::UserDefaults::standard();
    // Each number picks a colour set for one rule. The four differ, so that every kind of row can
    // be told from the others in the picture.
    defaults.setInteger(1, "tableHighlightItemsPurchased");
    defaults.setInteger(4, "tableHighlightItemsRestrictions");
    defaults.setInteger(3, "tableHighlightItemsInCrate");
    defaults.setInteger(5, "tableHighlightItemsOfInterest");
    defaults.setBool(true, "ofInterestHighlightMatches");
    defaults.setString("2", "currencyId");
    defaults.setObject(QVariantMap{{"2", QString::fromUtf8("£")}}, "currencySymbol");

    // Installs itself on construction. It is declared before the window so that it is still there
    // while the tables are drawn and torn down.
    ItemState state;
    auto bought = track(1, "Afterglow", {"Mira Vale"}, {}, "Halcyon Tapes");
    state.purchased.insert(1);
    auto restricted = track(2, "Basalt", {"Orin Drake", "Sela"}, {"Tomas Ekko"}, "Low Orbit");
    state.restricted.insert(2);
    auto crated = track(3, "Cinder Lane", {"Juno Park"}, {"Ada Reyes", "Bo Lind"}, "Halcyon Tapes");
    state.crated.insert(3);
    auto ofInterest = track(4, "Driftwood", {"Kai Moreau"}, {}, "Fieldnote");
    // The track has one artist and a label, so neither first() nor label() is empty here.
    ofInterest->performers().first()->setRelevance(2);
    ofInterest->label()->setRelevance(2);
    ofInterest->setRelevance(2);
    auto plain = track(5, "Ember Static", {"Lu Wen"}, {"Nadia Sol"}, "Low Orbit");
    for (const ZVTrackPtr &item : {bought, restricted, crated, ofInterest, plain}) {
        item->setMixName("Original Mix");
        item->setPriceGBP(1.49);
        // The day is the identifier plus one, so tracks 1 to 5 show days 2 to 6 and no two rows
        // share a date.
        item->setDateReleased(QDateTime(QDate(2026, 3, int(item->identifier()) + 1), QTime(12, 0), Qt::UTC));
    }
    // Has to follow the loop, which gives every track the same mix name.
    restricted->setMixName("Extended Mix");
    auto notAnItem = std::make_shared<ZVLabel>();
    notAnItem->setIdentifier(99);
    notAnItem->setName("A label row");
    const QVariantList rows{zvObjectVariant(bought), zvObjectVariant(restricted),
                            zvObjectVariant(crated), zvObjectVariant(ofInterest),
                            zvObjectVariant(plain), zvObjectVariant(notAnItem)};

    // Declared before the window, so the controllers outlive the tables that read them.
    zv::ArrayController controller, second;
    controller.setContent(rows);
    // The second table shows the bought, the restricted and the crated track only.
    second.setContent(rows.mid(0, 3));

    QWidget window;
    window.resize(840, 420);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // The layout hands both tables to the window, which deletes them.
    auto *table = new ZVTableView;
    auto *unfocused = new ZVTableView;
    layout->addWidget(table, 3);
    layout->addWidget(unfocused, 2);
    for (ZVTableView *view : {table, unfocused}) {
        view->verticalHeader()->setDefaultSectionSize(34);
        view->setHighlightItemsPurchased(true);
        view->setHighlightItemsRestricted(true);
        view->setHighlightItemsInCrate(true);
        view->setHighlightItemsOfInterest(true);
    }
    table->setController(&controller);
    unfocused->setController(&second);
    addColumns(table, &controller);
    addColumns(unfocused, &second);
    // Sorted by name, descending: the header shows it.
    table->horizontalHeader()->setSortIndicator(2, Qt::DescendingOrder);

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The second table gets the focus first and then loses it, so its selected row is drawn in the
    // inactive colour while the first table shows the active one.
    unfocused->setFocus();
    second.setSelectionIndexes({1});
    table->setFocus();
    // Focus changes arrive through the event loop, so the selection waits for them.
    ZV_WAIT_UNTIL(table->hasFocus());
    // The plain row (first after the sort) selected.
    controller.setSelectionIndexes({0});
    zv::test::spinEventLoop(std::chrono::milliseconds(200));

    // Hover the track name of the crated row.
    int crateRow = -1;
    // The sort has moved the rows, so the crated one is searched for by pointer. Descending by
    // name gives Ember Static, Driftwood, Cinder Lane, which puts it in row 2.
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->objectAtRow(row) == crated)
            crateRow = row;
    ASSERT_GE(crateRow, 0);
    const QRect cell = table->visualRect(table->model()->index(crateRow, 2));
    // Eight pixels in from the corner of the cell lands on the name, which is the link; the middle
    // of the column could miss the text.
    QTest::mouseMove(table->viewport(), QPoint(cell.left() + 8, cell.top() + 8));
    // The picture is taken only once the table has noticed the mouse, or the link would not be
    // drawn as hovered.
    ZV_WAIT_UNTIL(table->mouseRow() == crateRow);
    zv::test::spinEventLoop(std::chrono::milliseconds(200));

    const QImage shot = window.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QString folder = zv::test::screenshotFolder();
    EXPECT_TRUE(shot.save(folder + QStringLiteral("/item-tables.png")));
}
