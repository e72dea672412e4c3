#pragma once

#include "foundation/NotificationCenter.h"

#include <QList>
#include <QSplitter>

// Posted with the split view as object, no user information, on every collapse or expand
// call. Its value differs from its name; posters and observers always use the constant.
inline constexpr zv::NotificationName ZVSplitViewCollapsibleStateDidChangeNotification{
    "NSString *ZVSplitViewCollapsibleStateDidChangeNotification"};

// The dark split view: thick dividers drawn from "splitview_bg.png" (with a black line along
// each long edge when the panes are stacked), thin ones as one dark line; one pane may be
// collapsed and expanded again to the size it had.
//
// Orientation as QSplitter has it: Qt::Horizontal puts the panes side by side (the design's
// "vertical" split view), Qt::Vertical stacks them.
class ZVSplitView : public QSplitter
{
    Q_OBJECT

public:
    explicit ZVSplitView(Qt::Orientation orientation, QWidget *parent = nullptr);
    explicit ZVSplitView(QWidget *parent = nullptr);

    // The thickness of the thick dividers: the height of the divider image.
    static constexpr qreal kThickDividerThickness = 10.0;

    // The divider's thickness in points; below 1.01 the thin divider is drawn.
    void setDividerThickness(qreal thickness);
    qreal dividerThickness() const { return _dividerThickness; }

    enum class DividerStyle { Thin, Image };
    static DividerStyle dividerStyleForThickness(qreal thickness);

    // The pane that collapses (an index into the panes); -1 when none.
    void setCollapsibleSubviewIndex(int index);
    bool isCollapsibleSubviewCollapsed() const;
    // Collapse to nothing, or give the pane back the size it had before; every call posts
    // the notification, also when nothing changes.
    void collapseSubview();
    void expandSubview();
    void toggleCollapse();

    // Animation flag the design keeps; collapsing here never animates.
    void setAnimateCollapse(bool animate) { _animateCollapse = animate; }
    bool animateCollapse() const { return _animateCollapse; }

    static QImage dividerImage();

protected:
    QSplitterHandle *createHandle() override;

private:
    void postStateChange();

    qreal _dividerThickness = 1.0;
    int _collapsibleIndex = -1;
    int _rememberedSize = 0;
    bool _animateCollapse = false;
};

// The divider: paints the thin or the image divider for its split view.
class ZVSplitViewHandle : public QSplitterHandle
{
    Q_OBJECT

public:
    ZVSplitViewHandle(Qt::Orientation orientation, ZVSplitView *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};
