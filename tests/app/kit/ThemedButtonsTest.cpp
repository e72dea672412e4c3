/*
 * Drives the themed controls with synthetic mouse, key, enter and leave events and checks what
 * they draw, mostly by sampling pixels of a grabbed widget. Fixture images registered before the
 * tests give every image name a known colour, so a single pixel tells which image and state was
 * used. Tests that depend on window activation use a pair of windows and stop if the platform
 * refuses to switch. The last test checks that the themed controls leave an ordinary push button
 * alone.
 */
#include "ControlFixtureImages.h"
#include "ControlTestSupport.h"

#include "ZVBuyButton.h"
#include "ZVBuyButtonDelegate.h"
#include "ZVGlossTextField.h"
#include "ZVHyperlinkButton.h"
#include "ZVImageView.h"
#include "ZVNoImagePopUpButton.h"
#include "ZVReflectionTextField.h"
#include "ZVRolloverButton.h"
#include "ZVRoundButton.h"
#include "ZVScroller.h"
#include "ZVStandardButton.h"
#include "ZVTableView.h"
#include "ZVTexturedButton.h"
#include "ZVTransportButton.h"

#include "ui/ArrayController.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using controlfixtures::colourOf;
using controltests::pixelAt;

namespace {

// Initialised before main runs the tests, so the images are there for the first one. The comma
// operator drops the function's result and yields true, which gives the constant something to
// hold.
const bool kFixturesRegistered = (controlfixtures::registerFlatImages(), true);

// A window holding the controls under test, and a second window to take activation away.
struct Windows
{
    // The second window goes to x 400, clear of the 300-wide first one.
    Windows()
    {
        window.resize(300, 200);
        other.resize(50, 50);
        other.move(400, 0);
    }
    bool makeActive() { return controltests::activate(&window); }
    // A window is made inactive by activating another one. False means the platform did not
    // switch, and callers assert on it, since later checks would otherwise run in the wrong state.
    bool makeInactive()
    {
        if (!controltests::activate(&other))
            return false;
        return !window.isActiveWindow();
    }
    // Controls created with this widget as parent are deleted with it, so the tests do not delete
    // them.
    QWidget window;
    QWidget other;
};

// Sends the event straight to the widget, so its handler has run on return. The real pointer does
// not move, which matters for controls that also ask where the pointer is.
void sendEnter(QWidget *widget)
{
    QEnterEvent event(QPointF(2, 2), widget->mapTo(widget->window(), QPointF(2, 2)),
                      widget->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(widget, &event);
}

void sendLeave(QWidget *widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

// The three slices' colours seen at the ends and the middle of a bezel band.
struct Slices
{
    QColor left, centre, right;
};

// Renders the widget and reads three pixels of row y, the outer two being two pixels in from each
// edge. For a width of 80 these are x 2, 40 and 77. The row must miss the title, or the text
// colour could be read instead.
Slices slicesOf(QWidget *widget, int y)
{
    const QImage image = widget->grab().toImage();
    return {image.pixelColor(2, y), image.pixelColor(widget->width() / 2, y),
            image.pixelColor(widget->width() - 3, y)};
}

// The state is the suffix of the image names, so "pressed" looks up standardbutton_left_pressed
// and its centre and right partners.
void expectSlices(const Slices &seen, const QString &state)
{
    EXPECT_COLOUR(seen.left, colourOf(QStringLiteral("standardbutton_left_") + state));
    EXPECT_COLOUR(seen.centre, colourOf(QStringLiteral("standardbutton_center_") + state));
    EXPECT_COLOUR(seen.right, colourOf(QStringLiteral("standardbutton_right_") + state));
}

} // namespace

TEST(StandardButton, SlicesFollowTheState)
{
    struct Case
    {
        bool enabled;
        bool down;
        const char *state;
    };
    // Disabled wins over down: the last two cases expect the same slices.
    const Case cases[] = {
        {true, false, "active"},
        {true, true, "pressed"},
        {false, false, "disabled"},
        {false, true, "disabled"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.state);
        ZVStandardButton button;
        button.resize(80, 18);
        button.setEnabled(c.enabled);
        // Set after setEnabled, so that a change of the enabled state cannot undo it before the
        // drawing.
        button.setDown(c.down);
        // Sampled above the title.
        expectSlices(slicesOf(&button, 2), QString::fromLatin1(c.state));
    }
}

TEST(StandardButton, AlternateTitleOnlyWhenOnWithTheGreyBit)
{
    struct Case
    {
        bool on;
        int mask;
        const char *title;
    };
    // The mask is tested bit by bit, not as a whole: 4 | 8 still shows "Hide" because it contains
    // 4, while 8 alone does not. The button must also be on.
    const Case cases[] = {
        {true, 4, "Hide"},
        {true, 4 | 8, "Hide"},
        {true, 8, "Show"},
        {false, 4, "Show"},
    };
    for (const Case &c : cases) {
        ZVStandardButton button(QStringLiteral("Show"));
        button.setAlternateTitle(QStringLiteral("Hide"));
        button.setCheckable(true);
        button.setChecked(c.on);
        button.setShowsStateBy(c.mask);
        EXPECT_EQ(button.currentTitle(), QLatin1String(c.title)) << c.on << " " << c.mask;
    }
    // An 18-point band in a height of 25 leaves 7 points over; the top offset is the whole number
    // 3, not 3.5.
    EXPECT_EQ(ZVStandardButton::drawingRectForBounds(QRectF(0, 0, 50, 25)), QRectF(0, 3, 50, 18));
}

TEST(TransportButton, BezelByControlSizeWindowAndPress)
{
    Windows w;
    auto *button = new ZVTransportButton(&w.window);
    button->resize(40, 40);
    ASSERT_TRUE(w.makeActive());
    struct Case
    {
        ZVControlSize size;
        bool active;
        bool down;
        const char *image;
    };
    // Nine combinations on one button, so each case also checks that nothing is left over from the
    // one before. Mini shares the image of the small size.
    const Case cases[] = {
        {ZVControlSize::Regular, true, false, "transport_regular"},
        {ZVControlSize::Regular, true, true, "transport_regular_pressed"},
        // No inactive image at the regular size.
        {ZVControlSize::Regular, false, false, "transport_regular"},
        {ZVControlSize::Regular, false, true, "transport_regular_pressed"},
        {ZVControlSize::Small, true, false, "transport_small"},
        {ZVControlSize::Small, true, true, "transport_small_pressed"},
        // Small and inactive, even while pressed.
        {ZVControlSize::Small, false, false, "transport_small_inactive"},
        {ZVControlSize::Small, false, true, "transport_small_inactive"},
        {ZVControlSize::Mini, false, true, "transport_small_inactive"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.image);
        // Activation comes first, and the case stops if it fails, because the bezel depends on the
        // window's state.
        ASSERT_TRUE(c.active ? w.makeActive() : w.makeInactive());
        button->setControlSize(c.size);
        button->setDown(c.down);
        // The middle of the 40 by 40 button.
        EXPECT_COLOUR(pixelAt(button, QPoint(20, 20)), colourOf(QString::fromLatin1(c.image)));
    }
}

TEST(BuyButton, PressedSlicesOnlyWhilePressedByTheMouse)
{
    ZVBuyButton button;
    // The segment has to exist before its label and width can be set by index 0.
    button.setSegmentCount(1);
    button.setLabel(QStringLiteral("$1.49"), 0);
    button.setWidth(70, 0);
    button.resize(70, 22);
    QSignalSpy actions(&button, &zv::SegmentedControl::triggered);
    // y 4: inside the 18-point band (2 to 20), above the label.
    expectSlices(slicesOf(&button, 4), QStringLiteral("active"));

    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(35, 11));
    // The pressed look is there while the mouse button is held, before any action has been sent.
    expectSlices(slicesOf(&button, 4), QStringLiteral("pressed"));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(35, 11));
    expectSlices(slicesOf(&button, 4), QStringLiteral("active"));
    // Press and release together give one action, not one each.
    EXPECT_EQ(actions.count(), 1);
    // Momentary: nothing stays selected-looking, the action went anyway.
    EXPECT_EQ(button.trackingMode(), zv::SegmentedControl::Momentary);

