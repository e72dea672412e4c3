#pragma once

#include <QStyledItemDelegate>

// The audio-format column of the crate tables: a pop-up button drawn in the theme's primary
// text font and tinted in its table text colour, editing the format with a pop-up of "mp3",
// "mp4" and "wav" (the cell's text is the format).
class ZVCrateFormatCell : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QStringList formats();

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;

    // Draws the pop-up button with that text into frame, tinted (the painting of paint()).
    static void drawWithFrame(QPainter &painter, const QRect &frame, const QString &text,
                              const QWidget *view);
};
