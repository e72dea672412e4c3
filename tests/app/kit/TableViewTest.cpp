/*
 * Drives an item table with real focus, key and mouse events and checks what it paints, selects,
 * copies, drags, plays and stores. The fixture puts the table and a line edit into one window and
 * feeds the table from an array controller, whose rows are read through the key-path accessor.
 * Tests usually fill the controller, add columns and then show and focus the window, because key
 * events and the active selection colour need the focus. User defaults and installed services are
 * shared by the process, so what a test sets there has to be removed again.
 */
#include "ZVTableView.h"

#include "TableTestSupport.h"
#include "ZVArtistRemixerCell.h"
#include "ZVHyperlinkTextCell.h"
#include "ZVItemPasteboard.h"
#include "ZVKeyValue.h"
#include "ZVPasteboardTypes.h"
#include "ZVPerformerCell.h"
#include "ZVPlayerContentProvider.h"
#include "ZVTableViewDelegate.h"
#include "ZVTheme.h"
#include "ZVTrackNameCell.h"
#include "ZVTrackNumberCell.h"

#include "ZVServices.h"

#include "foundation/KeyedArchiver.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "support/TestSupport.h"
#include "ui/ArrayController.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace tabletest;

namespace {

// Set on the table as the height of every row; the helpers below turn row numbers into pixels with
// it.
constexpr int kRowHeight = 30;

zv::UserDefaults &defaults()
{
    return zv::UserDefaults::standard();
}

// A window with an item table over tracks "0" to "n - 1" and a line edit beside it.
class TableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first because the table and its controller read every value through the accessor.
        zvInstallKeyPathAccessor();
        // Items link to the store's web pages.
        defaults().setString("https://store.example", "defaultUrl");
        window = std::make_unique<QWidget>();
        window->resize(600, 400);
        auto *layout = new QHBoxLayout(window.get());
        // The layout gives the table and the line edit to the window, so the raw pointers are
        // valid only until the window is reset.
        table = new ZVTableView;
        sibling = new QLineEdit;
        layout->addWidget(table, 1);
        layout->addWidget(sibling);
        table->verticalHeader()->setDefaultSectionSize(kRowHeight);
        table->setController(&controller);
    }

    void TearDown() override
    {
        // Deletes the table before the defaults it reads are removed.
        window.reset();
        for (const char *key : {"doubleClickOnItem", "tableHighlightItemsPurchased",
                                "tableHighlightItemsRestrictions", "tableHighlightItemsInCrate",
                                "tableHighlightItemsOfInterest"})
            defaults().removeObjectForKey(QString::fromLatin1(key));
    }

    // Replaces the whole content. Names start at 0 and identifiers at 1, so row 2 holds the track
    // named "2" with identifier 3. A count of 0 empties the table.
    void fill(int count)
    {
        QVariantList rows;
        for (int i = 0; i < count; ++i)
            rows.append(zvObjectVariant(track(i + 1, QString::number(i))));
        controller.setContent(rows);
    }

    // An assertion that fails in here ends this helper only, and the calling test goes on.
    void showAndFocus()
    {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        table->setFocus();
        // Waits for both conditions, since a widget can have the focus before the application
        // counts as active.
        ASSERT_TRUE(zv::test::waitUntil([&] {
            return table->hasFocus()
                   && QGuiApplication::applicationState() == Qt::ApplicationActive;
        }));
    }

    // The vertical middle of a row, so row 2 is hit at 2 * 30 + 15 = 75. It holds only while the
    // table is not scrolled.
    QPoint rowPoint(int row, int x = 10) const { return QPoint(x, row * kRowHeight + kRowHeight / 2); }

    // The colour of a row at the right end of the viewport, where no cell draws.
    QColor rowColour(int row) const
    {
        // Grabbing paints the viewport anew, so changed settings show without waiting for a paint
        // event. The row need not exist: row 4 is read at height 135 even when the content has
        // three rows.
        const QImage image = table->viewport()->grab().toImage();
        return image.pixelColor(image.width() / image.devicePixelRatio() - 3,
                                row * kRowHeight + kRowHeight / 2);
    }

    // Declared before the window and so destroyed after it; the table never outlives its
    // controller.
    zv::ArrayController controller;
    std::unique_ptr<QWidget> window;
    ZVTableView *table = nullptr;
    QLineEdit *sibling = nullptr;
};

} // namespace