    QTest::keyPress(&button, Qt::Key_Space);
    // The space bar does highlight the segment, yet the slices stay in the active state. The
    // pressed look therefore cannot be taken from the highlight alone.
    EXPECT_EQ(button.highlightedSegment(), 0);
    expectSlices(slicesOf(&button, 4), QStringLiteral("active"));
    QTest::keyRelease(&button, Qt::Key_Space);
    // The spy counts on from the mouse click, so 2 means one action from the key.
    EXPECT_EQ(actions.count(), 2);

    button.setEnabled(false);
    expectSlices(slicesOf(&button, 4), QStringLiteral("disabled"));
}

TEST(BuyButton, InTablesFivePointsInAndLabelsOnePointLower)
{
    // The first row with white (label) pixels, and the columns the slices start and end.
    struct Drawn
    {
        // -1 stands for not found, in all three fields.
        int labelTop = -1;
        int left = -1;
        int right = -1;
    };
    // Paints into an image without any widget, with the same frame both times, so the only
    // difference between the results is inTable.
    auto draw = [](bool inTable) {
        QImage image(80, 24, QImage::Format_ARGB32_Premultiplied);
        // The clear background is what lets the scan below find the slices by their alpha.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        ZVBuyButton::Look look;
        look.inTable = inTable;
        const QRectF frame(0, 0, 80, 24);
        ZVBuyButton::paint(painter, frame,
                           {{QStringLiteral("Buy"), ZVBuyButton::buttonFrame(frame, inTable)}},
                           look);
        painter.end();
        Drawn drawn;
        // Rows are searched from the top. The break leaves only the inner loop; the outer one ends
        // through its labelTop condition. The tolerance of 60 lets softened glyph edges count as
        // white.
        for (int y = 0; y < image.height() && drawn.labelTop < 0; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (controltests::near(image.pixelColor(x, y), Qt::white, 60)) {
                    drawn.labelTop = y;
                    break;
                }
        // Row 6 crosses the bezel. The first opaque column is kept as left, while right is
        // overwritten until the last one.
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, 6).alpha() > 0) {
                drawn.left = drawn.left < 0 ? x : drawn.left;
                drawn.right = x;
            }
        return drawn;
    };
    const Drawn alone = draw(false);
    const Drawn cell = draw(true);
    // Needed because a missing label would give -1, and a second label starting at row 0 would
    // then satisfy the "one lower" check.
    ASSERT_GE(alone.labelTop, 0);
    EXPECT_EQ(cell.labelTop, alone.labelTop + 1);
    EXPECT_EQ(alone.left, 0);
    EXPECT_EQ(alone.right, 79);
    // Five points in from both sides of the columns 0 to 79 leaves 5 to 74.
    EXPECT_EQ(cell.left, 5);
    EXPECT_EQ(cell.right, 74);
}

