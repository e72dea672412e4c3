// Pull-down menus of buy buttons and segments used by real input under an X server: a press
// held for the pop-up delay opens the menu (and clicks nothing), a right click opens it at
// once, a short click is an ordinary click; the arrow shows which parts have a menu. The
// menus are saved under screenshots/ for a person to look at.
#include "ZVBuyButton.h"
#include "ZVBuyButtonDelegate.h"
#include "ZVTableView.h"

#include "support/Screenshots.h"
#include "support/WidgetInput.h"
#include "ui/ArrayController.h"
#include "ui/HeldMenu.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Takes the area, in screen coordinates, from the screen itself instead of from a widget: an open
// menu is a window of its own and would be absent from a grab of the test window.
QImage screenArea(const QRect &area)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage();
}

class HeldMenuInputTest : public testing::Test
{
protected:
    void SetUp() override
    {
        menu.addAction(QStringLiteral("Add to crate \"Friday Set\""));
        menu.addAction(QStringLiteral("Add to crate \"Warm Up\""));
        // Counts every opening, so a test can also prove that a menu did not open.
        QObject::connect(&menu, &QMenu::aboutToShow, [this] { ++opened; });
        window.move(40, 40);
        window.resize(360, 220);
    }
    // Closes a menu that a failed check left open, before the fixture's window goes away.
    void TearDown() override { menu.hide(); }

    void show()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(zv::test::waitUntil([&] { return window.isActiveWindow(); }));
    }
    // Holds long enough for the pop-up, or lets go at once.
    static std::chrono::milliseconds holdFor(const QWidget *widget)
    {
        // Adds 300 ms to the widget's own pop-up delay, so that a slow event loop does not turn
        // the hold into a click.
        return std::chrono::milliseconds(zv::HeldMenu::delay(widget) + 300);
    }
    // Both parts are needed: the open menu must be this one, and it must be on screen.
    bool menuOpen() const { return zv::test::openMenu() == &menu && menu.isVisible(); }
    void closeMenu()
    {
        menu.hide();
        ASSERT_TRUE(zv::test::waitUntil([&] { return !menu.isVisible(); }));
    }

    QWidget window;
    QMenu menu;
    int opened = 0;
    int clicked = 0;
};

TEST_F(HeldMenuInputTest, ABuyButtonsSegmentOpensItsMenuWhenHeldOrRightClicked)
{
    auto *layout = new QVBoxLayout(&window);
    auto *button = new ZVBuyButton(&window);
    button->setSegmentCount(1);
    button->setLabel(QStringLiteral("Buy"), 0);
    button->setWidth(56, 0);
    button->setMenu(&menu, 0);
    QObject::connect(button, &zv::SegmentedControl::triggered, [this] { ++clicked; });
    layout->addWidget(button, 0, Qt::AlignLeft | Qt::AlignTop);
    show();
    const QPoint middle = button->rect().center();

    // The plain click comes first, so the counts of one click and no opening are the baseline for
    // the steps that follow.
    zv::test::clickThroughWindow(button, middle, Qt::LeftButton);
    EXPECT_EQ(clicked, 1) << "a short click buys";
    EXPECT_EQ(opened, 0);

    zv::test::pressAndHold(button, middle, holdFor(button));
    ZV_WAIT_UNTIL(menuOpen());
    EXPECT_EQ(clicked, 1) << "a held press opens the menu and buys nothing";
    // The menu opens under the button, as a pull-down does.
    EXPECT_GE(menu.geometry().top(), button->mapToGlobal(QPoint(0, button->height())).y() - 1);
    // Gives the menu time to be painted, since the picture is taken from the screen.
    zv::test::spinEventLoop(200ms);
    // The button's geometry is relative to the window, so it is moved by the window's position to
    // match the menu's, which is already in screen coordinates. The union holds both.
    const QRect area
        = button->geometry().translated(window.geometry().topLeft()).united(menu.geometry());
    EXPECT_TRUE(screenArea(area.adjusted(-8, -8, 8, 8))
                    .save(zv::test::screenshotFolder() + QStringLiteral("/buy-button-menu.png")));
    closeMenu();

    zv::test::rightClick(button, middle);
    ZV_WAIT_UNTIL(menuOpen());
    closeMenu();

    // A disabled segment opens nothing.
    button->setSegmentEnabled(false, 0);
    zv::test::rightClick(button, middle);
    zv::test::pressAndHold(button, middle, holdFor(button));
    // The two openings are the earlier hold and right click, and the one click is the first; the
    // disabled segment added to neither count.
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(clicked, 1);
}

TEST_F(HeldMenuInputTest, ATablesBuyCellOpensTheMenuOfItsRow)
{
    auto *layout = new QVBoxLayout(&window);
    zv::ArrayController rows;
    rows.setContent({QStringLiteral("$1.99"), QStringLiteral("$2.49")});
    auto *table = new ZVTableView(&window);
    table->setController(&rows);
    auto *buy = new ZVBuyButtonDelegate;
    QList<int> bought;
    QList<int> menuRows;
    buy->setAction(
        [&](QAbstractItemView *, const QModelIndex &index) { bought.append(index.row()); });
    // Notes the row the menu is asked for, then hands out the fixture's one menu for whichever row
    // it is.
    buy->setMenu([&](const QModelIndex &index) {
        menuRows.append(index.row());
        return &menu;
    });
    table->addColumn(
        {QStringLiteral("Buy"), QStringLiteral("Buy"), QStringLiteral("self"), {}, buy, 56, 40});
    layout->addWidget(table);
    show();
    // visualRect() answers in viewport coordinates, which is why the input below goes to the
    // viewport and not to the table.
    auto cellMiddle
        = [&](int row) { return table->visualRect(table->model()->index(row, 0)).center(); };

    zv::test::clickThroughWindow(table->viewport(), cellMiddle(0), Qt::LeftButton);
    EXPECT_EQ(bought, QList<int>{0});

    // Holds on row 1 after the click on row 0, so a menu opened for the previously clicked row
    // would be noticed.
    zv::test::pressAndHold(table->viewport(), cellMiddle(1), holdFor(table));
    ZV_WAIT_UNTIL(menuOpen());
    EXPECT_EQ(menuRows, QList<int>{1});
    EXPECT_EQ(bought, QList<int>{0}) << "held: nothing bought";
    zv::test::spinEventLoop(200ms);
    const QRect area = window.geometry().united(menu.geometry());
    EXPECT_TRUE(screenArea(area.adjusted(-4, -4, 4, 4))
                    .save(zv::test::screenshotFolder() + QStringLiteral("/buy-cell-menu.png")));
    closeMenu();

    zv::test::rightClick(table->viewport(), cellMiddle(0));
    ZV_WAIT_UNTIL(menuOpen());
    // The right click adds row 0 after the held row 1, so the list shows both the rows and their
    // order.
    EXPECT_EQ(menuRows, (QList<int>{1, 0}));
    closeMenu();
    // Still just the first click's row: neither way of opening the menu bought anything.
    EXPECT_EQ(bought, QList<int>{0});
}

} // namespace