TEST_F(TableTest, TintsFollowTheFirstRuleThatApplies)
{
    ItemState state;
    fill(0);
    auto both = track(1, "bought and of interest");
    both->setRelevance(2);
    state.purchased.insert(1);
    auto plain = track(2, "plain");
    auto label = std::make_shared<ZVLabel>(); // not a sellable item
    // The same identifier as the bought track, so a rule that looked only at identifiers would
    // tint this row too.
    label->setIdentifier(1);
    label->setName("label row");
    controller.setContent({zvObjectVariant(both), zvObjectVariant(plain), zvObjectVariant(label)});
    // The key path names no property, so the cells draw no text over the tint.
    table->addColumn({"Name", "Name", "nothing", {}, nullptr, 40});
    showAndFocus();
    const ZVTheme &theme = ZVTheme::theme();

    struct Case
    {
        const char *label;
        bool flags;
        qint64 purchased, ofInterest;
        QColor row0;
    };
    // Row 0 is both bought and of interest. With sets 1 and 5 the purchase rule wins; with 0 that
    // rule is off and the next one applies. Even rows take the first colour of a set.
    const std::vector<Case> cases{
        {"purchased wins", true, 1, 5, theme.coloursForSet(1).at(0)},
        {"purchased off: of interest", true, 0, 5, theme.coloursForSet(5).at(0)},
        {"flags off: plain", false, 1, 5, theme.tableRowBackgroundColours().at(0)},
        // A set without colours of its own is plain, and hides the later rules.
        {"set 7: plain", true, 7, 5, theme.tableRowBackgroundColours().at(0)},
    };
    // Flags and defaults change while the table stays as it is, so each round also shows that they
    // are read again for the next painting.
    for (const Case &c : cases) {
        table->setHighlightItemsPurchased(c.flags);
        table->setHighlightItemsOfInterest(c.flags);
        defaults().setInteger(c.purchased, "tableHighlightItemsPurchased");
        defaults().setInteger(c.ofInterest, "tableHighlightItemsOfInterest");
        EXPECT_EQ(rowColour(0), c.row0) << c.label;
        // Odd rows take the second colour of a set; the plain row and the label are plain.
        EXPECT_EQ(rowColour(1), theme.tableRowBackgroundColours().at(1)) << c.label;
        // The label row stays plain although its identifier is in the purchased set.
        EXPECT_EQ(rowColour(2), theme.tableRowBackgroundColours().at(0)) << c.label;
        // Stripes go on below the last row.
        EXPECT_EQ(rowColour(4), theme.tableRowBackgroundColours().at(0)) << c.label;
        EXPECT_EQ(rowColour(5), theme.tableRowBackgroundColours().at(1)) << c.label;
    }

    // Restricted and crated rows, each rule behind the ones before it.
    state.restricted.insert(2);
    state.crated.insert(2);
    table->setHighlightItemsRestricted(true);
    table->setHighlightItemsInCrate(true);
    defaults().setInteger(4, "tableHighlightItemsRestrictions");
    defaults().setInteger(3, "tableHighlightItemsInCrate");
    // Track 2 is restricted and crated but not bought, so the restriction rule comes first with
    // set 4. Row 1 is odd and takes the second colour.
    EXPECT_EQ(rowColour(1), theme.coloursForSet(4).at(1));
    // Zero switches the restriction rule off, and the crate rule behind it gets its turn with set
    // 3.
    defaults().setInteger(0, "tableHighlightItemsRestrictions");
    EXPECT_EQ(rowColour(1), theme.coloursForSet(3).at(1));
}

TEST_F(TableTest, SelectionIsActiveOnlyWithTheFocus)
{
    fill(3);
    table->addColumn({"Name", "Name", "nothing", {}, nullptr, 40});
    showAndFocus();
    controller.setSelectionIndexes({1});
    const ZVTheme &theme = ZVTheme::theme();
    EXPECT_EQ(rowColour(1), theme.tableSelectionActiveColour());
    EXPECT_TRUE(table->isRowHighlighted(1));
    sibling->setFocus();
    ASSERT_TRUE(zv::test::waitUntil([&] { return sibling->hasFocus(); }));
    EXPECT_EQ(rowColour(1), theme.tableSelectionInactiveColour());
    // The row is still selected in the controller; only the highlight follows the focus.
    EXPECT_FALSE(table->isRowHighlighted(1));
    // If both colours were the same, the checks above could not tell the two states apart.
    EXPECT_NE(theme.tableSelectionActiveColour(), theme.tableSelectionInactiveColour());
}

TEST_F(TableTest, TheRowsCoverTheWholeViewport)
{
    // The viewport is drawn as opaque, so the widgets behind it are not drawn first: every
    // pixel must come from the table, rows or not, selected, tinted or plain.
    ItemState state;
    // Three rows take 90 pixels of a much taller viewport, so the area below the rows is covered
    // by the check as well.
    fill(3);
    state.purchased.insert(2);
    table->setHighlightItemsPurchased(true);
    defaults().setInteger(1, "tableHighlightItemsPurchased");
    table->addColumn({"Name", "Name", "nothing", {}, nullptr, 40});
    showAndFocus();
    controller.setSelectionIndexes({0});
    // With this attribute Qt does not erase the viewport before a paint event, so a pixel the
    // table skips would show whatever was there before.
    ASSERT_TRUE(table->viewport()->testAttribute(Qt::WA_OpaquePaintEvent));
    // Drawn without any background first: whatever the viewport leaves stays transparent.
    QWidget *viewport = table->viewport();
    const qreal ratio = viewport->devicePixelRatioF();
    // The image is sized in device pixels and then told the ratio, so that the viewport draws in
    // its usual coordinates and still fills it.
    QImage image(viewport->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    // Leaving out DrawWindowBackground keeps Qt from filling the image itself, which would hide a
    // gap.
    viewport->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Stops at the first pixel that is not opaque and prints where it is.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(qAlpha(image.pixel(x, y)), 255) << x << "," << y;
}

TEST_F(TableTest, NewRowsAreDrawnOnlyAtTheWidthTheScrollBarLeaves)
{
    // Rows that come or go show or hide the scroll bar at once, so that no paint of the rows
    // falls between the change and the bar.
    struct Case
    {
        const char *label;
        int before;
        int after;
        bool barShown;
    };
    // The first case makes the scroll bar appear and the second makes it go. The bar narrows the
    // viewport, so rows painted before it changes would have the wrong width.
    const Case cases[] = {
        {"more rows than fit", 0, 100, true},
        {"rows that fit again", 100, 2, false},
    };
    table->addColumn({"Name", "Name", "name", {}, nullptr, 80});
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Notes the viewport's width at each paint event and returns false, so that the event still
    // reaches the viewport.
    struct PaintWidths : QObject
    {
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                widths.append(static_cast<QWidget *>(watched)->width());
            return false;
        }
        QList<int> widths;
    } paints;
    table->viewport()->installEventFilter(&paints);
    for (const Case &c : cases) {
        fill(c.before);
        // Up to 12 rows take 360 pixels and are counted as fitting. A 13th would need 390 of the
        // window's 400, which the header and the layout margins share.
        ASSERT_TRUE(zv::test::waitUntil([&] {
            return table->verticalScrollBar()->isVisible() == (c.before > 12);
        })) << c.label;
        // Lets paints left over from the first filling run before the list is cleared, so that
        // only those caused by the second one are counted.
        QApplication::processEvents();
        paints.widths.clear();
        fill(c.after);
        // No events are processed between the filling and this check, so the bar has to change
        // within the call that sets the content.
        EXPECT_EQ(table->verticalScrollBar()->isVisible(), c.barShown) << c.label;
        const int width = table->viewport()->width();
        // Paints at once and then gives late layout requests several rounds to run; the width must
        // not move any more.
        table->viewport()->repaint();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        EXPECT_EQ(table->viewport()->width(), width) << c.label;
        for (const int painted : std::as_const(paints.widths))
            EXPECT_EQ(painted, width) << c.label;
    }
}

