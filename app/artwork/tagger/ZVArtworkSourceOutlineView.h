#pragma once

#include "ZVOutlineView.h"

// The dark outline of sources and candidates: no disclosure triangles and no indentation,
// the theme's row colours and selection (ZVOutlineView), no header, no expansion tool tips.
class ZVArtworkSourceOutlineView : public ZVOutlineView
{
    Q_OBJECT

public:
    explicit ZVArtworkSourceOutlineView(QWidget *parent = nullptr);

protected:
    void drawBranches(QPainter *painter, const QRect &rect,
                      const QModelIndex &index) const override;
    bool viewportEvent(QEvent *event) override;
};
