/*
 * Gives the segments equal widths and turns a selection made by tag into a click. New titles and
 * every resize end in sizeToFit(), which measures the labels and caps the total at the control's
 * width.
 */
#include "QFSegmentedControl.h"

#include <algorithm>
#include <cmath>

QFSegmentedControl::QFSegmentedControl(QWidget *parent)
    : zv::SegmentedControl(parent)
{}

bool QFSegmentedControl::selectSegmentWithTag(int tag)
{
    if (!zv::SegmentedControl::selectSegmentWithTag(tag))
        return false;
    performClick();
    return true;
}

void QFSegmentedControl::setSegementTitles(const QStringList &titles, const QList<int> &tags)
{
    // Read before the segments are replaced. -1 stands for no selection, so a negative tag is not
    // restored either.
    const int previous = selectedSegment() < 0 ? -1 : selectedTag();
    const int count = int(std::min(titles.size(), tags.size()));
    setSegmentCount(count);
    for (int i = 0; i < count; ++i) {
        setLabel(titles[i], i);
        setTag(tags[i], i);
    }
    // mid() leaves out surplus tags, which belong to no segment.
    if (previous >= 0 && tags.mid(0, count).contains(previous)) {
        selectSegmentWithTag(previous);
    } else if (count > 0) {
        setSelectedSegment(0);
        performClick();
    }
    sizeToFit();
}

float QFSegmentedControl::preferredWidth() const
{
    double widest = 0.0;
    for (int i = 0; i < segmentCount(); ++i)
        widest = std::max(widest, double(labelWidth(label(i))));
    return float((widest + 20.0) * segmentCount());
}

void QFSegmentedControl::setSegementWidth(float total)
{
    const int count = segmentCount();
    if (count == 0)
        return;
    // For a total of 200 and 3 segments: floor(66.67) - 3 = 63 for each.
    const float each = std::floor(total / float(count)) - 3.0f;
    for (int i = 0; i < count; ++i)
        setWidth(each, i);
}

void QFSegmentedControl::sizeToFit()
{
    const float preferred = preferredWidth();
    const float bounds = float(width());
    setSegementWidth(preferred > bounds ? bounds : preferred);
}

void QFSegmentedControl::resizeEvent(QResizeEvent *event)
{
    zv::SegmentedControl::resizeEvent(event);
    sizeToFit();
}
