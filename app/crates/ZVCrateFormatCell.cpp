/*
 * Shows a text as a borderless pop-up in a table cell and lets the user pick another from a menu.
 * paint() works out the frame and drawWithFrame() draws the text and arrow into a separate image,
 * recolours them there and copies the result to the table. A click runs the menu in linkClicked()
 * and passes the choice through chooseFormat() to the handler. The cell changes no model data
 * itself, so a choice takes effect only through that handler.
 */
#include "ZVCrateFormatCell.h"

#include "ZVTableView.h"
#include "ZVTheme.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <utility>

ZVCrateFormatCell::ZVCrateFormatCell(QStringList formats, Handler handler, QObject *parent)
    : ZVTableCell(parent)
    , _formats(std::move(formats))
    , _handler(std::move(handler))
{}

// A format outside the list is dropped silently, as is any choice when no handler was given.
void ZVCrateFormatCell::chooseFormat(int row, const QString &format) const
{
    if (_handler && _formats.contains(format))
        _handler(row, format);
}

// The whole cell opens the pop-up.
QList<ZVCellLink> ZVCrateFormatCell::links(const ZVTableView *, const QModelIndex &,
                                           const QRectF &frame) const
{
    ZVCellLink link;
    link.textRect = frame;
    link.trackingRect = frame;
    return {link};
}

void ZVCrateFormatCell::linkClicked(ZVTableView *table, const QModelIndex &index, int,
                                    const QPoint &globalPosition) const
{
    const QString current = index.data(Qt::DisplayRole).toString();
    QMenu menu(table);
    menu.setFont(ZVTheme::theme().primaryTextFont());
    for (const QString &format : _formats) {
        QAction *action = menu.addAction(format);
        action->setData(format);
        action->setCheckable(true);
        action->setChecked(format == current);
    }
    // Read before the menu opens: its event loop can change the model, and the index may no longer
    // be valid afterwards.
    const int row = index.row();
    // The cell itself may be deleted while the menu is open, so it is tested again before the
    // choice is passed on. A dismissed menu gives no action and changes nothing.
    QPointer<const ZVCrateFormatCell> self(this);
    if (QAction *chosen = menu.exec(globalPosition); chosen && self)
        chooseFormat(row, chosen->data().toString());
}

void ZVCrateFormatCell::drawWithFrame(QPainter &painter, const QRect &frame, const QString &text,
                                      const QWidget *view)
{
    if (frame.isEmpty())
        return;
    // The layer is sized in device pixels but drawn in logical ones: an 80 by 20 frame at ratio 2
    // gets a 160 by 40 image, which keeps the text sharp.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QImage layer(frame.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        // The inner block ends this painter before the layer is drawn onto the table.
        QPainter cell(&layer);
        QStyle *style = view ? view->style() : QApplication::style();
        QStyleOptionComboBox option;
        if (view)
            option.initFrom(view);
        option.rect = QRect(QPoint(0, 0), frame.size());
        option.currentText = text;
        option.editable = false;
        option.frame = false;
        option.state |= QStyle::State_Enabled;
        option.fontMetrics = QFontMetrics(ZVTheme::theme().primaryTextFont());
        cell.setFont(ZVTheme::theme().primaryTextFont());
        // A table's pop-up is borderless: its text and its arrow, with no bevel under them
        // (a bevel would take the tint as well and hide the text).
        style->drawControl(QStyle::CE_ComboBoxLabel, &option, &cell, view);
        QStyleOption arrow;
        if (view)
            arrow.initFrom(view);
        arrow.state = QStyle::State_Enabled;
        const QRect arrowArea
            = style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, view);
        // At most 9 wide and high: an 18 by 22 area gives a 9 by 9 arrow, a 7 by 22 area one of 7
        // by 7.
        const int side = qMin(qMin(arrowArea.width(), arrowArea.height()), 9);
        arrow.rect = QRect(0, 0, side, side);
        arrow.rect.moveCenter(arrowArea.center());
        style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &cell, view);
        // Colours only pixels that already have something on them. This needs the transparent
        // layer: done straight on the table, it would fill the whole frame.
        cell.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        cell.fillRect(option.rect, ZVTheme::theme().tablePrimaryTextColour());
    }
    painter.drawImage(frame.topLeft(), layer);
}

void ZVCrateFormatCell::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    // The table draws the row; the cell only its pop-up, at the pop-up's own height,
    // centred in the row.
    const QString text = index.data(Qt::DisplayRole).toString();
    const QWidget *view = option.widget;
    QStyle *style = view ? view->style() : QApplication::style();
    QStyleOptionComboBox sizing;
    sizing.fontMetrics = QFontMetrics(ZVTheme::theme().primaryTextFont());
    sizing.currentText = text;
    const int natural = style->sizeFromContents(QStyle::CT_ComboBox, &sizing,
                                                sizing.fontMetrics.size(0, text), view)
                            .height();
    QRect frame = option.rect.adjusted(1, 1, -1, -1);
    // A row 30 high leaves a frame of 28 after the inset; with a natural height of 22 it moves
    // down by (28 - 22) / 2 = 3. A pop-up as tall as the frame or taller is fitted to it.
    if (natural > 0 && natural < frame.height())
        frame = QRect(frame.x(), frame.y() + (frame.height() - natural) / 2, frame.width(),
                      natural);
    drawWithFrame(*painter, frame, text, view);
}