TEST(BuyButtonDelegate, PressTrackedToTheReleaseOverTheSameCell)
{
    QStandardItemModel model(3, 2);
    for (int row = 0; row < 3; ++row)
        model.setItem(row, 1, new QStandardItem(QStringLiteral("$1.49")));
    // Row 2 is the disabled cell used at the end of the test.
    model.item(2, 1)->setEnabled(false);
    QTableView table;
    table.setModel(&model);
    auto *delegate = new ZVBuyButtonDelegate(&table);
    table.setItemDelegateForColumn(1, delegate);
    QList<QModelIndex> bought;
    delegate->setAction([&](QAbstractItemView *view, const QModelIndex &index) {
        EXPECT_EQ(view, &table);
        bought.append(index);
    });
    table.resize(300, 200);
    table.show();

    // visualRect gives viewport coordinates, so the mouse events must go to the viewport and not
    // to the table.
    auto centre = [&](int row) { return table.visualRect(model.index(row, 1)).center(); };
    QWidget *viewport = table.viewport();

    // Press and release on the same cell buys it.
    QTest::mousePress(viewport, Qt::LeftButton, {}, centre(0));
    // The press is only remembered here; the action waits for the release.
    EXPECT_EQ(delegate->pressedIndex(), model.index(0, 1));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, centre(0));
    ASSERT_EQ(bought.size(), 1);
    EXPECT_EQ(bought[0], model.index(0, 1));
    // The release forgets the cell, so a later release cannot buy it again.
    EXPECT_FALSE(delegate->pressedIndex().isValid());

    // Dragged off and released elsewhere: nothing; dragged back: bought.
    QTest::mousePress(viewport, Qt::LeftButton, {}, centre(1));
    QTest::mouseMove(viewport, centre(0));
    // Leaving the cell ends the pressed look but not the tracking, which is why moving back in
    // makes the press count again below.
    EXPECT_FALSE(delegate->isPressedInside());
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, centre(0));
    EXPECT_EQ(bought.size(), 1);
    QTest::mousePress(viewport, Qt::LeftButton, {}, centre(1));
    QTest::mouseMove(viewport, centre(0));
    QTest::mouseMove(viewport, centre(1));
    EXPECT_TRUE(delegate->isPressedInside());
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, centre(1));
    EXPECT_EQ(bought.size(), 2);

    // In the 5-point margin, or on a disabled cell, a press is the table's.
    const QRect cell = table.visualRect(model.index(0, 1));
    // Two pixels from the cell's left edge is inside the 5-point margin, so it is in the cell but
    // not on the button.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(cell.left() + 2, cell.center().y()));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, centre(2));
    // Still the two purchases from above; neither click added one.
    EXPECT_EQ(bought.size(), 2);
}

