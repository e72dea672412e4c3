/*
 * Draws a model's rows as a strip of covers on black, the current row large in the middle and its
 * neighbours smaller, turned and dimmed at the sides. The selection model's current index is the
 * sole record of which cover is in front. Scroll bar, mouse, arrow keys and wheel all go through
 * setSelectionIndex(), and the resulting currentRowChanged signal moves the bar, repaints and
 * tells listeners. Painting and hit testing share coverRect(), so a change of geometry belongs
 * there.
 */
#include "CoverFlowView.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTransform>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace zv {

namespace {
constexpr int kScrollBarHeight = 14;
constexpr int kAccessoryHeight = 16;
constexpr int kSideCovers = 6;       // covers drawn on each side of the front one
constexpr double kSideScale = 0.72;  // their size against the front cover
constexpr double kSideSpacing = 0.3; // their distance, in front-cover widths
constexpr double kReflection = 0.25; // the reflection's height, in cover heights
} // namespace

CoverFlowView::CoverFlowView(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    _scrollBar = new QScrollBar(Qt::Horizontal, this);
    _scrollBar->setRange(0, 0);
    _scrollBar->hide();
    // The bar also emits this when code moves it to follow the selection; the comparison ends that
    // echo.
    connect(_scrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        if (value != selectionIndex())
            setSelectionIndex(value);
    });
}

void CoverFlowView::setModel(QAbstractItemModel *model, QItemSelectionModel *selectionModel)
{
    // Dropping every connection to this view, lambdas included, keeps a replaced model from
    // driving it and a model passed twice from being connected twice.
    if (_model)
        disconnect(_model, nullptr, this, nullptr);
    if (_selection)
        disconnect(_selection, nullptr, this, nullptr);
    _model = model;
    _selection = selectionModel;
    if (_model) {
        connect(_model, &QAbstractItemModel::modelReset, this, &CoverFlowView::modelChanged);
        connect(_model, &QAbstractItemModel::layoutChanged, this, &CoverFlowView::modelChanged);
        connect(_model, &QAbstractItemModel::rowsInserted, this, &CoverFlowView::modelChanged);
        connect(_model, &QAbstractItemModel::rowsRemoved, this, &CoverFlowView::modelChanged);
        connect(_model, &QAbstractItemModel::dataChanged, this, [this] { update(); });
    }
    if (_selection) {
        connect(_selection, &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex &current) {
                    // An invalid index has row -1: the bar rests at 0, while listeners are told
                    // -1.
                    _scrollBar->setValue(std::max(0, current.row()));
                    update();
                    Q_EMIT selectionIndexChanged(current.isValid() ? current.row() : -1);
                });
    }
    modelChanged();
}

void CoverFlowView::setImageRole(int role)
{
    _imageRole = role;
    update();
}

int CoverFlowView::rowCount() const
{
    return _model ? _model->rowCount() : 0;
}

