/*
 * Arranges child controls in a row and remembers how wide each wants to be. rowWithControls sizes,
 * tags and places the controls, then awakeFromNib stores their widths by tag; layoutSubviews later
 * hands geometry and stored widths to selectionbar::layoutRow and applies the frames. Widths must
 * be recorded before a layout shrinks the children, or the shrunken widths become their limits.
 */
#include "ZVSelectionBarAccessoryView.h"

#include "SelectionBarLayout.h"
#include "ViewTag.h"

#include <algorithm>

namespace {

// The gap between two controls of a row.
constexpr int kAccessoryRowSpacing = 5;

} // namespace

ZVSelectionBarAccessoryView::ZVSelectionBarAccessoryView(QWidget *parent)
    : QWidget(parent)
{}

ZVSelectionBarAccessoryView *
ZVSelectionBarAccessoryView::rowWithControls(const QList<QWidget *> &controls, QWidget *parent)
{
    auto *row = new ZVSelectionBarAccessoryView(parent);
    int height = 0;
    int widest = 0;
    for (QWidget *control : controls) {
        // Parented before measuring, so the size hint reflects the font inherited from the row.
        control->setParent(row);
        control->resize(control->sizeHint().expandedTo(control->minimumSize()));
        height = std::max(height, control->height());
        widest = std::max(widest, control->width());
    }
    int x = 0;
    int tag = 0;
    for (QWidget *control : controls) {
        // The count advances for tagged controls too: three controls, the second tagged 7, end up
        // as 1, 7 and 3. A tag of 0 counts as set.
        ++tag;
        if (viewTag(control) < 0)
            setViewTag(control, tag);
        control->move(x, (height - control->height()) / 2);
        x += control->width() + kAccessoryRowSpacing;
    }
    // The controls share the row's width equally, each up to its own width: a row as wide as
    // that many of the widest lets every one keep its width.
    const int count = int(controls.size());
    // Widths 30, 50 and 40 give 3 × 50 + 2 × 5 = 160. An empty list would give -5, hence the lower
    // bound of 0.
    row->resize(std::max(0, count * widest + (count - 1) * kAccessoryRowSpacing), height);
    // The row is not shown yet, so Qt holds its resize event back and the widths are known before
    // the first layout.
    row->awakeFromNib();
    return row;
}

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
        // A child whose tag was not recorded goes in without a preferred width.
        const auto found = _preferredWidths.constFind(viewTag(child));
        if (found != _preferredWidths.constEnd())
            item.preferredWidth = *found;
        items.append(item);
    }
    // Flags are tested singly, so vertical flags may be combined with them; left wins over centre,
    // and anything else packs from the right.
    selectionbar::RowDirection direction = selectionbar::RowDirection::FromRight;
    if (_alignment & Qt::AlignLeft)
        direction = selectionbar::RowDirection::FromLeft;
    else if (_alignment & Qt::AlignHCenter)
        direction = selectionbar::RowDirection::Unmoved;
    // Frames are matched to children by index, so the result must hold one per item in the same
    // order.
    const QList<QRectF> frames = selectionbar::layoutRow(width(), items, direction);
    for (int i = 0; i < children.size(); ++i)
        children[i]->setGeometry(frames[i].toRect());
}

void ZVSelectionBarAccessoryView::resizeEvent(QResizeEvent *)
{
    layoutSubviews();
}