TEST(BuyButtonDelegate, BuysFromTheItemTableWithItsScrollers)
{
    zv::ArrayController controller;
    QVariantList prices;
    // Row i holds "$1." followed by i, so the text alone tells which row was hit.
    for (int i = 0; i < 40; ++i)
        prices.append(QStringLiteral("$1.%1").arg(i));
    controller.setContent(prices);
    ZVTableView table;
    auto *cell = new ZVBuyButtonDelegate;
    QList<int> bought;
    cell->setAction([&](QAbstractItemView *view, const QModelIndex &index) {
        EXPECT_EQ(view, &table);
        bought.append(index.row());
    });
    ZVTableColumn buy;
    buy.identifier = buy.title = QStringLiteral("Buy");
    buy.cell = cell;
    buy.width = 80;
    table.addColumn(buy);
    table.setController(&controller);
    table.resize(200, 200);
    table.show();
    // The cast gives null for an ordinary scroll bar, so this shows that the table uses its own
    // scrollers.
    EXPECT_TRUE(qobject_cast<ZVScroller *>(table.verticalScrollBar()));
    EXPECT_TRUE(qobject_cast<ZVScroller *>(table.horizontalScrollBar()));

    const QPoint centre = table.visualRect(table.model()->index(2, 0)).center();
    // Makes sure that view row 2 really is the third price before clicking it.
    EXPECT_EQ(table.model()->index(2, 0).data().toString(), QLatin1String("$1.2"));
    QTest::mousePress(table.viewport(), Qt::LeftButton, {}, centre);
    EXPECT_TRUE(cell->isPressedInside());
    QTest::mouseRelease(table.viewport(), Qt::LeftButton, {}, centre);
    // Comparing the whole list checks the row and also that the action came only once.
    EXPECT_EQ(bought, QList<int>{2});
}

TEST(RolloverButton, RolloverOnlyInTheActiveWindow)
{
    // The copies share their pixels until each is filled; QImage then detaches, so the three end
    // up in different colours with equal size and format.
    QImage normal(16, 16, QImage::Format_RGB32), rollover = normal, pressed = normal;
    normal.fill(Qt::red);
    rollover.fill(Qt::green);
    pressed.fill(Qt::blue);
    Windows w;
    auto *button = new ZVRolloverButton(&w.window);
    button->setNormalImage(normal);
    button->setRolloverImage(rollover);
    button->setPressedImage(pressed);
    button->resize(16, 16);
    EXPECT_EQ(button->currentImage(), normal);

    ASSERT_TRUE(w.makeActive());
    // The window has to be active before the enter event, since the button ignores it otherwise,
    // as the end of this test shows.
    sendEnter(button);
    EXPECT_EQ(button->currentImage(), rollover);
    EXPECT_COLOUR(pixelAt(button, QPoint(8, 8)), QColor(Qt::green));
    button->setDown(true);
    // Pressed takes precedence over rollover while the pointer is inside.
    EXPECT_EQ(button->currentImage(), pressed);
    button->setDown(false);
    sendLeave(button);
    EXPECT_EQ(button->currentImage(), normal);

    // Back to normal when the window goes inactive; no rollover while it is.
    sendEnter(button);
    // Entered just before, so the rollover is showing and the deactivation has something to clear;
    // no leave event is sent.
    ASSERT_TRUE(w.makeInactive());
    EXPECT_EQ(button->currentImage(), normal);
    sendEnter(button);
    EXPECT_EQ(button->currentImage(), normal);
}