// The kit's player service as a recorder: the provider last handed over, and how. Nothing
// plays, so a play/pause click lets the focused table listen, as the player does then.
struct TableRecordingPlayer : QObject, ZVPlayerService
{
    enum class ContentRequest { None, Play, AddToPlaylist };
    void playbackClicked(QObject *sender) override
    {
        // Space arrives here, and listen() on the focused table comes back to this recorder
        // through play(). If another kind of widget has the focus the cast gives null and the
        // click is dropped.
        if (auto *table = qobject_cast<ZVTableView *>(QApplication::focusWidget()))
            table->listen(sender);
    }
    void play(const std::shared_ptr<ZVPlayerContentProvider> &provider) override
    {
        content = provider;
        request = ContentRequest::Play;
    }
    void addToPlaylist(const std::shared_ptr<ZVPlayerContentProvider> &provider) override
    {
        content = provider;
        request = ContentRequest::AddToPlaylist;
    }
    // Null until the first provider is handed over.
    std::shared_ptr<ZVPlayerContentProvider> currentContent() const { return content; }
    ContentRequest currentContentRequest() const { return request; }

    std::shared_ptr<ZVPlayerContentProvider> content;
    ContentRequest request = ContentRequest::None;
};

TEST_F(TableTest, ReturnAndSpacePlayThroughThePlayer)
{
    TableRecordingPlayer player;
    ZVServices::setPlayer(&player);
    fill(6);
    table->addColumn({"Name", "Name", "name"});
    showAndFocus();

    struct Case
    {
        const char *label;
        QList<qsizetype> selection;
        int key;
        qint64 doubleClickOnItem;
        TableRecordingPlayer::ContentRequest request;
        QList<qsizetype> providerSelection;
    };
    using Request = TableRecordingPlayer::ContentRequest;
    // Playing starts from one row: with rows 4 and 2 selected, space gives the provider row 2.
    // Queuing takes them all, so 1, 4, 2 arrive as 1, 2, 4. The setting decides what return does,
    // 0 for play and 1 for queue. With nothing selected, row 0 is used in both cases.
    const std::vector<Case> cases{
        {"space, nothing selected: row 0", {}, Qt::Key_Space, 0, Request::Play, {0}},
        {"space: the lowest selected row", {4, 2}, Qt::Key_Space, 0, Request::Play, {2}},
        {"return listens", {3}, Qt::Key_Return, 0, Request::Play, {3}},
        {"keypad enter as return", {5}, Qt::Key_Enter, 0, Request::Play, {5}},
        {"return queues every selected row", {1, 4, 2}, Qt::Key_Return, 1, Request::AddToPlaylist,
         {1, 2, 4}},
        {"queue with nothing selected", {}, Qt::Key_Return, 1, Request::AddToPlaylist, {0}},
    };
    for (const Case &c : cases) {
        defaults().setInteger(c.doubleClickOnItem, "doubleClickOnItem");
        controller.setSelectionIndexes(c.selection);
        QTest::keyClick(table, Qt::Key(c.key), Qt::NoModifier);
        // Asserted, because the next lines read through the pointer.
        ASSERT_TRUE(player.currentContent()) << c.label;
        EXPECT_EQ(player.currentContentRequest(), c.request) << c.label;
        EXPECT_EQ(player.currentContent()->selectionIndexes(), c.providerSelection) << c.label;
        // The provider carries all six rows whatever is selected, so the selection is only a
        // position within them.
        EXPECT_EQ(player.currentContent()->arrangedCount(), 6) << c.label;
    }

    // A delegate that handles the key stops it.
    struct KeyEater : QObject, ZVTableViewDelegate
    {
        // Returning true tells the table that the key is dealt with, so it must not act on it as
        // well.
        bool tableKeyDown(QKeyEvent *, ZVTableView *) override { return ++keys, true; }
        int keys = 0;
    } eater;
    table->setTableDelegate(&eater);
    // Kept to compare pointers: the same provider afterwards means that nothing was handed over in
    // between.
    const auto before = player.currentContent();
    QTest::keyClick(table, Qt::Key_Space);
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(eater.keys, 2);
    EXPECT_EQ(player.currentContent(), before);
    // The delegate is a local and the table lives on until TearDown, so it has to be detached
    // here.
    table->setTableDelegate(nullptr);

    // Double-click on a row acts; below the rows it does nothing.
    defaults().setInteger(0, "doubleClickOnItem");
    // Six rows end at 180 pixels and this click is at 300.
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, QPoint(10, 10 * kRowHeight));
    EXPECT_EQ(player.currentContent(), before);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, rowPoint(2));
    // Each request makes a new provider, so a different pointer shows that the double-click got
    // through.
    EXPECT_NE(player.currentContent(), before);
    ZVServices::setPlayer(nullptr);
}

