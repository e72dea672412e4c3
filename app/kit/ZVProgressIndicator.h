#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

// An indeterminate spinning progress indicator: twelve rays around a centre, the
// brightest one turning. No background; mouse events pass through it.
class ZVProgressIndicator : public QWidget
{
    Q_OBJECT

public:
    explicit ZVProgressIndicator(QWidget *parent = nullptr);

    QColor colour() const { return _colour; }
    void setColour(const QColor &colour);

    // Whether the indicator is visible while it is not animating (true by default).
    void setDisplayedWhenStopped(bool displayed);

    // Keeps the indicator centred in its parent, at its own size, when the parent resizes.
    void setKeepsCentredInParent(bool keepsCentred);

    bool isAnimating() const { return _timer.isActive(); }
    // The ray that is brightest now (0 to 11); advances while animating.
    int phase() const { return _phase; }

public Q_SLOTS:
    void startAnimation();
    void stopAnimation();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void advance();
    void centreInParent();
    void updateVisibility();
    void watchParent();

    QColor _colour = Qt::white;
    QTimer _timer;
    int _phase = 0;
    bool _displayedWhenStopped = true;
    bool _keepsCentred = false;
    QWidget *_watchedParent = nullptr;
};
