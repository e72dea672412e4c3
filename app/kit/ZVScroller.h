#pragma once

#include <QImage>
#include <QProxyStyle>
#include <QScrollBar>

class QAbstractScrollArea;

// The application's 13-point scroller: black, a dark slot, a knob drawn from three-part
// images (the active ones while the window is active, the disabled ones otherwise) centred
// across the slot one point off the middle, no arrows. Clicks before or after the knob page
// by the page step. A scroller shorter than the knob's smallest length shows no knob; one
// wider than tall draws horizontally, whatever it was made as.
//
// Drawing and hit testing both go through ZVScrollerStyle, so they agree.
class ZVScroller : public QScrollBar
{
    Q_OBJECT

public:
    explicit ZVScroller(Qt::Orientation orientation, QWidget *parent = nullptr);

    static qreal scrollerWidth() { return 13.0; }
    static qreal scrollerWidthForControlSize(int) { return 13.0; }
    // The knob's smallest length: the height of the vertical fill image, or the width of the
    // horizontal one.
    static qreal minDimension(Qt::Orientation orientation);
    // The window is the active one.
    bool isActive() const;

    // The look as a web style sheet (::-webkit-scrollbar rules over the same images, inlined
    // as data URLs) for the web views of the welcome page, newsletters and artist pages.
    static QString webStyleSheet();

    // Gives a scroll area two ZVScrollers (kept when it has them already).
    static void install(QAbstractScrollArea *area);

protected:
    bool event(QEvent *event) override;
};

// The style behind ZVScroller; for every other control it answers as the base style.
class ZVScrollerStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // One per application, deleted with it.
    static ZVScrollerStyle *shared();

    // Images of one state.
    struct Images
    {
        QImage start; // top or left cap
        QImage fill;  // stretched centre
        QImage end;   // bottom or right cap
        QImage slot;
    };
    static const Images &images(Qt::Orientation orientation, bool active);

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr,
                  const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                         SubControl subControl, const QWidget *widget = nullptr) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                     const QPoint &point,
                                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget = nullptr) const override;

    // Orientation follows the bounds: wider than tall is horizontal.
    static Qt::Orientation orientationOf(const QRect &bounds);
    // Whether the bounds are long enough for a knob and there is something to scroll.
    static bool hasKnob(const QStyleOptionSlider &option);
    static QRect knobRect(const QStyleOptionSlider &option);

private:
    ZVScrollerStyle();
};
