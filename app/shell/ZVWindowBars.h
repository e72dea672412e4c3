#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

class QPainter;

// Registers the window's images (bars, backgrounds, marks) with the image look-up.
void zvInitWindowResources();

// The images of one bar: left cap, stretched centre, right cap.
struct ZVBarImages
{
    QImage left, centre, right;

    // Loaded once, by name, from the application's images.
    static const ZVBarImages &titleBarActive();
    static const ZVBarImages &titleBarInactive();
    static const ZVBarImages &bottomBarActive();
    static const ZVBarImages &bottomBarInactive();
    static const ZVBarImages &menuBar();
};

// Fills rect with the bar's images and draws the one-pixel black line along the edge that
// faces the window's content (none for Qt::Edge(0)).
void zvDrawBar(QPainter &painter, const QRect &rect, const ZVBarImages &images, Qt::Edge edge);

// Whether a bar draws its active look: the application is active and its window is key.
bool zvDrawsActive(const QWidget *bar);

// Redraws the widget whenever the application or any window becomes or stops being active.
void zvRedrawOnActivationChanges(QWidget *widget);

// The window's bottom bar, 24 points high: the background behind the status text and the
// selected screen's accessory view, with a black line along its top edge.
class ZVWindowBottomBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kHeight = 24;

    explicit ZVWindowBottomBar(QWidget *parent = nullptr);
    bool drawsActive() const { return zvDrawsActive(this); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A thin dark row with a repeating background (under the title bar, holding the menus).
class ZVMenuBarView : public QWidget
{
    Q_OBJECT

public:
    explicit ZVMenuBarView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
