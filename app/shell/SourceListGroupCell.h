#pragma once

#include "SourceListDataCell.h"

#include <QRectF>
#include <QString>

// A header cell of the source list: its title in capitals and in the bold form of the
// cell's font, embossed (dark grey over a white copy one point lower).
class SourceListGroupCell : public SourceListDataCell
{
    Q_OBJECT

public:
    explicit SourceListGroupCell(QObject *parent = nullptr);

    // The title as the header shows it.
    static QString embossedString(const QString &title);

    // Draws the title embossed, left aligned 3 points in and centred vertically.
    void drawInteriorWithFrame(QPainter *painter, const QRectF &frame, const QString &title) const;

    // Draws the row's display text.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
