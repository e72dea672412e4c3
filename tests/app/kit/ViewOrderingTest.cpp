/*
 * Checks two three-way comparisons of widgets: one puts the smallest left edge first, the other
 * the largest right edge. Each test places children of a hidden parent with setGeometry, sorts
 * them by turning "below zero" into the ordering std::sort needs, then compares single pairs to
 * pin the exact results -1, 1 and 0.
 */
#include "ViewOrdering.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace zv;

namespace {

std::vector<int> lefts(const std::vector<QWidget *> &views)
{
    std::vector<int> result;
    for (const QWidget *view : views)
        result.push_back(view->geometry().x());
    return result;
}

std::vector<int> rights(const std::vector<QWidget *> &views)
{
    std::vector<int> result;
    // The right edge is x plus width, one more than QRect::right() gives: x 40 and width 10 make
    // 50, not 49.
    for (const QWidget *view : views)
        result.push_back(view->geometry().x() + view->geometry().width());
    return result;
}

} // namespace

TEST(ViewOrdering, MinXSortsByLeftEdgeSmallestFirst)
{
    QWidget parent;
    std::vector<QWidget *> views;
    for (const int x : {10, 40, 25}) {
        auto *view = new QWidget(&parent);
        // Each right edge lands on 100 (10 + 90, 40 + 60, 25 + 75), so a comparison by right edge
        // would see nothing but ties.
        view->setGeometry(x, 5, 100 - x, 20); // widths that would give another order
        views.push_back(view);
    }
    std::sort(views.begin(), views.end(),
              [](const QWidget *a, const QWidget *b) { return minXCompare(a, b) < 0; });
    EXPECT_EQ(lefts(views), (std::vector<int>{10, 25, 40}));

    EXPECT_EQ(minXCompare(views[0], views[1]), -1);
    EXPECT_EQ(minXCompare(views[2], views[1]), 1);
    QWidget same(&parent);
    // Shares just the left edge 25 with views[1]; top and size differ and must not break the tie.
    same.setGeometry(25, 50, 3, 3);
    EXPECT_EQ(minXCompare(views[1], &same), 0);
}

TEST(ViewOrdering, MaxXSortsByRightEdgeLargestFirst)
{
    QWidget parent;
    std::vector<QWidget *> views;
    // Right edges 50, 90 and 70, left edges in the other order.
    for (const auto &[x, width] : {std::pair{40, 10}, std::pair{0, 90}, std::pair{20, 50}}) {
        auto *view = new QWidget(&parent);
        view->setGeometry(x, 0, width, 10);
        views.push_back(view);
    }
    std::sort(views.begin(), views.end(),
              [](const QWidget *a, const QWidget *b) { return maxXCompare(a, b) < 0; });
    EXPECT_EQ(rights(views), (std::vector<int>{90, 70, 50}));

    EXPECT_EQ(maxXCompare(views[0], views[1]), -1); // 90 before 70
    EXPECT_EQ(maxXCompare(views[2], views[1]), 1);  // 50 after 70
    QWidget same(&parent);
    // 60 + 10 gives the right edge 70 of views[1], whose own left edge is 20.
    same.setGeometry(60, 0, 10, 10);
    EXPECT_EQ(maxXCompare(views[1], &same), 0);
}
