#include "ZVBrowserTabStyle.h"

#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"
#include "ui/TabBar.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace {

zv::TabBarCell cellAt(qreal x, qreal width)
{
    zv::TabBarCell cell;
    cell.frame = QRectF(x, 4.0, width, 24.0);
    cell.title = QStringLiteral("Night Shift EP");
    return cell;
}

void send(QWidget &widget, QEvent::Type type, const QPointF &at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

} // namespace

TEST(ZVBrowserTabStyle, AnswersTheStripsMeasures)
{
    ZVBrowserTabStyle style;
    EXPECT_EQ(style.name(), QStringLiteral("Unified"));
    EXPECT_EQ(style.leftMargin(), 5.0);
    EXPECT_EQ(style.rightMargin(), 24.0);
    EXPECT_EQ(style.topMargin(), 10.0);
    EXPECT_EQ(style.tabCellHeight(), 24.0);
    const QSizeF closeSize = style.unifiedCloseButton().deviceIndependentSize();
    ASSERT_FALSE(closeSize.isEmpty());

    zv::TabBarCell cell = cellAt(10.0, 200.0);
    EXPECT_EQ(style.dragRectForTabCell(cell), QRectF(10.0, 4.0, 201.0, 24.0));
    EXPECT_EQ(style.closeButtonRectForBounds(cell, cell.frame),
              QRectF(QPointF(210.0 - closeSize.width() - 8.0, 10.0), closeSize));
    cell.hasCloseButton = false;
    EXPECT_TRUE(style.closeButtonRectForBounds(cell, cell.frame).isNull());
    EXPECT_TRUE(style.iconRectForTabCell(cell).isNull());
    EXPECT_TRUE(style.indicatorRectForTabCell(cell).isNull());
    cell.hasIcon = true;
    EXPECT_EQ(style.iconRectForTabCell(cell), QRectF(18.0, 8.0, 16.0, 16.0));
    cell.hasIcon = false;
    cell.indicatorHidden = false;
    // The indicator takes the icon's place, icon or not.
    EXPECT_EQ(style.indicatorRectForTabCell(cell), QRectF(18.0, 8.0, 16.0, 16.0));
}

TEST(ZVBrowserTabStyle, PlacesTheObjectCounter)
{
    ZVBrowserTabStyle style;
    struct Case
    {
        int count;
        bool indicator;
    };
    for (const Case c : {Case{0, false}, Case{7, false}, Case{7, true}, Case{123456789, false}}) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << ", indicator " << c.indicator);
        zv::TabBarCell cell = cellAt(10.0, 200.0);
        cell.objectCount = c.count;
        cell.indicatorHidden = !c.indicator;
        const QRectF counter = style.objectCounterRectForTabCell(cell);
        if (c.count == 0) {
            EXPECT_TRUE(counter.isNull());
            continue;
        }
        const qreal text = style.attributedObjectCountValueForTabCell(cell).size().width();
        const qreal width = text + 8.0 > 20.0 ? text + 8.0 : 20.0;
        EXPECT_EQ(counter.width(), width);
        EXPECT_EQ(counter.height(), 14.0);
        EXPECT_EQ(counter.x(), 210.0 - 6.0 - width - (c.indicator ? 20.0 : 0.0));
        EXPECT_EQ(counter.y(), 8.0);
        if (c.count == 7) {
            EXPECT_EQ(width, 20.0);
        } else {
            EXPECT_GT(width, 20.0);
        }
    }
}

TEST(ZVBrowserTabStyle, WidensTabsByTheirParts)
{
    ZVBrowserTabStyle style;
    const qreal close = style.unifiedCloseButton().deviceIndependentSize().width();
    struct Case
    {
        bool closeButton, suppressed, icon, indicator;
        qreal minimum;
    };
    const Case cases[] = {
        {false, false, false, false, 42.0},
        {true, true, false, false, 42.0},
        {true, false, false, false, std::ceil(close + 10.0 + 36.0)},
        {false, false, true, true, 82.0},
        {true, false, true, true, std::ceil(close + 10.0 + 76.0)},
    };
    for (const Case &c : cases) {
        zv::TabBarCell cell = cellAt(0.0, 150.0);
        cell.hasCloseButton = c.closeButton;
        cell.closeButtonSuppressed = c.suppressed;
        cell.hasIcon = c.icon;
        cell.indicatorHidden = !c.indicator;
        EXPECT_EQ(style.minimumWidthOfTabCell(cell), c.minimum);
        const qreal title = style.attributedStringValueForTabCell(cell).size().width();
        EXPECT_EQ(style.desiredWidthOfTabCell(cell), std::ceil(c.minimum - 30.0 + title));
    }
    // A counter adds its width and a gap.
    zv::TabBarCell counted = cellAt(0.0, 150.0);
    counted.hasCloseButton = false;
    counted.objectCount = 3;
    EXPECT_EQ(style.minimumWidthOfTabCell(counted), 42.0 + 20.0 + 4.0);
}

