#pragma once

#include "QFCommonExport.h"

#include "ui/SegmentedControl.h"

#include <QList>
#include <QStringList>

// A segmented control whose segments always share the available width equally, addressed by
// tag, and given their titles and tags together. Every resize spreads the widths again: the
// segments share the smaller of their preferred width and the control's width, each taking
// 3 points less than its share.
//
// Unlike the selection bar, new titles send the action again when the selected tag is still
// among them.
class QFCOMMON_EXPORT QFSegmentedControl : public zv::SegmentedControl
{
    Q_OBJECT

public:
    explicit QFSegmentedControl(QWidget *parent = nullptr);

    // Selects the segment carrying the tag and sends the action; false (nothing changes,
    // nothing sent) when no segment carries it.
    bool selectSegmentWithTag(int tag) override;
    // -1 when nothing is selected.
    int selectedSegmentTag() const { return selectedTag(); }

    // Replaces all segments; tags must have at least as many entries as titles.
    void setSegementTitles(const QStringList &titles, const QList<int> &tags);
    // (widest label + 20) × segments, in the control's font; 0 without segments.
    float preferredWidth() const;
    // Each segment gets floor(total / segments) - 3.
    void setSegementWidth(float total);
    // Spreads min(preferredWidth(), width()) over the segments (the frame stays).
    void sizeToFit() override;

protected:
    void resizeEvent(QResizeEvent *event) override;
};