TEST_F(TableTest, CopyAndLinksComeInRowOrder)
{
    fill(8);
    table->addColumn({"Name", "Name", "name"});
    showAndFocus();
    // Pick row 5, then row 2.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rowPoint(5));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(2));
    // Row order, not the order of the clicks.
    EXPECT_EQ(table->selectedRows(), QList<int>({2, 5}));
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    // The names equal the row numbers, so the text shows directly which rows were copied.
    EXPECT_EQ(QApplication::clipboard()->text(), "2\n5");

    table->copyLink(nullptr);
    const QMimeData *links = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(links);
    const QStringList lines = links->text().split('\n');
    ASSERT_EQ(lines.size(), 2);
    // The text has a line for every row, but the list of URLs holds just the first link.
    EXPECT_EQ(links->urls(), QList<QUrl>{QUrl(lines.first())});
    EXPECT_EQ(links->html().count("<br/>"), 1);

    // Nothing selected: empty texts and no link.
    controller.clearSelection();
    // Copying with nothing selected still replaces the clipboard, so the rows copied earlier must
    // be gone.
    table->copy(nullptr);
    EXPECT_EQ(QApplication::clipboard()->text(), "");
    table->copyLink(nullptr);
    EXPECT_EQ(QApplication::clipboard()->mimeData()->text(), "");
    EXPECT_EQ(QApplication::clipboard()->mimeData()->html(), "");
    EXPECT_FALSE(QApplication::clipboard()->mimeData()->hasUrls());
}

TEST_F(TableTest, DragsCarryAnArchiveThatOthersRead)
{
    fill(4);
    // Row 0 is not among the dragged rows, so data taken from the selection by mistake would show
    // up below.
    controller.setSelectionIndexes({0});
    // The rows are passed as 3, 1 and must come out as 1, 3. The caller owns the returned data.
    std::unique_ptr<QMimeData> data(table->mimeDataForRows({3, 1}));
    ASSERT_TRUE(data);
    // The links of the dragged rows, not of the selection.
    EXPECT_EQ(data->text().count('\n'), 1);
    EXPECT_EQ(data->urls().size(), 1);

    const QList<ZVItemPtr> items = zvItemsFromMimeData(data.get());
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0)->name(), "1");
    EXPECT_EQ(items.at(1)->name(), "3");

    // The archive goes through a file so that a reader other than the application's own can open
    // it.
    const QString path = zv::test::makeScratchFolder("drag") + "/items.archive";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data->data(ZVItemPboardType));
    file.close();
    QByteArray out, err;
    // The script follows the references by hand. The root entry under $top is an index into
    // $objects, NS.objects lists the indexes of the items, and the $class of each item leads to
    // its class name. It prints the archiver and the number of items, then the class and name of
    // each.
    const int status = zv::test::runProcess(
        zv::test::systemPython(),
        {"-c",
         "import plistlib, sys\n"
         "a = plistlib.load(open(sys.argv[1], 'rb'))\n"
         "o = a['$objects']\n"
         "root = o[a['$top']['root'].data]\n"
         "print(a['$archiver'], len(root['NS.objects']))\n"
         "for ref in root['NS.objects']:\n"
         "    item = o[ref.data]\n"
         "    print(o[item['$class'].data]['$classname'], o[item['name'].data])\n",
         path},
        &out, &err);
    ASSERT_EQ(status, 0) << err.toStdString();
    EXPECT_EQ(QString::fromUtf8(out).trimmed(), "NSKeyedArchiver 2\nZVTrack 1\nZVTrack 3");

    // Data that is not an archive of store items gives none.
    for (const QByteArray &bad : {QByteArray("garbage"), QByteArray()}) {
        // Bytes that cannot be decoded and an entry that is present but empty must both end in an
        // empty list.
        QMimeData other;
        other.setData(ZVItemPboardType, bad);
        EXPECT_TRUE(zvItemsFromMimeData(&other).isEmpty());
    }
    QMimeData labels;
    labels.setData(ZVItemPboardType, zv::KeyedArchiver::archivedDataWithRootObject(QVariant(
                                         QVariantList{zvObjectVariant(items.at(0)->label())})));
    EXPECT_TRUE(zvItemsFromMimeData(&labels).isEmpty());
    // Without rows the result is null, not an empty set of data, so a caller has to check for it.
    EXPECT_EQ(table->mimeDataForRows({}), nullptr);
}

