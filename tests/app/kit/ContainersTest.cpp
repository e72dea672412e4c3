/*
 * Tests the split view, scroller, outline view and tab view by showing them, grabbing what they
 * draw and comparing single pixels with known colours. The colours come from the flat images
 * registered before the tests run, so a probe tells which image was drawn at that point. Other
 * checks go through geometry, hit tests, simulated clicks and posted notifications. Where the look
 * depends on focus or on the active window, the test first brings that state about and only then
 * reads a pixel.
 */
#include "ControlFixtureImages.h"
#include "ControlTestSupport.h"

#include "ZVOutlineView.h"
#include "ZVOutlineViewGroupCell.h"
#include "ZVScrollView.h"
#include "ZVScroller.h"
#include "ZVSplitView.h"
#include "ZVTabView.h"
#include "ZVTheme.h"

#include "foundation/NotificationCenter.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QStyleOptionSlider>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using controlfixtures::colourOf;
using controltests::pixelAt;

namespace {

// The comma expression registers the images while statics are initialised, so they are in place
// before a test draws. The constant itself only carries the call.
const bool kContainersFixturesRegistered = (controlfixtures::registerFlatImages(), true);

QWidget *pane(const QColor &colour)
{
    auto *widget = new QWidget;
    // Without this a child widget leaves its background to the parent and the palette colour would
    // not show.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    return widget;
}

} // namespace

