#include "ZVSelectionBarAccessoryView.h"

#include "SelectionBarLayout.h"
#include "ViewTag.h"

ZVSelectionBarAccessoryView::ZVSelectionBarAccessoryView(QWidget *parent)
    : QWidget(parent)
{}

void ZVSelectionBarAccessoryView::awakeFromNib()
{
    const auto children = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children)
        _preferredWidths.insert(viewTag(child), child->width());
}

void ZVSelectionBarAccessoryView::setAlignment(Qt::Alignment alignment)
{
    _alignment = alignment;
    layoutSubviews();
}

void ZVSelectionBarAccessoryView::layoutSubviews()
{
    const auto children = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    QList<selectionbar::RowItem> items;
    for (QWidget *child : children) {
        selectionbar::RowItem item{child->geometry(), std::nullopt};
        const auto found = _preferredWidths.constFind(viewTag(child));
        if (found != _preferredWidths.constEnd())
            item.preferredWidth = *found;
        items.append(item);
    }
    selectionbar::RowDirection direction = selectionbar::RowDirection::FromRight;
    if (_alignment & Qt::AlignLeft)
        direction = selectionbar::RowDirection::FromLeft;
    else if (_alignment & Qt::AlignHCenter)
        direction = selectionbar::RowDirection::Unmoved;
    const QList<QRectF> frames = selectionbar::layoutRow(width(), items, direction);
    for (int i = 0; i < children.size(); ++i)
        children[i]->setGeometry(frames[i].toRect());
}

void ZVSelectionBarAccessoryView::resizeEvent(QResizeEvent *)
{
    layoutSubviews();
}
