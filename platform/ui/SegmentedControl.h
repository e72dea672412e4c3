#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QMenu;

namespace zv {

class HeldMenu;

// A row of segments of which at most one is selected: each segment has a label, an integer
// tag, a width (0: as wide as its label needs) and an enabled flag. The selected index may be
// -1 (nothing selected).
//
// A click on a segment (mouse press and release over the same enabled segment, or Space
// while it has the keyboard focus) selects it and sends the action (the triggered() signal),
// also when it was already selected. Selecting in code (setSelectedSegment,
// selectSegmentWithTag) sends no action, so bindings can follow a stored value; every change
// of the selection, by whatever route, emits selectedSegmentChanged().
//
// A segment may carry a pull-down menu (HeldMenu): a press held on it opens the menu instead
// of clicking, a right click opens it at once, and the segment draws the menu's arrow.
//
// Subclasses draw their own look by overriding paintBackground() and paintSegment() (and
// draw the arrows with paintMenuIndicators()); while a segment is pressed,
// highlightedSegment() names it and isPressedByMouse() tells a mouse press from a keyboard
// one.
class SegmentedControl : public QWidget
{
    Q_OBJECT

public:
    enum TrackingMode {
        SelectOne, // the clicked segment stays selected
        Momentary  // a click sends the action but leaves no segment drawn as selected
    };

    explicit SegmentedControl(QWidget *parent = nullptr);

    int segmentCount() const { return int(_segments.size()); }
    // New segments are empty, tag 0, width 0, enabled; the selection is cleared when its
    // segment goes.
    void setSegmentCount(int count);

    void setLabel(const QString &label, int segment);
    QString label(int segment) const;
    void setTag(int tag, int segment);
    int tag(int segment) const;
    // 0 means "as wide as the label needs" (labelWidth + 2 × kLabelPadding).
    void setWidth(qreal width, int segment);
    qreal widthForSegment(int segment) const;
    void setSegmentEnabled(bool enabled, int segment);
    bool isSegmentEnabled(int segment) const;
    // The segment's pull-down menu (not owned), or none.
    void setMenu(QMenu *menu, int segment);
    QMenu *menu(int segment) const;
    // Opens the segment's menu under it (as a held press or a right click does).
    void showMenu(int segment);

    void setTrackingMode(TrackingMode mode) { _trackingMode = mode; }
    TrackingMode trackingMode() const { return _trackingMode; }

    // -1 when nothing is selected. Sends no action.
    int selectedSegment() const { return _selected; }
    void setSelectedSegment(int segment);
    // Selects the first segment that carries the tag; false (nothing changes) when none
    // does. Sends no action.
    virtual bool selectSegmentWithTag(int tag);
    // The tag of the selected segment; -1 when nothing is selected.
    int selectedTag() const;

    // Sends the action as a click on the selected segment would.
    virtual void performClick();

    // Resizes the control to the sum of its segments' widths (height kept).
    virtual void sizeToFit();

    // The width of a label in the control's font (subclasses may measure otherwise).
    virtual qreal labelWidth(const QString &label) const;
    // The segment's drawn width: its width, or its label's need when that is 0.
    qreal segmentWidth(int segment) const;
    // The segment's frame in the control, from the left edge.
    QRectF segmentRect(int segment) const;
    // The segment under a point of the control, or -1.
    int segmentAt(const QPointF &point) const;

    // The segment pressed right now (mouse or key), or -1.
    int highlightedSegment() const { return _highlighted ? _tracked : -1; }
    bool isPressedByMouse() const { return _pressedByMouse; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr qreal kLabelPadding = 8.0;

Q_SIGNALS:
    void triggered();
    void selectedSegmentChanged(int segment);

protected:
    void paintEvent(QPaintEvent *event) override;
    virtual void paintBackground(QPainter &painter, const QRectF &frame);
    virtual void paintSegment(QPainter &painter, int segment, const QRectF &frame);
    // The arrow of every segment that has a menu, in that colour (dimmed when disabled).
    void paintMenuIndicators(QPainter &painter, const QColor &colour);

    void contextMenuEvent(QContextMenuEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class SegmentedControlItems;

    struct Segment
    {
        QString label;
        int tag = 0;
        qreal width = 0.0;
        bool enabled = true;
        QPointer<QMenu> menu;
    };

    bool isValid(int segment) const { return segment >= 0 && segment < segmentCount(); }
    void click(int segment);
    void endTracking();

    QList<Segment> _segments;
    int _selected = -1;
    TrackingMode _trackingMode = SelectOne;
    int _tracked = -1;
    int _focused = 0;
    bool _highlighted = false;
    bool _pressedByMouse = false;
    HeldMenu *_heldMenu = nullptr;
};

} // namespace zv