TEST(SplitView, EveryCollapseOrExpandCallPosts)
{
    ZVSplitView split(Qt::Horizontal);
    split.addWidget(pane(Qt::red));
    split.addWidget(pane(Qt::blue));
    split.resize(400, 100);
    split.show();
    split.setSizes({150, 250});
    split.setCollapsibleSubviewIndex(0);

    int posts = 0;
    const zv::ObserverToken token = zv::NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("NSString *ZVSplitViewCollapsibleStateDidChangeNotification"), &split,
        [&](const zv::Notification &) { ++posts; });
    split.collapseSubview();
    EXPECT_TRUE(split.isCollapsibleSubviewCollapsed());
    split.collapseSubview();
    EXPECT_EQ(posts, 2);
    split.expandSubview();
    EXPECT_FALSE(split.isCollapsibleSubviewCollapsed());
    // The width from before the first collapse comes back, so the repeated collapse must not have
    // stored 0 over it.
    EXPECT_EQ(split.sizes().value(0), 150);
    split.expandSubview();
    split.toggleCollapse();
    EXPECT_TRUE(split.isCollapsibleSubviewCollapsed());
    // Two collapses, two expands and one toggle make 2 + 2 + 1 = 5.
    EXPECT_EQ(posts, 5);
    // The lambda refers to the local counter, so it is taken off the shared centre before the
    // counter goes.
    zv::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST(SplitView, DividerByThicknessAndOrientation)
{
    const QColor image = colourOf(QStringLiteral("splitview_bg"));
    struct Case
    {
        const char *name;
        Qt::Orientation orientation;
        qreal thickness;
        bool drawsImage;
        bool edgeLines;
    };
    // 1.0 and 1.01 sit on either side of the limit: the first draws a plain black line, the second
    // already uses the image.
    const Case cases[] = {
        {"1.0 thin", Qt::Horizontal, 1.0, false, false},
        {"1.01 image, side by side", Qt::Horizontal, 1.01, true, false},
        {"thick, side by side", Qt::Horizontal, 9.0, true, false},
        {"thick, stacked", Qt::Vertical, 9.0, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ZVSplitView split(c.orientation);
        split.addWidget(pane(Qt::red));
        split.addWidget(pane(Qt::blue));
        split.setDividerThickness(c.thickness);
        split.resize(200, 200);
        split.show();
        // Handle 0 of a QSplitter is hidden; handle 1 lies between the two panes.
        QSplitterHandle *handle = split.handle(1);
        const QImage drawn = handle->grab().toImage();
        const QPoint middle(drawn.width() / 2, drawn.height() / 2);
        EXPECT_EQ(ZVSplitView::dividerStyleForThickness(c.thickness)
                      == ZVSplitView::DividerStyle::Image,
                  c.drawsImage);
        if (c.drawsImage)
            EXPECT_COLOUR(drawn.pixelColor(middle), image);
        else
            EXPECT_COLOUR(drawn.pixelColor(middle), QColor(Qt::black));
        // A vertical splitter stacks its panes, so its handle lies flat and its long edges are the
        // top and bottom rows.
        if (c.orientation == Qt::Vertical) {
            // Along both long edges.
            EXPECT_EQ(drawn.pixelColor(middle.x(), 0), QColor(Qt::black));
            EXPECT_EQ(drawn.pixelColor(middle.x(), drawn.height() - 1), QColor(Qt::black));
        } else if (c.drawsImage) {
            EXPECT_NE(drawn.pixelColor(middle.x(), 0), QColor(Qt::black));
        }
    }
}

namespace {

// A scroller of a given size over the range 0 to 1000, page 100, at 500.
struct Scroller
{
    Scroller(Qt::Orientation orientation, const QSize &size)
        : scroller(orientation, &window)
    {
        scroller.setRange(0, 1000);
        scroller.setPageStep(100);
        scroller.setValue(500);
        scroller.setGeometry(QRect(QPoint(0, 0), size));
        window.resize(size + QSize(20, 20));
    }
    // Filled by hand, because QScrollBar keeps initStyleOption() protected. The result is a
    // snapshot and does not follow later changes of the value.
    QStyleOptionSlider option()
    {
        QStyleOptionSlider option;
        option.initFrom(&scroller);
        option.rect = scroller.rect();
        option.minimum = scroller.minimum();
        option.maximum = scroller.maximum();
        option.pageStep = scroller.pageStep();
        option.sliderPosition = scroller.sliderPosition();
        option.orientation = scroller.orientation();
        return option;
    }
    QRect knob()
    {
        const QStyleOptionSlider o = option();
        return scroller.style()->subControlRect(QStyle::CC_ScrollBar, &o,
                                                QStyle::SC_ScrollBarSlider, &scroller);
    }
    // Declared before the scroller, so it exists as the parent when the scroller is made and is
    // destroyed after it. By then the scroller has left the window's children and is not deleted a
    // second time.
    QWidget window;
    ZVScroller scroller;
};

} // namespace

TEST(Scroller, ThirteenPointsWideKnobCentredPlusOne)
{
    Scroller s(Qt::Vertical, QSize(13, 200));
    ASSERT_TRUE(controltests::activate(&s.window));
    EXPECT_EQ(s.scroller.sizeHint().width(), 13);
    EXPECT_EQ(ZVScroller::minDimension(Qt::Vertical), 16);
    // Knob 7 wide at floor((13 - 7) / 2) + 1 = 4; a tenth of the length (page / (range +
    // page)) = 18, at 500 of 1000 halfway along the rest.
    EXPECT_EQ(s.knob(), QRect(4, 91, 7, 18));

    const QImage drawn = s.scroller.grab().toImage();
    // The knob covers rows 91 to 108 with caps of 4, so row 100 falls in its fill and row 20 on
    // the bare slot.
    EXPECT_COLOUR(drawn.pixelColor(7, 100),
                  colourOf(QStringLiteral("scroller_knob_vertical_fill_active")));
    EXPECT_COLOUR(drawn.pixelColor(7, 20),
                  colourOf(QStringLiteral("scroller_knob_slot_vertical_active")));
    // The black line along the left edge.
    EXPECT_EQ(drawn.pixelColor(0, 20), QColor(Qt::black));
}

TEST(Scroller, TooShortForAKnobShowsSlotAndTrackOnly)
{
    // Taller than wide (vertical), shorter than the 16-point fill image.
    Scroller s(Qt::Vertical, QSize(13, 15));
    ASSERT_TRUE(controltests::activate(&s.window));
    EXPECT_TRUE(s.knob().isNull());
    const QImage drawn = s.scroller.grab().toImage();
    // Goes down the whole middle column, so a single cap or a piece of the fill drawn without the
    // rest is found too.
    for (const QString &part :
         {QStringLiteral("top"), QStringLiteral("vertical_fill"), QStringLiteral("bottom")})
        for (int y = 0; y < 15; ++y)
            EXPECT_FALSE(
                controltests::near(drawn.pixelColor(7, y),
                                   colourOf(QStringLiteral("scroller_knob_%1_active").arg(part))));
    EXPECT_COLOUR(drawn.pixelColor(7, 6),
                  colourOf(QStringLiteral("scroller_knob_slot_vertical_active")));
    EXPECT_EQ(drawn.pixelColor(0, 6), QColor(Qt::black));
    // In a bar with a knob, a click this far above it would page back by 100; here the value has
    // to stay at 500.
    const int before = s.scroller.value();
    QTest::mouseClick(&s.scroller, Qt::LeftButton, {}, QPoint(7, 2));
    EXPECT_EQ(s.scroller.value(), before);
}

TEST(Scroller, ClicksBeforeAndAfterTheKnobPage)
{
    Scroller s(Qt::Vertical, QSize(13, 200));
    s.window.show();
    // Taken while the value is 500 and the knob covers rows 91 to 108, so the hit tests have to
    // come before the clicks that move it.
    const QStyleOptionSlider o = s.option();
    auto hit = [&](QPoint point) {
        return s.scroller.style()->hitTestComplexControl(QStyle::CC_ScrollBar, &o, point,
                                                         &s.scroller);
    };
    EXPECT_EQ(hit(QPoint(7, 10)), QStyle::SC_ScrollBarSubPage);
    // Across the knob's length but beside it: still the page before.
    EXPECT_EQ(hit(QPoint(1, 10)), QStyle::SC_ScrollBarSubPage);
    EXPECT_EQ(hit(QPoint(7, 100)), QStyle::SC_ScrollBarSlider);
    EXPECT_EQ(hit(QPoint(7, 190)), QStyle::SC_ScrollBarAddPage);

    // One page back gives 500 - 100 = 400. Two pages forward then pass through 500 to 600, with
    // row 190 below the knob each time.
    QTest::mouseClick(&s.scroller, Qt::LeftButton, {}, QPoint(7, 10));
    EXPECT_EQ(s.scroller.value(), 400);
    QTest::mouseClick(&s.scroller, Qt::LeftButton, {}, QPoint(7, 190));
    QTest::mouseClick(&s.scroller, Qt::LeftButton, {}, QPoint(7, 190));
    EXPECT_EQ(s.scroller.value(), 600);
}

TEST(Scroller, DeactivationSwapsTheKnobImages)
{
    Scroller s(Qt::Vertical, QSize(13, 200));
    QWidget other;
    other.resize(40, 40);
    ASSERT_TRUE(controltests::activate(&s.window));
    EXPECT_TRUE(s.scroller.isActive());
    EXPECT_COLOUR(pixelAt(&s.scroller, QPoint(7, 100)),
                  colourOf(QStringLiteral("scroller_knob_vertical_fill_active")));
    ASSERT_TRUE(controltests::activate(&other));
    EXPECT_FALSE(s.scroller.isActive());
    EXPECT_COLOUR(pixelAt(&s.scroller, QPoint(7, 100)),
                  colourOf(QStringLiteral("scroller_knob_vertical_fill_disabled")));
}

TEST(Scroller, WiderThanTallDrawsHorizontally)
{
    // Made as a vertical scroller, laid out wide.
    Scroller s(Qt::Vertical, QSize(200, 13));
    ASSERT_TRUE(controltests::activate(&s.window));
    // The upright knob's rect of 4, 91, 7, 18 with the axes swapped.
    EXPECT_EQ(s.knob(), QRect(91, 4, 18, 7));
    const QImage drawn = s.scroller.grab().toImage();
    EXPECT_COLOUR(drawn.pixelColor(100, 7),
                  colourOf(QStringLiteral("scroller_knob_horizontal_fill_active")));
    EXPECT_COLOUR(drawn.pixelColor(20, 7),
                  colourOf(QStringLiteral("scroller_knob_slot_horizontal_active")));
    EXPECT_EQ(drawn.pixelColor(20, 0), QColor(Qt::black));
}

TEST(Scroller, ScrollViewsAndOutlinesGetScrollers)
{
    ZVScrollView scrollView;
    // qobject_cast gives null for another type, so Qt's own scroll bars would fail here.
    EXPECT_TRUE(qobject_cast<ZVScroller *>(scrollView.verticalScrollBar()));
    EXPECT_TRUE(qobject_cast<ZVScroller *>(scrollView.horizontalScrollBar()));
    ZVOutlineView outline;
    EXPECT_TRUE(qobject_cast<ZVScroller *>(outline.verticalScrollBar()));
    EXPECT_TRUE(qobject_cast<ZVScroller *>(outline.horizontalScrollBar()));
}

TEST(Scroller, WebStyleSheetCarriesTheImages)
{
    const QString css = ZVScroller::webStyleSheet();
    EXPECT_TRUE(css.contains(QLatin1String("::-webkit-scrollbar { width: 13px; height: 13px;")));
    EXPECT_TRUE(css.contains(QLatin1String("::-webkit-scrollbar-button { display: none; }")));
    EXPECT_TRUE(css.contains(QLatin1String("::-webkit-scrollbar-thumb:vertical:window-inactive")));
    // Every inlined image is a PNG that decodes.
    static const QRegularExpression dataUrl(
        QStringLiteral("data:image/png;base64,([A-Za-z0-9+/=]+)"));
    // Counted so that a style sheet without a match, where the loop checks nothing, still fails.
    int images = 0;
    for (const QRegularExpressionMatch &match : dataUrl.globalMatch(css)) {
        QImage image;
        EXPECT_TRUE(
            image.loadFromData(QByteArray::fromBase64(match.captured(1).toLatin1()), "PNG"));
        ++images;
    }
    // Two slots and four knobs (two orientations, two states).
    EXPECT_EQ(images, 6);
    // The vertical knob's caps are 4 points: its slices are their pixels.
    EXPECT_TRUE(css.contains(QLatin1String("8 0 8 0 fill stretch")));
}

namespace {

// Group rows "ARTISTS" and "LABELS" (their objects are strings), each with two items.
QStandardItemModel *outlineModel(QObject *parent)
{
    auto *model = new QStandardItemModel(parent);
    for (const char *group : {"ARTISTS", "LABELS"}) {
        auto *item = new QStandardItem(QString::fromLatin1(group));
        // A string here is what gets the row its group image; the children below carry ints and
        // are drawn as ordinary rows.
        item->setData(QString::fromLatin1(group), ZVOutlineView::RepresentedObjectRole);
        for (int i = 0; i < 2; ++i) {
            auto *child = new QStandardItem(QStringLiteral("Item %1").arg(i));
            child->setData(QVariant::fromValue(i), ZVOutlineView::RepresentedObjectRole);
            item->appendRow(child);
        }
        model->appendRow(item);
    }
    return model;
}

} // namespace

TEST(OutlineView, OnlyStringRowsGetTheGroupImage)
{
    ZVOutlineView outline;
    outline.setModel(outlineModel(&outline));
    outline.setUsesAlternatingRowBackgroundColours(true);
    // The probes below step through visible rows, so the children have to be showing.
    outline.expandAll();
    outline.resize(300, 200);
    outline.show();
    const QImage drawn = outline.viewport()->grab().toImage();
    const QColor group = colourOf(QStringLiteral("outlineview_group_bg"));
    const QList<QColor> stripes = ZVTheme::theme().tableRowBackgroundColours();
    // Rows: ARTISTS, Item 0, Item 1, LABELS, ... ; probed near the right end.
    const int x = drawn.width() - 5;
    // Starts at the row under the top edge and steps down with indexBelow(), which goes on from
    // the last child of one group to the next group.
    auto rowCentre = [&](int row) {
        const QModelIndex index = outline.indexAt(QPoint(5, 0));
        QModelIndex at = index;
        for (int i = 0; i < row; ++i)
            at = outline.indexBelow(at);
        return outline.visualRect(at).center().y();
    };
    EXPECT_COLOUR(drawn.pixelColor(x, rowCentre(0)), group);
    // Group rows count in the striping: row 1 takes stripe 1 % 2 = 1 and row 2 takes stripe 0.
    EXPECT_COLOUR(drawn.pixelColor(x, rowCentre(1)), stripes[1]);
    EXPECT_COLOUR(drawn.pixelColor(x, rowCentre(2)), stripes[0]);
    EXPECT_COLOUR(drawn.pixelColor(x, rowCentre(3)), group);
    // Stripes go on below the last row.
    EXPECT_TRUE(controltests::near(drawn.pixelColor(x, drawn.height() - 3), stripes[0])
                || controltests::near(drawn.pixelColor(x, drawn.height() - 3), stripes[1]));
}

TEST(OutlineView, EmptyOutlineStripesRowsOfTextHeight)
{
    ZVOutlineView outline;
    QStandardItemModel empty;
    outline.setModel(&empty);
    outline.setUsesAlternatingRowBackgroundColours(true);
    outline.resize(200, 100);
    outline.show();
    const QImage drawn = outline.viewport()->grab().toImage();
    const QList<QColor> stripes = ZVTheme::theme().tableRowBackgroundColours();
    // For a font 16 high a row is 20 high, so the probes at 18 and 21 fall on either side of the
    // first boundary.
    const int height = outline.fontMetrics().height() + 4;
    EXPECT_COLOUR(drawn.pixelColor(10, 1), stripes[0]);
    EXPECT_COLOUR(drawn.pixelColor(10, height - 2), stripes[0]);
    EXPECT_COLOUR(drawn.pixelColor(10, height + 1), stripes[1]);
}

TEST(OutlineView, SelectionTurnsGreyWhenTheFocusMoves)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *outline = new ZVOutlineView;
    outline->setModel(outlineModel(outline));
    outline->expandAll();
    auto *field = new QLineEdit;
    layout->addWidget(outline);
    layout->addWidget(field);
    window.resize(300, 300);
    ASSERT_TRUE(controltests::activate(&window));

    const QModelIndex item = outline->model()->index(0, 0, outline->model()->index(0, 0));
    outline->setCurrentIndex(item);
    outline->setFocus();
    // Focus changes may need the event loop to run, so the test waits up to 2 seconds before it
    // reads the colour.
    ASSERT_TRUE(QTest::qWaitFor([&] { return outline->hasFocus(); }, 2000));
    const QPoint probe(outline->viewport()->width() - 5, outline->visualRect(item).center().y());
    const ZVTheme &theme = ZVTheme::theme();
    EXPECT_COLOUR(pixelAt(outline->viewport(), probe), theme.tableSelectionActiveColour());
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));
    EXPECT_COLOUR(pixelAt(outline->viewport(), probe), theme.tableSelectionInactiveColour());
}