TEST_F(TableTest, RightClickBelowTheRowsShowsNoMenu)
{
    fill(3);
    table->addColumn({"Name", "Name", "name"});
    QMenu menu;
    menu.addAction("Show Info");
    table->setTableMenu(&menu);
    showAndFocus();
    controller.setSelectionIndexes({0, 2});

    QTest::mouseClick(table->viewport(), Qt::RightButton, {}, QPoint(10, 8 * kRowHeight));
    // Three rows end at 90 pixels and this point is at 240.
    const QPoint belowRows(10, 8 * kRowHeight);
    QContextMenuEvent below(QContextMenuEvent::Mouse, belowRows,
                            table->viewport()->mapToGlobal(belowRows));
    QApplication::sendEvent(table->viewport(), &below);
    EXPECT_FALSE(menu.isVisible());
    // A right click in the empty area must not clear the selection either.
    EXPECT_EQ(table->selectedRows(), QList<int>({0, 2}));

    // On a selected row the selection stays; on another row it becomes the only one.
    QTest::mouseClick(table->viewport(), Qt::RightButton, {}, rowPoint(2));
    EXPECT_EQ(table->selectedRows(), QList<int>({0, 2}));
    QTest::mouseClick(table->viewport(), Qt::RightButton, {}, rowPoint(1));
    QContextMenuEvent onRow(QContextMenuEvent::Mouse, rowPoint(1),
                            table->viewport()->mapToGlobal(rowPoint(1)));
    // The event is sent straight to the viewport, and sendEvent() has to return while the menu is
    // still open. A menu run with its own event loop would hold the test here.
    QApplication::sendEvent(table->viewport(), &onRow);
    EXPECT_EQ(table->selectedRows(), QList<int>({1}));
    EXPECT_TRUE(menu.isVisible());
    menu.close();
}

TEST_F(TableTest, ColumnsSyncByNameAndLayoutsRestoreWhatMatches)
{
    // All four tables get the same columns. Two of the titles differ from their identifiers, so a
    // lookup that used titles would be noticed.
    auto addColumns = [](ZVTableView *view) {
        view->addColumn({"Track", "Titel", "name", {}, nullptr, 120});
        view->addColumn({"Artists", "Künstler", "self", {}, nullptr, 110});
        view->addColumn({"Label", "Label", "label.name", {}, nullptr, 90});
    };
    // A saved layout naming a column that is gone and leaving one out.
    defaults().setObject(QVariantList{"Label", "55", "Gone", "70", "Track", "80"},
                         "NSTableView Columns Tracks");
    defaults().setObject(QVariantList{"Artists", "Gone"}, "NSTableView Hidden Columns Tracks");
    // The columns have to exist before the autosave name is set, because setting the name applies
    // the saved layout to them.
    addColumns(table);
    table->setAutosaveName("Tracks");
    QHeaderView *header = table->horizontalHeader();
    // The saved list is pairs of identifier and width. "Label" at 55 comes first, "Gone" has no
    // column and is skipped, "Track" at 80 moves up to second place, and "Artists", which the list
    // leaves out, goes last.
    EXPECT_EQ(header->logicalIndex(0), table->columnWithIdentifier("Label"));
    EXPECT_EQ(header->logicalIndex(1), table->columnWithIdentifier("Track"));
    EXPECT_EQ(header->logicalIndex(2), table->columnWithIdentifier("Artists"));
    EXPECT_EQ(header->sectionSize(table->columnWithIdentifier("Label")), 55);
    EXPECT_EQ(header->sectionSize(table->columnWithIdentifier("Track")), 80);
    EXPECT_TRUE(table->isColumnHidden(table->columnWithIdentifier("Artists")));

    // One table will share the autosave name, one gets another name and one has none. Only the
    // first may follow when a column is hidden.
    ZVTableView same, other, unnamed;
    for (ZVTableView *view : {&same, &other, &unnamed})
        addColumns(view);
    same.setAutosaveName("Tracks");
    other.setAutosaveName("Releases");
    int posted = 0;
    const zv::ObserverToken token = zv::NotificationCenter::defaultCenter().addObserver(
        ZVTableViewColumnHideStateDidChangeNotification, nullptr,
        [&](const zv::Notification &notification) {
            // Counted to make sure that hiding a column is announced once and not repeated by the
            // tables that follow.
            ++posted;
            EXPECT_EQ(notification.userInfo.value("tableColumn").toString(), "Label");
        });

    // The columns menu names the columns by title, in table order.
    QMenu menu;
    // The menu follows the order on screen, which the restored layout has changed, not the order
    // in which the columns were added.
    table->updateEnableColumnsMenu(&menu);
    ASSERT_EQ(menu.actions().size(), 3);
    EXPECT_EQ(menu.actions().at(0)->text(), "Label");
    EXPECT_EQ(menu.actions().at(1)->text(), "Titel");
    // The third entry is "Artists", unchecked because the saved layout hides it.
    EXPECT_FALSE(menu.actions().at(2)->isChecked());
    menu.actions().at(0)->trigger(); // hides "Label"
    // The observer writes to a local by reference, so it is removed before the test ends.
    zv::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(posted, 1);
    EXPECT_TRUE(table->isColumnHidden(table->columnWithIdentifier("Label")));
    // The table with the same autosave name has followed without being touched itself.
    EXPECT_TRUE(same.isColumnHidden(same.columnWithIdentifier("Label")));
    EXPECT_FALSE(other.isColumnHidden(other.columnWithIdentifier("Label")));
    EXPECT_FALSE(unnamed.isColumnHidden(unnamed.columnWithIdentifier("Label")));

    // The layout is saved by identifier.
    ZV_WAIT_UNTIL(defaults().arrayForKey("NSTableView Hidden Columns Tracks").size() == 2);
    EXPECT_EQ(defaults().arrayForKey("NSTableView Columns Tracks").value(0).toString(), "Label");
    // TearDown does not know these keys, and a layout left behind would be applied to the next
    // table using this name.
    for (const char *key : {"NSTableView Columns Tracks", "NSTableView Hidden Columns Tracks",
                            "NSTableView Sort Ordering Tracks"})
        defaults().removeObjectForKey(QString::fromLatin1(key));
}

