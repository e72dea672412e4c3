#include "ZVTableViewHeaderView.h"

#include "ImageNamed.h"
#include "ZVTableView.h"
#include "ZVTableViewHeaderCell.h"

#include <QEvent>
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
    // The indicator shows the rows' primary sort, whichever way it was set.
    ZVTableViewHeaderCell::Sort sort = ZVTableViewHeaderCell::Sort::None;
    bool ascending = true;
    if (_table->sortedColumn(&ascending) == logicalIndex)
        sort = ascending ? ZVTableViewHeaderCell::Sort::Ascending
                         : ZVTableViewHeaderCell::Sort::Descending;
    const QImage image = column.headerImageName.isEmpty() ? QImage()
                                                          : zvImageNamed(column.headerImageName);
    painter->save();
    ZVTableViewHeaderCell::drawWithFrame(*painter, rect, column.title, column.alignment, image,
                                         sort);
    painter->restore();
}

void ZVTableViewHeaderView::paintEvent(QPaintEvent *event)
{
    QHeaderView::paintEvent(event);
    // The header image goes on past the last section, over the style's empty header.
    QPainter painter(viewport());
    const int end = length() - offset();
    if (end < viewport()->width())
        ZVTableViewHeaderCell::drawBackground(
            painter, QRectF(end, 0, viewport()->width() - end, viewport()->height()));
}

QSize ZVTableViewHeaderView::sectionSizeFromContents(int logicalIndex) const
{
    // The header asks for its size hint again after every reset of the rows, and that
    // measures every title. A section sized by its title alone (no size, font or decoration
    // of its own) keeps its size while the header's font, style and sort indicator stay.
    const QAbstractItemModel *source = model();
    const bool byTitleAlone
        = source && !source->headerData(logicalIndex, orientation(), Qt::SizeHintRole).isValid()
          && !source->headerData(logicalIndex, orientation(), Qt::FontRole).isValid()
          && !source->headerData(logicalIndex, orientation(), Qt::DecorationRole).isValid();
    QString title;
    if (byTitleAlone) {
        // Polishing may set the font or style, which lets go of the sizes measured before.
        ensurePolished();
        if (_titleSizesWithSortIndicator != isSortIndicatorShown()) {
            _titleSizes.clear();
            _titleSizesWithSortIndicator = isSortIndicatorShown();
        }
        title = source->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
        if (const auto known = _titleSizes.constFind(title); known != _titleSizes.cend())
            return *known;
    }
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    size.setHeight(kHeaderHeight);
    if (byTitleAlone)
        _titleSizes.insert(title, size);
    return size;
}

void ZVTableViewHeaderView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        _titleSizes.clear();
    QHeaderView::changeEvent(event);
}
