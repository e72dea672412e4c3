#include "ZVTableViewHeaderView.h"

#include "ImageNamed.h"
#include "ZVTableView.h"
#include "ZVTableViewHeaderCell.h"

#include <QPainter>

namespace {
constexpr int kHeaderHeight = 22;
}

ZVTableViewHeaderView::ZVTableViewHeaderView(ZVTableView *table)
    : QHeaderView(Qt::Horizontal, table)
    , _table(table)
{
    setSectionsClickable(true);
    setSectionsMovable(true);
    setSortIndicatorShown(true);
    setHighlightSections(false);
    setFixedHeight(kHeaderHeight);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void ZVTableViewHeaderView::paintSection(QPainter *painter, const QRect &rect,
                                         int logicalIndex) const
{
    if (!rect.isValid() || logicalIndex < 0 || logicalIndex >= _table->columnCount())
        return;
    const ZVTableColumn &column = _table->column(logicalIndex);
    ZVTableViewHeaderCell::Sort sort = ZVTableViewHeaderCell::Sort::None;
    if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex)
        sort = sortIndicatorOrder() == Qt::AscendingOrder ? ZVTableViewHeaderCell::Sort::Ascending
                                                          : ZVTableViewHeaderCell::Sort::Descending;
    const QImage image = column.headerImageName.isEmpty() ? QImage()
                                                          : zvImageNamed(column.headerImageName);
    painter->save();
    ZVTableViewHeaderCell::drawWithFrame(*painter, rect, column.title, column.alignment, image,
                                         sort);
    painter->restore();
}

QSize ZVTableViewHeaderView::sectionSizeFromContents(int logicalIndex) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    size.setHeight(kHeaderHeight);
    return size;
}