TEST_F(TableTest, HeaderSectionsAreSizedByTheirTitlesInTheHeadersCurrentFont)
{
    auto addColumns = [](ZVTableView *view) {
        view->addColumn({"Track", "Track", "name", {}, nullptr, 120});
        view->addColumn({"Label", "A Much Longer Label Title", "label.name", {}, nullptr, 90});
    };
    addColumns(table);
    QHeaderView *header = table->horizontalHeader();
    // What a header that never measured these titles gives for the same font and indicator.
    auto freshHints = [&] {
        // Builds a new table on every call, so nothing measured earlier can influence the result.
        ZVTableView fresh;
        addColumns(&fresh);
        fresh.horizontalHeader()->setFont(header->font());
        // The indicator takes up room in a section, so both headers must agree on it before their
        // widths are compared.
        fresh.horizontalHeader()->setSortIndicatorShown(header->isSortIndicatorShown());
        return QList<int>{fresh.horizontalHeader()->sectionSizeHint(0),
                          fresh.horizontalHeader()->sectionSizeHint(1)};
    };
    auto hints = [&] { return QList<int>{header->sectionSizeHint(0), header->sectionSizeHint(1)}; };

    const QList<int> first = hints();
    EXPECT_LT(first.at(0), first.at(1));
    EXPECT_EQ(first, freshHints());
    // New rows leave the titles as they are.
    fill(3);
    EXPECT_EQ(header->sizeHint().height(), header->height());
    // Widths must not drift when only the content changes.
    EXPECT_EQ(hints(), first);

    QFont larger = header->font();
    // Twice the size makes the difference certain, whatever font the platform starts with.
    larger.setPointSizeF(larger.pointSizeF() * 2);
    header->setFont(larger);
    const QList<int> inLarger = hints();
    EXPECT_GT(inLarger.at(1), first.at(1));
    // Widths remembered from the smaller font would fail here, so a change of font has to make the
    // header measure its titles again.
    EXPECT_EQ(inLarger, freshHints());
}

TEST_F(TableTest, ALayoutSavedWithOtherColumnsLeavesTheColumnsItDoesNotName)
{
    // Another table saved its layout under the same name: it knew "Track" and "Other" only.
    defaults().setObject(QVariantList{"Other", "50", "Track", "80"}, "NSTableView Columns Shared");
    defaults().setObject(QVariantList{"Other"}, "NSTableView Hidden Columns Shared");
    // The last argument makes "Artists" start hidden. The saved list of hidden columns does not
    // name it, and that must not be taken to mean that it is shown.
    table->addColumn({"Artists", "Artists", "self", {}, nullptr, 110, 20, true});
    table->addColumn({"Track", "Track", "name", {}, nullptr, 120});
    table->addColumn({"Label", "Label", "label.name", {}, nullptr, 90});
    fill(1);
    // Restoring moves sections only on screen. The model keeps its column numbers, so the values
    // are compared column by column.
    QList<QVariant> before;
    for (int column = 0; column < table->columnCount(); ++column)
        before.append(table->model()->data(table->model()->index(0, column)));
    table->setAutosaveName("Shared");

    QHeaderView *header = table->horizontalHeader();
    // "Other" matches no column here, so "Track" is the only saved one left and takes the first
    // place.
    EXPECT_EQ(header->logicalIndex(0), table->columnWithIdentifier("Track"));
    EXPECT_EQ(header->sectionSize(table->columnWithIdentifier("Track")), 80);
    // Hidden stays hidden and shown stays shown, at their own widths, with their values.
    EXPECT_TRUE(table->isColumnHidden(table->columnWithIdentifier("Artists")));
    EXPECT_FALSE(table->isColumnHidden(table->columnWithIdentifier("Label")));
    // Not named in the saved layout, so the width given to addColumn() stays.
    EXPECT_EQ(header->sectionSize(table->columnWithIdentifier("Label")), 90);
    for (int column = 0; column < table->columnCount(); ++column)
        EXPECT_EQ(table->model()->data(table->model()->index(0, column)), before.at(column)) << column;
    for (const char *key : {"NSTableView Columns Shared", "NSTableView Hidden Columns Shared",
                            "NSTableView Sort Ordering Shared"})
        defaults().removeObjectForKey(QString::fromLatin1(key));
}