TEST(HyperlinkButton, UnderlineFollowsHoverAndTrackingUpdates)
{
    Windows w;
    auto *link = new ZVHyperlinkButton(QStringLiteral("Label Name"), &w.window);
    link->setGeometry(10, 10, 120, 20);
    link->setTextColour(Qt::yellow);
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    ASSERT_TRUE(w.makeActive());
    // Moves the real pointer to (250, 150), well outside the link at x 10 to 130, so the tracking
    // update cannot highlight it by chance.
    QCursor::setPos(w.window.mapToGlobal(QPoint(250, 150)));
    link->updateTrackingAreas();
    EXPECT_FALSE(link->titleFont().underline());

    sendEnter(link);
    EXPECT_TRUE(link->titleFont().underline());
    sendLeave(link);
    EXPECT_FALSE(link->titleFont().underline());

    // Disabled: hovering does nothing, but a tracking update with the pointer inside
    // highlights it.
    link->setEnabled(false);
    sendEnter(link);
    // The enter event is refused, but the tracking update below goes by the pointer's position and
    // does not look at the enabled state.
    EXPECT_FALSE(link->isHighlighted());
    QCursor::setPos(link->mapToGlobal(QPoint(5, 5)));
    // Some platforms ignore setPos. The remaining checks mean nothing without a moved pointer, so
    // the test is skipped rather than failed.
    if (!link->rect().contains(link->mapFromGlobal(QCursor::pos())))
        GTEST_SKIP() << "the platform does not move the pointer";
    link->updateTrackingAreas();
    EXPECT_TRUE(link->isHighlighted());
    // Leaving the active window clears it.
    ASSERT_TRUE(w.makeInactive());
    // The pointer has not left the link; losing the active window is enough.
    EXPECT_FALSE(link->isHighlighted());
}

TEST(NoImagePopUpButton, TitleTakesTheImagesPlace)
{
    QImage icon(16, 16, QImage::Format_RGB32);
    icon.fill(Qt::red);
    ZVNoImagePopUpButton popup;
    popup.addItem(QIcon(QPixmap::fromImage(icon)), QStringLiteral("25 per page"));
    QStyleOptionComboBox option;
    popup.initStyleOption(&option);
    // Only the icon is taken out of the style option; the text of the current item stays.
    EXPECT_TRUE(option.currentIcon.isNull());
    EXPECT_EQ(option.currentText, QLatin1String("25 per page"));

    // Drawn: no red pixel anywhere, and the title starts where a plain pop-up puts its icon.
    popup.resize(160, 24);
    const QImage drawn = popup.grab().toImage();
    QComboBox plain;
    plain.addItem(QIcon(QPixmap::fromImage(icon)), QStringLiteral("25 per page"));
    plain.resize(160, 24);
    const QImage reference = plain.grab().toImage();
    // Goes through the columns from left to right and returns the first x with a matching pixel in
    // any row, or -1 when there is none.
    auto firstColumn = [](const QImage &image, auto matches) {
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (matches(image.pixelColor(x, y)))
                    return x;
        return -1;
    };
    auto isRed = [](const QColor &c) { return controltests::near(c, Qt::red, 30); };
    // Title pixels are recognised by being dark, below 90 on the lightness scale of 0 to 255.
    auto isText = [](const QColor &c) { return c.lightness() < 90; };
    EXPECT_EQ(firstColumn(drawn, isRed), -1);
    // An ordinary combo box of the same size shows where the current style puts the icon, so no
    // position is written into the test.
    const int iconStart = firstColumn(reference, isRed);
    ASSERT_GE(iconStart, 0);
    // The glyph's first dark pixel need not sit exactly on the icon's edge. With the icon at 8, a
    // title starting anywhere from 6 to 10 passes.
    EXPECT_LE(std::abs(firstColumn(drawn, isText) - iconStart), 2);
}

TEST(ThemedControls, PlainPushButtonStaysPlain)
{
    QPushButton plain(QStringLiteral("Plain"));
    plain.resize(80, 24);
    // Taken before this test creates any themed control, as the picture to compare with.
    const QImage before = plain.grab().toImage();

    QWidget themed;
    // The layout makes the added controls children of themed, which deletes them at the end of the
    // test.
    auto *layout = new QVBoxLayout(&themed);
    layout->addWidget(new ZVStandardButton(QStringLiteral("Standard")));
    layout->addWidget(new ZVRoundButton);
    layout->addWidget(new ZVTexturedButton);
    layout->addWidget(new ZVTransportButton);
    layout->addWidget(new ZVHyperlinkButton(QStringLiteral("Link")));
    layout->addWidget(new ZVGlossTextField(QStringLiteral("12")));
    layout->addWidget(new ZVReflectionTextField(QStringLiteral("Reflection")));
    layout->addWidget(new ZVImageView);
    layout->addWidget(new ZVNoImagePopUpButton);
    // Makes the controls paint, so that side effects of their drawing, and not only of their
    // creation, would show in the plain button.
    themed.grab();

    // Compares pointers: the plain button must still use the application's style object, and that
    // object must not have been swapped for it alone.
    EXPECT_EQ(plain.style(), QApplication::style());
    EXPECT_EQ(plain.grab().toImage(), before);
}
