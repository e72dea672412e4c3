#pragma once

#include "ThemedControls.h"

#include "ui/SegmentedControl.h"

#include <QList>
#include <QRectF>
#include <QString>

class QPainter;

// The segmented buy button of the dark screens, drawn from the nine "standardbutton_*"
// slices in a band 18 points tall, its labels in bold 10-point white. The pressed slices show
// only while a mouse press is held on it; a keyboard press shows none. Outside tables it is
// this control (momentary: a click sends the action and leaves nothing selected); in tables
// ZVBuyButtonDelegate draws the same look and tracks presses.
class ZVBuyButton : public zv::SegmentedControl
{
    Q_OBJECT

public:
    explicit ZVBuyButton(QWidget *parent = nullptr);

    // The look of one button, shared with the table delegate.
    struct Segment
    {
        QString label;
        QRectF frame;
        bool enabled = true;
        // Has a pull-down menu: its arrow is drawn at the right, the label kept clear of it.
        bool hasMenu = false;
    };
    struct Look
    {
        bool enabled = true;
        // Pressed by the mouse right now.
        bool pressed = false;
        // Drawn as a table cell: 5 points narrower on each side, labels 1 point lower.
        bool inTable = false;
    };

    static ZVButtonImageState imageState(const Look &look);
    // The band the slices go into: the bounds' x and width, height 18, centred (floored).
    static QRectF drawingRectForBounds(const QRectF &bounds);
    // The frame the button takes in a cell or control frame.
    static QRectF buttonFrame(const QRectF &frame, bool inTable);
    // Where a label of the given height is drawn in its segment frame.
    static QRectF labelRect(const QRectF &segment, qreal labelHeight, bool inTable);
    static QFont labelFont();
    static void paint(QPainter &painter, const QRectF &frame, const QList<Segment> &segments,
                      const Look &look);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
