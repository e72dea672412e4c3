#pragma once

#include <QColor>
#include <QPoint>
#include <QWidget>

// Helpers of the control tests.
namespace controltests {

// Shows the window and makes it the active one; false when the platform would not.
bool activate(QWidget *window);
// The colour the widget shows at a point (its own rendering, children included).
QColor pixelAt(QWidget *widget, const QPoint &point);
// Whether two colours match within a small tolerance per channel.
bool near(const QColor &a, const QColor &b, int tolerance = 8);

} // namespace controltests

#define EXPECT_COLOUR(actual, expected)                                                            \
    EXPECT_TRUE(controltests::near((actual), (expected)))                                          \
        << "got " << (actual).name().toStdString() << ", want " << (expected).name().toStdString()