TEST_F(TableTest, LinkClicksFireOnlyOnAReleaseOverTheLink)
{
    fill(3);
    auto *cell = new ZVHyperlinkTextCell;
    QList<int> clicked;
    // Records the row the table reports during the action, so a click credited to the wrong row
    // shows as well.
    cell->setAction([&](ZVTableView *view) { clicked.append(view->clickedRow()); });
    table->addColumn({"Name", "Name", "name", {}, cell, 200});
    showAndFocus();
    QWidget *viewport = table->viewport();

    // Press, drag off, release: nothing; the row was selected by the press.
    QTest::mousePress(viewport, Qt::LeftButton, {}, rowPoint(1, 4));
    EXPECT_EQ(table->selectedRows(), QList<int>{1});
    EXPECT_EQ(table->pressedRow(), 1);
    // The column is 200 wide and the name is a single digit, so 150 is still in the cell but well
    // off the link.
    QTest::mouseMove(viewport, rowPoint(1, 150));
    EXPECT_FALSE(table->pressedInside());
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, rowPoint(1, 150));
    EXPECT_TRUE(clicked.isEmpty());
    // A release ends the press even when nothing was clicked, and -1 stands for no row.
    EXPECT_EQ(table->pressedRow(), -1);

    // Dragging back onto the text before the release fires.
    QTest::mousePress(viewport, Qt::LeftButton, {}, rowPoint(2, 4));
    QTest::mouseMove(viewport, rowPoint(2, 150));
    QTest::mouseMove(viewport, rowPoint(2, 5));
    // Moving off the link does not cancel the press; only the place of the release counts.
    EXPECT_TRUE(table->pressedInside());
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, rowPoint(2, 5));
    EXPECT_EQ(clicked, QList<int>{2});

    // Released over the link of another row: nothing.
    QTest::mousePress(viewport, Qt::LeftButton, {}, rowPoint(0, 4));
    // Both points lie on a link, but the press belongs to row 0 and the release to row 1, so the
    // list still holds only the earlier click.
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, rowPoint(1, 4));
    EXPECT_EQ(clicked, QList<int>{2});

    // Hover: the cell under the mouse, cleared when it leaves the text.
    QTest::mouseMove(viewport, rowPoint(0, 5));
    EXPECT_EQ(table->mouseRow(), 0);
    EXPECT_EQ(table->hoveredPart(0, 0), 0);
    EXPECT_EQ(viewport->cursor().shape(), Qt::PointingHandCursor);
    // Still inside the cell, so hovering depends on the text and not on the cell's rectangle.
    QTest::mouseMove(viewport, rowPoint(0, 180));
    EXPECT_EQ(table->mouseRow(), -1);
    EXPECT_EQ(viewport->cursor().shape(), Qt::ArrowCursor);

    // With tracking off the same spot is plain text, and the click adds nothing to the list.
    cell->setTrackText(false);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, rowPoint(0, 4));
    EXPECT_EQ(clicked, QList<int>{2});
}

TEST_F(TableTest, PerformerCellsOpenOneOrPopUpAll)
{
    Browser browser;
    // One artist and two remixers, so the two lines of a single cell cover both ways of answering
    // a click.
    auto single = track(1, "Single", {"Ada"}, {"Bo", "Cy"});
    auto release = track(2, "Duo", {"Di", "Ed"}, {"Fay"});
    controller.setContent({zvObjectVariant(single), zvObjectVariant(release)});
    auto *artistRemixer = new ZVArtistRemixerCell;
    auto *artists = new ZVPerformerCell("Artist");
    table->addColumn({"Artists", "Artists", "self", {}, artistRemixer, 150});
    table->addColumn({"Artist", "Artist", "self", {}, artists, 150});
    showAndFocus();
    QWidget *viewport = table->viewport();
    const QRect first = table->visualRect(table->model()->index(0, 0));
    // Artists are drawn on the upper line, part 0, and remixers on the lower, part 1. The two
    // points lie six pixels from the top and bottom edges of the row.
    const QPoint upper(first.left() + 3, first.top() + 6);
    const QPoint lower(first.left() + 3, first.bottom() - 6);

    // Hovering the artist line underlines only that line.
    QTest::mouseMove(viewport, upper);
    EXPECT_EQ(table->hoveredPart(0, 0), 0);
    QTest::mouseMove(viewport, lower);
    EXPECT_EQ(table->hoveredPart(0, 0), 1);

    // The one artist opens at once; the two remixers pop up all three performers.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, upper);
    EXPECT_EQ(browser.performers, QStringList{"Ada"});
    QTest::mouseClick(viewport, Qt::LeftButton, {}, lower);
    auto *menu = table->findChild<QMenu *>("Performers");
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->title(), "Performers");
    QStringList names;
    for (QAction *action : menu->actions())
        names.append(action->text());
    // The menu lists the artist too, although the click was on the remixers' line.
    EXPECT_EQ(names, QStringList({"Ada", "Bo", "Cy"}));
    // Tracking stops while the menu is open and starts again when it closes.
    QTest::mouseMove(viewport, upper);
    EXPECT_EQ(table->mouseRow(), -1);
    // The third entry is "Cy", which joins the browser's record after "Ada".
    menu->actions().at(2)->trigger();
    menu->close();
    EXPECT_EQ(browser.performers, QStringList({"Ada", "Cy"}));
    // One pixel away from the last position, so that the mouse really moves.
    QTest::mouseMove(viewport, upper + QPoint(1, 0));
    EXPECT_EQ(table->mouseRow(), 0);

    // A one-line "Artist" cell over two artists and a remixer lists all three.
    const QRect second = table->visualRect(table->model()->index(1, 1));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(second.left() + 3, second.center().y()));
    menu = nullptr;
    // Menus closed earlier may still be children of the table under the same name, so the visible
    // one is picked.
    for (QMenu *found : table->findChildren<QMenu *>("Performers"))
        if (found->isVisible())
            menu = found;
    ASSERT_TRUE(menu);
    names.clear();
    for (QAction *action : menu->actions())
        names.append(action->text());
    EXPECT_EQ(names, QStringList({"Di", "Ed", "Fay"}));
    menu->close();

    // Without trackText: no link, no hover, no click.
    artists->setTrackText(false);
    const int before = browser.performers.size();
    const QPoint plain(table->visualRect(table->model()->index(0, 1)).left() + 3,
                       first.center().y());
    // This point lies on the artist's name in the second column, so only the switch can keep it
    // from being a link.
    QTest::mouseMove(viewport, plain);
    EXPECT_EQ(table->hoveredPart(0, 1), -1);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, plain);
    EXPECT_EQ(browser.performers.size(), before);
}