int CoverFlowView::selectionIndex() const
{
    if (!_selection)
        return -1;
    const QModelIndex current = _selection->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void CoverFlowView::setSelectionIndex(int row)
{
    // Bad rows and the row already current are ignored silently, so callers may pass computed
    // positions unchecked.
    if (!_model || !_selection || row < 0 || row >= rowCount() || row == selectionIndex())
        return;
    _selection->setCurrentIndex(_model->index(row, 0), QItemSelectionModel::ClearAndSelect);
}

void CoverFlowView::setItemSize(const QSize &size)
{
    _itemSize = size;
    update();
}

void CoverFlowView::setShowsScrollBar(bool shows)
{
    _scrollBar->setVisible(shows);
    layoutChildren();
}

void CoverFlowView::setAccessoryView(QWidget *view)
{
    _accessory = view;
    if (view) {
        // Reparenting hides a widget in Qt, hence the show() after it.
        view->setParent(this);
        view->show();
    }
    layoutChildren();
}

void CoverFlowView::modelChanged()
{
    // The range comes before the value because the bar clamps values to its range. Ten rows give 0
    // to 9; no rows give 0 to 0.
    _scrollBar->setRange(0, std::max(0, rowCount() - 1));
    _scrollBar->setValue(std::max(0, selectionIndex()));
    update();
}

void CoverFlowView::layoutChildren()
{
    int bottom = height();
    // A visible bar takes 22 pixels, 4 of them below it and 4 above, and the accessory moves up by
    // as much.
    if (_scrollBar->isVisible()) {
        const int barWidth = std::min(width() - 40, 360);
        _scrollBar->setGeometry((width() - barWidth) / 2, bottom - kScrollBarHeight - 4, barWidth,
                                kScrollBarHeight);
        bottom -= kScrollBarHeight + 8;
    }
    if (_accessory)
        _accessory->setGeometry(0, bottom - kAccessoryHeight, width(), kAccessoryHeight);
}

void CoverFlowView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

QImage CoverFlowView::imageForRow(int row) const
{
    if (!_model)
        return {};
    const QVariant value = _model->data(_model->index(row, 0), _imageRole);
    QImage image = value.value<QImage>();
    if (image.isNull() && value.canConvert<QPixmap>())
        image = value.value<QPixmap>().toImage();
    return image.isNull() ? _placeholder : image;
}

// Gives an empty rectangle for a row outside the model or more than kSideCovers from the front,
// which lets callers pass any row. Without a selection, row 0 counts as the front.
QRect CoverFlowView::coverRect(int row) const
{
    const int count = rowCount();
    const int front = std::max(0, selectionIndex());
    if (row < 0 || row >= count || std::abs(row - front) > kSideCovers)
        return {};
    int bottomSpace = kAccessoryHeight + (_scrollBar->isVisible() ? kScrollBarHeight + 8 : 0);
    const int available = height() - bottomSpace;
    // The cover and its reflection must fit together: 284 available pixels give 284 / 1.25 = 227,
    // less 8 = 219, unless the item height is smaller. The side never drops below 16.
    const int side
        = std::max(16, std::min(_itemSize.height(), int(available / (1 + kReflection)) - 8));
    // Raised by half the reflection, so that cover and reflection are centred as one block.
    const QPointF centre(width() / 2.0, (available - side * kReflection) / 2.0);
    const int offset = row - front;
    double scale = offset == 0 ? 1.0 : kSideScale;
    double x = centre.x();
    if (offset != 0) {
        const double sign = offset < 0 ? -1.0 : 1.0;
        // With a side of 200 the neighbours' centres lie 124, 184 and 244 pixels from the middle:
        // a wide first gap, then even steps of 60.
        x += sign * side * (0.62 + kSideSpacing * (std::abs(offset) - 1));
    }
    const double w = side * scale;
    // The last vertical term lowers smaller covers until all share one bottom edge. For side 200
    // and w 144, the top is 44 above the centre and the bottom 100 below, as for the front cover.
    return QRectF(x - w / 2.0, centre.y() - w / 2.0 + (side - w) / 2.0, w, w).toAlignedRect();
}

int CoverFlowView::rowAt(const QPoint &point) const
{
    const int front = std::max(0, selectionIndex());
    // The front cover lies over its neighbours, and nearer covers over farther ones.
    for (int distance = 0; distance <= kSideCovers; ++distance) {
        for (int row : {front - distance, front + distance}) {
            if (coverRect(row).contains(point))
                return row;
        }
    }
    return -1;
}

void CoverFlowView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::black);
    const int count = rowCount();
    if (count == 0)
        return;
    const int front = std::max(0, selectionIndex());
    auto drawCover = [&](int row) {
        const QRect target = coverRect(row);
        if (target.isEmpty())
            return;
        const QImage image = imageForRow(row);
        const int offset = row - front;
        painter.save();
        if (offset != 0) {
            // Turned away from the middle: a horizontal shear and a narrower face.
            QTransform turn;
            // Qt applies these calls to points in reverse order: to the origin, narrowed, sheared,
            // moved back. The cover thus turns about its own centre; its inner edge drops and its
            // outer edge rises.
            turn.translate(target.center().x(), target.center().y());
            turn.shear(0, offset < 0 ? 0.18 : -0.18);
            turn.scale(0.62, 1.0);
            turn.translate(-target.center().x(), -target.center().y());
            painter.setTransform(turn, true);
        }
        if (!image.isNull())
            painter.drawImage(target, image);
        else
            painter.fillRect(target, QColor(40, 40, 40));
        // The reflection: the cover mirrored under itself, fading out.
        const int reflectionHeight = int(target.height() * kReflection);
        if (!image.isNull() && reflectionHeight > 0) {
            const QImage mirrored = image.mirrored(false, true);
            // Full cover height keeps the mirrored image unsqueezed; the clip below shows just its
            // top quarter, which mirrors the cover's foot.
            const QRect below(target.left(), target.bottom() + 2, target.width(), target.height());
            painter.save();
            painter.setClipRect(QRect(below.topLeft(), QSize(below.width(), reflectionHeight)));
            painter.setOpacity(0.3);
            painter.drawImage(below, mirrored);
            // Full opacity again, or the fade would be too weak to end in the background's black.
            painter.setOpacity(1.0);
            QLinearGradient fade(below.topLeft(),
                                 QPointF(below.left(), below.top() + reflectionHeight));
            fade.setColorAt(0, QColor(0, 0, 0, 60));
            fade.setColorAt(1, QColor(0, 0, 0, 255));
            painter.fillRect(QRect(below.topLeft(), QSize(below.width(), reflectionHeight)), fade);
            painter.restore();
        }
        // Darkens with distance: alpha 90 beside the front cover, 190 at the sixth. The fill is
        // turned with the cover because the transform still applies.
        if (offset != 0)
            painter.fillRect(target, QColor(0, 0, 0, std::min(200, 70 + 20 * std::abs(offset))));
        painter.restore();
    };
    // Farthest first, so that nearer covers lie over them.
    for (int distance = kSideCovers; distance >= 1; --distance) {
        drawCover(front - distance);
        drawCover(front + distance);
    }
    drawCover(front);
}

void CoverFlowView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    const int row = rowAt(event->position().toPoint());
    if (row >= 0)
        setSelectionIndex(row);
    QWidget::mousePressEvent(event);
}

// With nothing selected, Right picks row 0. At either end the key goes to the base class, which
// leaves it to the parent widget.
void CoverFlowView::keyPressEvent(QKeyEvent *event)
{
    const int row = selectionIndex();
    if (event->key() == Qt::Key_Left && row > 0) {
        setSelectionIndex(row - 1);
        return;
    }
    if (event->key() == Qt::Key_Right && row + 1 < rowCount()) {
        setSelectionIndex(row < 0 ? 0 : row + 1);
        return;
    }
    QWidget::keyPressEvent(event);
}

void CoverFlowView::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    // The larger axis wins, and 120 units, one notch of a common wheel, make one step. A delta of
    // -240 moves two rows forward; less than 120 moves none.
    const int steps = (std::abs(delta.x()) > std::abs(delta.y()) ? -delta.x() : -delta.y()) / 120;
    // Clamping lets a fast turn stop at the first or last row. An empty model yields 0, which
    // setSelectionIndex() rejects.
    if (steps != 0)
        setSelectionIndex(std::clamp(selectionIndex() + steps, 0, std::max(0, rowCount() - 1)));
    event->accept();
}

} // namespace zv
