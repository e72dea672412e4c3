/*
 * Computes frames for a centred segmented control with optional views beside it, for a row of
 * controls, and for a label next to a pop-up. Nothing is kept between calls: sizes come in and
 * rectangles go out. In the bar, the segments are sized first and the side views take what the
 * centred control leaves. In the row, widths are settled before positions, since each position
 * depends on the widths placed before it.
 */
#include "SelectionBarLayout.h"

#include "ViewOrdering.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace selectionbar {

float preferredWidth(const QStringList &labels, const TextMeasure &measure)
{
    double widest = 0.0;
    for (const QString &label : labels)
        widest = std::max(widest, double(measure(label)));
    // All segments get the widest label's width plus 20: labels of 30, 50 and 40 give (50 + 20) ×
    // 3 = 210.
    return float((widest + 20.0) * double(labels.size()));
}

float segmentWidth(float total, int count)
{
    if (count <= 0)
        return 0.0f;
    // Whole widths only: 100 over 3 segments gives 33 each, and the 1 left over goes unused.
    return std::floor(total / float(count));
}

QRectF preferredRect(const QSizeF &bounds, float preferred)
{
    return QRectF((bounds.width() - preferred) / 2.0,
                  (bounds.height() - kSectionControlHeight) / 2.0, preferred,
                  kSectionControlHeight);
}

BarLayout layoutBar(const BarInput &in)
{
    const qreal W = in.bounds.width();
    const qreal H = in.bounds.height();
    const float P = in.preferredWidth;
    const qreal R = preferredRect(in.bounds, P).x();
    const int k = 1 + (in.left ? 1 : 0) + (in.right ? 1 : 0);

    double need = P;
    if (in.right)
        need += in.right->currentWidth;
    // 20 covers the margins at both ends and 10 each gap between the k views.
    double room = W - 20.0 - 10.0 * (k - 1);
    if (in.right)
        room -= R;
    if (in.left)
        room -= in.left->preferredWidth;
    // Example: W = 400, P = 200, four segments and a right view 80 wide. R is 100, the need 280
    // and the room 400 - 20 - 10 - 100 = 270, so the total is about 192.9 and each segment gets
    // 48.
    const double scale = need > room ? room / need : 1.0;

    BarLayout out;
    out.total = float(scale * P);
    out.segmentWidth = segmentWidth(out.total, in.segmentCount);
    // Built from the rounded segments, not the total, so the control is centred on what it really
    // covers: 192 in the example, from x = 104 to 296. A negative segment width counts as 0.
    const qreal controlWidth = std::max(0.0f, out.segmentWidth) * in.segmentCount;
    out.sectionControl = QRectF((W - controlWidth) / 2.0, (H - kSectionControlHeight) / 2.0 - 1.0,
                                controlWidth, kSectionControlHeight);

    if (in.right) {
        // Needs the control's final frame. The 20 is the 10 points to the bar's edge plus a gap of
        // at least 10 to the control: in the example 400 - 296 - 20 = 84, so the view keeps its 80
        // and starts at 310.
        const qreal width = std::max(
            0.0, std::min<qreal>(in.right->preferredWidth, W - out.sectionControl.right() - 20.0));
        out.right = QRectF(W - width - 10.0, (H - in.right->height) / 2.0, width, in.right->height);
    }
    if (in.left) {
        const qreal width = std::max(
            0.0, std::min<qreal>(in.left->preferredWidth, out.sectionControl.x() - 20.0));
        out.left = QRectF(10.0, (H - in.left->height) / 2.0, width, in.left->height);
    }
    return out;
}

QList<QRectF> layoutRow(qreal width, const QList<RowItem> &items, RowDirection direction)
{
    const int n = int(items.size());
    QList<QRectF> frames;
    frames.reserve(n);
    if (n == 0)
        return frames;
    // Equal shares, each up to the item's own width; what a narrower item leaves goes to
    // the wider ones, so that a row with room for all keeps every item whole.
    QList<qreal> limits;
    for (const RowItem &item : items)
        limits.append(item.preferredWidth.value_or(item.frame.width()));
    QList<bool> settled(n, false);
    double room = width - 5.0 * (n - 1);
    int open = n;
    double share = std::floor(room / double(n));
    // Repeats until no more items settle, since each one narrower than the share raises it for the
    // rest. With width 300 and limits 50, 200 and 200, the room is 290 and the share 96; the 50
    // settles, then the others share 240 at 120 each. Settling within a pass can't lower the
    // share, as an item takes no more than that.
    for (bool changed = true; changed && open > 0;) {
        changed = false;
        share = std::floor(room / double(open));
        for (int i = 0; i < n; ++i) {
            if (!settled[i] && limits[i] <= share) {
                settled[i] = true;
                room -= limits[i];
                --open;
                changed = true;
            }
        }
    }
    for (int i = 0; i < n; ++i) {
        QRectF frame = items[i].frame;
        // Unsettled items take the last share; it is negative when the gaps alone exceed the
        // width, hence the floor of 0.
        frame.setWidth(std::max(0.0, settled[i] ? limits[i] : share));
        frames.append(frame);
    }
    if (direction == RowDirection::Unmoved)
        return frames;

    // The order in which the items are placed, by their current edges; ties keep the order
    // given.
    QList<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    if (direction == RowDirection::FromRight) {
        // Sorts by the frames passed in, as the new ones have changed widths but not yet their
        // places. The result still follows the order of items, because only the index list is
        // sorted.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return zv::maxXCompare(items[a].frame, items[b].frame) < 0;
        });
        qreal x = width;
        for (int i : order) {
            frames[i].moveLeft(x - frames[i].width());
            x = frames[i].x() - 5.0;
        }
    } else {
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return zv::minXCompare(items[a].frame, items[b].frame) < 0;
        });
        qreal x = 0.0;
        for (int i : order) {
            frames[i].moveLeft(x);
            x = frames[i].x() + frames[i].width() + 5.0;
        }
    }
    return frames;
}

LabeledPopupLayout layoutLabeledPopup(qreal width, const QRectF &label, const QRectF &popup,
                                      qreal popupPreferredWidth)
{
    LabeledPopupLayout out;
    out.popup = popup;
    // The pop-up is sized first and the label gets the rest: width 200 and a recorded 150 put the
    // pop-up at 50 and leave the label 47. A pop-up filling the width leaves it 0.
    out.popup.setWidth(std::max(0.0, std::min(popupPreferredWidth, width)));
    out.popup.moveLeft(width - out.popup.width());
    out.label = label;
    out.label.moveLeft(0.0);
    out.label.setWidth(std::max(0.0, out.popup.x() - 3.0));
    return out;
}

} // namespace selectionbar
