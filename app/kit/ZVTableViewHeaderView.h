#pragma once

#include <QHash>
#include <QHeaderView>

class ZVTableView;

// The item table's header: every section drawn by ZVTableViewHeaderCell, with the sort
// triangle on the primary sort column only.
class ZVTableViewHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    explicit ZVTableViewHeaderView(ZVTableView *table);

protected:
    void paintEvent(QPaintEvent *event) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void changeEvent(QEvent *event) override;

private:
    ZVTableView *_table;
    // Sections' sizes by title, for the font, style and sort indicator they were measured with.
    mutable QHash<QString, QSize> _titleSizes;
    mutable bool _titleSizesWithSortIndicator = false;
};
