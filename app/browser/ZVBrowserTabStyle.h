#pragma once

#include "foundation/Archivable.h"
#include "ui/TabBar.h"

#include <QImage>
#include <QPointer>

namespace zv {
class KeyedUnarchiver;
}

// The browser's tab style ("Unified"): the margins and heights of the strip, the places of
// a tab's close button, icon, busy indicator and object counter, the tabs' widths and
// texts, and the drawing of the tabs from the application's three-part images. It reads a
// tab's busy state and icon from its ZVBrowserItem (the tab's identifier). It keeps no
// state about tabs: every answer is computed when asked.
//
// Only its nine button images go into a keyed archive and come back from one.
class ZVBrowserTabStyle : public zv::TabBarStyle, public zv::Archivable
{
public:
    ZVBrowserTabStyle();
    explicit ZVBrowserTabStyle(zv::KeyedUnarchiver &coder);

    static void registerArchiveClass();

    QString name() const override;
    qreal leftMargin() const override { return _leftMargin; }
    void setLeftMargin(qreal margin) override { _leftMargin = margin; }
    qreal rightMargin() const override { return 24.0; }
    qreal topMargin() const override { return 10.0; }
    void setOrientation(Qt::Orientation) override {}

    QImage addTabButtonImage() const override { return _addTabButtonImage; }
    QImage addTabButtonPressedImage() const override { return _addTabButtonPressedImage; }
    QImage addTabButtonRolloverImage() const override { return _addTabButtonRolloverImage; }

    qreal tabCellHeight() const override { return 24.0; }
    QRectF dragRectForTabCell(const zv::TabBarCell &cell) const override;
    QRectF closeButtonRectForBounds(const zv::TabBarCell &cell, const QRectF &frame) const override;
    QRectF iconRectForTabCell(const zv::TabBarCell &cell) const override;
    QRectF indicatorRectForTabCell(const zv::TabBarCell &cell) const override;
    QRectF objectCounterRectForTabCell(const zv::TabBarCell &cell) const override;
    qreal minimumWidthOfTabCell(const zv::TabBarCell &cell) const override;
    qreal desiredWidthOfTabCell(const zv::TabBarCell &cell) const override;
    zv::TabBarText attributedObjectCountValueForTabCell(const zv::TabBarCell &cell) const override;
    zv::TabBarText attributedStringValueForTabCell(const zv::TabBarCell &cell) const override;

    void drawTabCell(QPainter &painter, const zv::TabBarCell &cell, const zv::TabBar &bar) override;
    void drawBackgroundInRect(QPainter &, const QRectF &, const zv::TabBar &) override {}
    void drawTabBar(QPainter &painter, const zv::TabBar &bar, const QRectF &rect) override;

    // The bar drawn last.
    const zv::TabBar *tabBar() const { return _tabBar; }

    // The close button image a tab shows now (edited set or plain; pressed over hover).
    QImage closeButtonImageForCell(const zv::TabBarCell &cell) const;
    QImage unifiedCloseButton() const { return _unifiedCloseButton; }

    QString archiveClassName() const override;
    void encodeWithCoder(zv::KeyedArchiver &coder) const override;

private:
    // The text, its font and colour; empty without counter attributes (an archived style).
    qreal counterWidth(const zv::TabBarCell &cell) const;
    qreal widthOfTabCell(const zv::TabBarCell &cell, qreal titleWidth) const;
    void drawInteriorWithTabCell(QPainter &painter, const zv::TabBarCell &cell) const;

    QImage _unifiedCloseButton;
    QImage _unifiedCloseButtonDown;
    QImage _unifiedCloseButtonOver;
    QImage _unifiedCloseDirtyButton;
    QImage _unifiedCloseDirtyButtonDown;
    QImage _unifiedCloseDirtyButtonOver;
    QImage _addTabButtonImage;
    QImage _addTabButtonPressedImage;
    QImage _addTabButtonRolloverImage;
    bool _hasCounterAttributes = false;
    QFont _counterFont;
    QColor _counterColour;
    qreal _leftMargin = 5.0;
    QPointer<const zv::TabBar> _tabBar;
};