TEST(ZVBrowserTabStyle, ChoosesTheCloseImageByStateAndEditedContent)
{
    ZVBrowserTabStyle style;
    ZVBrowserTabStyle reference;
    QList<QImage> images;
    for (bool edited : {false, true}) {
        for (int state = 0; state < 4; ++state) {
            zv::TabBarCell cell = cellAt(0.0, 150.0);
            cell.isEdited = edited;
            cell.closeButtonOver = state & 1;
            cell.closeButtonPressed = state & 2;
            images.append(style.closeButtonImageForCell(cell));
        }
    }
    // Plain, over, pressed, pressed over: pressed wins over hover.
    EXPECT_EQ(images.at(2), images.at(3));
    EXPECT_NE(images.at(0), images.at(1));
    EXPECT_NE(images.at(1), images.at(2));
    // The edited set differs from the plain one in every state.
    for (int state = 0; state < 4; ++state)
        EXPECT_NE(images.at(state).cacheKey(), images.at(4 + state).cacheKey());
}

TEST(ZVBrowserTabStyle, ArchivesItsNineImagesUnderTheirKeys)
{
    ZVBrowserTabStyle::registerArchiveClass();
    auto style = std::make_shared<ZVBrowserTabStyle>();
    const QByteArray data = zv::KeyedArchiver::archivedDataWithRootObject(style);
    ASSERT_FALSE(data.isEmpty());
    zv::Error error;
    auto restored = zv::KeyedUnarchiver::unarchiveObjectOfClass<ZVBrowserTabStyle>(data, &error);
    ASSERT_TRUE(restored) << error.localizedDescription().toStdString();
    EXPECT_EQ(restored->unifiedCloseButton().size(), style->unifiedCloseButton().size());
    EXPECT_EQ(restored->addTabButtonRolloverImage().size(),
              style->addTabButtonRolloverImage().size());
    EXPECT_FALSE(restored->addTabButtonPressedImage().isNull());
}

namespace {

class TabStripTest : public testing::Test
{
protected:
    void SetUp() override
    {
        bar.setStyle(&style);
        bar.setTabView(&stack);
        bar.setCellWidths(100, 245, 245);
        bar.resize(600, 28);
    }

    void addTabs(int count)
    {
        for (int i = 0; i < count; ++i)
            bar.addTab(new QWidget, nullptr, QStringLiteral("Tab %1").arg(bar.count()));
    }

    QList<int> shown() const
    {
        QList<int> list;
        for (int i = 0; i < bar.count(); ++i) {
            if (!bar.cell(i).isInOverflowMenu)
                list.append(i);
        }
        return list;
    }

    ZVBrowserTabStyle style;
    QStackedWidget stack;
    zv::TabBar bar;
};

} // namespace