TEST_F(TableTest, TrackNumbersKeepTheContentOrder)
{
    fill(4);
    // The cell numbers a row by its place in the content of the controller it is given, not by the
    // row on screen.
    auto *numbers = new ZVTrackNumberCell(&controller);
    table->addColumn({"#", "#", "self", {}, numbers, 30});
    table->addColumn({"Track", "Track", "self", {}, new ZVTrackNameCell, 100, 20, false,
                      Qt::AlignLeft | Qt::AlignVCenter, "name"});
    auto text = [&](int row) { return numbers->stringValue(table->model()->index(row, 0)); };
    EXPECT_EQ(text(0), "1");
    // Sorted by the header, descending: each row keeps its place in the content.
    table->horizontalHeader()->setSortIndicator(1, Qt::DescendingOrder);
    EXPECT_EQ(controller.valueForKeyPath(controller.arrangedObjectAt(0), "name"), "3");
    // The names run from 0 to 3, so descending order puts "3" on top. It was fourth in the content
    // and keeps the number 4, while "0" at the bottom keeps 1.
    EXPECT_EQ(text(0), "4");
    EXPECT_EQ(text(3), "1");
    // A row the content does not hold shows its track number.
    zv::ArrayController elsewhere;
    elsewhere.setContent({zvObjectVariant(track(9, "other"))});
    ZVTrackNumberCell fallback(&elsewhere);
    // Row 0 now shows the track with identifier 4, which the helper also made its track number.
    EXPECT_EQ(fallback.stringValue(table->model()->index(0, 0)), "4");
    // Stored by column identifier.
    table->setAutosaveName("Numbers");
    // Reverses the order after the name is set, which gives the table a change to save.
    table->horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
    ZV_WAIT_UNTIL(!defaults().arrayForKey("NSTableView Sort Ordering Numbers").isEmpty());
    // Stored as "Track" and not as column 1, so the order still fits if columns are added or
    // moved.
    EXPECT_EQ(defaults().arrayForKey("NSTableView Sort Ordering Numbers").first().toMap(),
              QVariantMap({{"Column", "Track"}, {"Ascending", true}}));
    for (const char *key : {"NSTableView Columns Numbers", "NSTableView Hidden Columns Numbers",
                            "NSTableView Sort Ordering Numbers"})
        defaults().removeObjectForKey(QString::fromLatin1(key));
}

TEST_F(TableTest, InfoAndSimilarGoToTheOwnerOrTheBrowser)
{
    Browser browser;
    fill(4);
    table->addColumn({"Name", "Name", "name"});
    // Selected as 3, 1, while every action below is expected to work in row order.
    controller.setSelectionIndexes({3, 1});

    table->showInfo(nullptr);
    EXPECT_EQ(browser.objects, QStringList({"1", "3"}));
    table->searchForSimilar(nullptr);
    EXPECT_EQ(browser.searches, QStringList({"1", "3"}));

    // An owner that takes information and removal hears once per selected item.
    struct Owner : QObject, ZVTableViewDelegate
    {
        // Returning true tells the table that the owner has shown the item, so the browser is not
        // asked.
        bool tableShowInfo(QObject *sender) override { return senders.append(sender), true; }
        bool tableRemoveSelectedItems(ZVTableView *) override { return ++removals, true; }
        QList<QObject *> senders;
        int removals = 0;
    } owner;
    table->setTableDelegate(&owner);
    EXPECT_TRUE(table->performAction("showInfo:", &owner));
    // Two items are selected, so the owner is called twice, each time with the sender passed to
    // the action.
    EXPECT_EQ(owner.senders, QList<QObject *>({&owner, &owner}));
    // Still the two names from the first call, so nothing went to the browser as well.
    EXPECT_EQ(browser.objects.size(), 2);
    EXPECT_TRUE(table->performAction("removeSelectedItems:", nullptr));
    // Removal is asked for once for the whole selection, whereas information was asked for twice.
    EXPECT_EQ(owner.removals, 1);
    // The responder chain reaches every action by name.
    for (const char *action : {"listen:", "addToPlaylist:", "handleDoubleClick:", "copy:",
                               "copyLink:", "showColumn:", "hideColumn:", "searchForSimilar:"})
        EXPECT_TRUE(table->respondsToAction(QString::fromLatin1(action))) << action;
    // Names the table does not handle are refused, so that the caller can look further.
    EXPECT_FALSE(table->respondsToAction("paste:"));
    // The owner is a local and would be gone before the table is.
    table->setTableDelegate(nullptr);
}
