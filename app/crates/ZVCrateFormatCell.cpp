#include "ZVCrateFormatCell.h"

#include "ZVTheme.h"

#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>

QStringList ZVCrateFormatCell::formats()
{
    return {QStringLiteral("mp3"), QStringLiteral("mp4"), QStringLiteral("wav")};
}

void ZVCrateFormatCell::drawWithFrame(QPainter &painter, const QRect &frame, const QString &text,
                                      const QWidget *view)
{
    if (frame.isEmpty())
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // A layer of its own, so that the tint covers exactly what the pop-up drew.
    QImage layer(frame.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter cell(&layer);
        QStyle *style = view ? view->style() : QApplication::style();
        QStyleOptionComboBox option;
        if (view)
            option.initFrom(view);
        option.rect = QRect(QPoint(0, 0), frame.size());
        option.currentText = text;
        option.editable = false;
        option.frame = true;
        option.state |= QStyle::State_Enabled;
        option.fontMetrics = QFontMetrics(ZVTheme::theme().primaryTextFont());
        cell.setFont(ZVTheme::theme().primaryTextFont());
        style->drawComplexControl(QStyle::CC_ComboBox, &option, &cell, view);
        style->drawControl(QStyle::CE_ComboBoxLabel, &option, &cell, view);
        cell.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        cell.fillRect(option.rect, ZVTheme::theme().tablePrimaryTextColour());
    }
    painter.drawImage(frame.topLeft(), layer);
}

void ZVCrateFormatCell::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    const QWidget *view = option.widget;
    QStyle *style = view ? view->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, view);
    drawWithFrame(*painter, option.rect.adjusted(1, 1, -1, -1),
                  index.data(Qt::DisplayRole).toString(), view);
}

QWidget *ZVCrateFormatCell::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                         const QModelIndex &) const
{
    auto *editor = new QComboBox(parent);
    editor->addItems(formats());
    editor->setFont(ZVTheme::theme().primaryTextFont());
    return editor;
}

void ZVCrateFormatCell::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        combo->setCurrentIndex(qMax(0, combo->findText(index.data(Qt::EditRole).toString())));
}

void ZVCrateFormatCell::setModelData(QWidget *editor, QAbstractItemModel *model,
                                     const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        model->setData(index, combo->currentText(), Qt::EditRole);
}