TEST(OutlineViewGroupCell, TextTwoInOneUpVerticallyCentred)
{
    // Centred, the text would start at 20 + (20 - 14) / 2 = 23; one up gives 22, and 10 + 2 gives
    // the 12.
    EXPECT_EQ(ZVOutlineViewGroupCell::textRect(QRectF(10, 20, 200, 20), QSizeF(50, 14)),
              QRectF(12, 22, 50, 14));
    // Truncated to the frame.
    EXPECT_EQ(ZVOutlineViewGroupCell::textRect(QRectF(0, 0, 40, 20), QSizeF(50, 14)).width(), 38);
    EXPECT_TRUE(ZVOutlineViewGroupCell::font().bold());
}

TEST(TabView, IconWhileEmptyGoneWithTheFirstPage)
{
    ZVTabView tabs;
    tabs.resize(300, 200);
    tabs.show();
    const QColor icon = colourOf(QStringLiteral("tabview_default_icon"));
    // The icon is 96 points square, so centred in 300 by 200 it covers x 102 to 198 and y 52 to
    // 148: the middle hits it and (20, 20) does not.
    EXPECT_COLOUR(pixelAt(&tabs, QPoint(150, 100)), icon);
    EXPECT_FALSE(controltests::near(pixelAt(&tabs, QPoint(20, 20)), icon));

    QWidget *page = pane(Qt::darkGreen);
    tabs.addWidget(page);
    EXPECT_COLOUR(pixelAt(&tabs, QPoint(150, 100)), QColor(Qt::darkGreen));
    tabs.removeWidget(page);
    delete page;
    EXPECT_COLOUR(pixelAt(&tabs, QPoint(150, 100)), icon);
}