TEST_F(TabStripTest, LaysTabsOutWithinTheMarginsAndOverflows)
{
    addTabs(2);
    EXPECT_EQ(bar.cell(0).frame, QRectF(5.0, 4.0, 245.0, 24.0));
    EXPECT_EQ(bar.cell(1).frame, QRectF(250.0, 4.0, 245.0, 24.0));
    EXPECT_FALSE(bar.hasOverflow());

    // 571 points of room: five tabs of 114, the rest in the menu.
    addTabs(8);
    EXPECT_TRUE(bar.hasOverflow());
    EXPECT_EQ(shown(), (QList<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(bar.cell(4).frame, QRectF(5.0 + 4 * 114.0, 4.0, 114.0, 24.0));
    EXPECT_TRUE(bar.cell(7).frame.isNull());
    EXPECT_EQ(bar.overflowTabs(), (QList<int>{5, 6, 7, 8, 9}));

    // The selected tab stays in the strip, in its last place; the menu picks tabs.
    bar.selectTab(8);
    EXPECT_EQ(shown(), (QList<int>{0, 1, 2, 3, 8}));
    EXPECT_EQ(bar.overflowTabs(), (QList<int>{4, 5, 6, 7, 9}));
    std::unique_ptr<QMenu> menu = bar.makeOverflowMenu();
    ASSERT_EQ(menu->actions().size(), 5);
    EXPECT_EQ(menu->actions().at(4)->text(), QStringLiteral("Tab 9"));
    menu->actions().at(0)->trigger();
    EXPECT_EQ(bar.selectedIndex(), 4);
    EXPECT_EQ(stack.currentWidget(), bar.cell(4).page);
}

TEST_F(TabStripTest, TracksTheCloseButtonAndDragsTabs)
{
    addTabs(1);
    // The only tab cannot be closed unless the bar allows it.
    EXPECT_TRUE(bar.cell(0).closeButtonSuppressed);
    bar.setCanCloseOnlyTab(true);
    EXPECT_FALSE(bar.cell(0).closeButtonSuppressed);
    addTabs(2);

    const QPointF close = style.closeButtonRectForBounds(bar.cell(1), bar.cell(1).frame).center();
    send(bar, QEvent::MouseMove, close, Qt::NoButton);
    EXPECT_TRUE(bar.cell(1).closeButtonOver);
    EXPECT_TRUE(bar.cell(1).highlighted);
    EXPECT_FALSE(bar.cell(0).highlighted);
    send(bar, QEvent::MouseButtonPress, close, Qt::LeftButton);
    EXPECT_TRUE(bar.cell(1).closeButtonPressed);
    // Dragged off the button: released there, nothing closes.
    send(bar, QEvent::MouseMove, bar.cell(0).frame.center(), Qt::LeftButton);
    EXPECT_FALSE(bar.cell(1).closeButtonPressed);
    send(bar, QEvent::MouseButtonRelease, bar.cell(0).frame.center(), Qt::NoButton);
    EXPECT_EQ(bar.count(), 3);

    QWidget *closedPage = nullptr;
    QObject::connect(&bar, &zv::TabBar::tabClosed, &bar,
                     [&](QObject *, QWidget *page) { closedPage = page; });
    QWidget *second = bar.cell(1).page;
    send(bar, QEvent::MouseButtonPress, close, Qt::LeftButton);
    send(bar, QEvent::MouseButtonRelease, close, Qt::NoButton);
    EXPECT_EQ(bar.count(), 2);
    EXPECT_EQ(closedPage, second);
    EXPECT_EQ(stack.indexOf(second), -1);
    delete second;

    // Pressing a tab selects it; dragging it over the next one moves it there.
    QWidget *first = bar.cell(0).page;
    send(bar, QEvent::MouseButtonPress, bar.cell(0).frame.center(), Qt::LeftButton);
    EXPECT_EQ(stack.currentWidget(), first);
    send(bar, QEvent::MouseMove, bar.cell(0).frame.center() + QPointF(40, 0), Qt::LeftButton);
    send(bar, QEvent::MouseMove, bar.cell(1).frame.center(), Qt::LeftButton);
    send(bar, QEvent::MouseButtonRelease, bar.cell(1).frame.center(), Qt::NoButton);
    EXPECT_EQ(bar.cell(1).page, first);
    EXPECT_EQ(bar.selectedIndex(), 1);
}

TEST_F(TabStripTest, ShowsItsTabsToAssistiveTechnology)
{
    QObject first, second, third;
    bar.addTab(new QWidget, &first, QStringLiteral("Release"));
    bar.addTab(new QWidget, &second, QStringLiteral("..."));
    bar.addTab(new QWidget, &third, QStringLiteral("Label"));
    bar.selectTab(1);
    QAccessibleInterface *strip = QAccessible::queryAccessibleInterface(&bar);
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->role(), QAccessible::PageTabList);
    ASSERT_EQ(strip->childCount(), 3);

    QAccessibleInterface *tab = strip->child(1);
    EXPECT_EQ(tab->role(), QAccessible::PageTab);
    EXPECT_EQ(tab->text(QAccessible::Name), QStringLiteral("..."));
    EXPECT_TRUE(tab->state().selected);
    EXPECT_FALSE(strip->child(0)->state().selected);
    const QRect frame = bar.cell(1).frame.toAlignedRect();
    EXPECT_EQ(tab->rect(), QRect(bar.mapToGlobal(frame.topLeft()), frame.size()));
    EXPECT_EQ(strip->indexOfChild(tab), 1);

    // The same tab, followed through a rename and the removal of the one before it.
    bar.setTitle(1, QStringLiteral("Artist"));
    bar.removeTab(0);
    EXPECT_EQ(tab->text(QAccessible::Name), QStringLiteral("Artist"));
    EXPECT_EQ(strip->child(0), tab);
    EXPECT_EQ(strip->childCount(), 2);

    // Pressing a tab brings it to the front.
    QAccessibleInterface *last = strip->child(1);
    last->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(bar.selectedIndex(), 1);
    EXPECT_EQ(stack.currentWidget(), bar.cell(1).page);
}
