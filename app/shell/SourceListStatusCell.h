#pragma once

#include "SourceListDataCell.h"

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QList>
#include <QPointer>
#include <QRectF>

class QAbstractItemView;
class SourceItem;

// The cell of an optional second "status" column of the source list: for an item that
// shows status (showsStatus), a count badge centred in the column while the item is idle,
// a progress wheel drawn by the cell while it is busy; nothing otherwise.
//
// Its object value is the row's SourceItem, not owned: paint() takes it from the index's
// SourceListModel::SourceItemRole, drawWithFrame() draws the one set with setObjectValue().
// The column shows no tooltip with the whole cell (no expansion frame).
class SourceListStatusCell : public SourceListDataCell
{
    Q_OBJECT

public:
    // The rays of the progress wheel (in view coordinates, y down) and their line width.
    struct ProgressWheel
    {
        QList<QLineF> rays;
        qreal lineWidth = 0;
    };

    explicit SourceListStatusCell(QObject *parent = nullptr);

    // The item whose status is drawn; setting the same item again changes nothing.
    SourceItem *objectValue() const;
    void setObjectValue(SourceItem *item);

    // Draws the object value's status in the frame of a view's cell (the view may be null:
    // drawn as for a window in the background).
    void drawWithFrame(QPainter *painter, const QRectF &frame, const QAbstractItemView *view,
                       bool highlighted) const;
    // No expansion tooltip for this column: an empty rectangle.
    static QRectF expansionFrameWithFrame(const QRectF &frame);

    // The badge font: Helvetica of 11 points, bold.
    static QFont counterFont();
    // The badge rectangle for a value: at least 22 points wide, 14 high, centred
    // horizontally in the frame, 4 points below its top.
    static QRectF counterRectForFrame(const QRectF &frame, double value);
    // Draws the badge, in colours that follow the list's focus and the application's and
    // window's activation; nothing when the value's whole part is 0 or below.
    static void drawCounterWithValue(QPainter *painter, double value, const QRectF &frame,
                                     const QAbstractItemView *view, bool highlighted);

    // The wheel for a frame at the phase of a value (twelfths of a turn): twelve rays
    // around the middle of the frame, the first pointing up at phase 0 and each next one a
    // twelfth of a turn further counter-clockwise; none for a frame of 5 points or less.
    static ProgressWheel progressWheelForFrame(const QRectF &frame, double value);
    // Draws the wheel, its rays from black to light grey.
    static void drawProgressWithFrame(QPainter *painter, const QRectF &frame, double value);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    static void drawItem(QPainter *painter, const QRectF &frame, const SourceItem *item,
                         const QAbstractItemView *view, bool highlighted);

    QPointer<SourceItem> _objectValue;
};
