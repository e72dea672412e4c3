#pragma once

#include <QWidget>

// The background of a detail pane's header: the shared noise pattern ("noise_bg") over the
// dirty rectangle's horizontal span and the view's full height.
class ZVDetailBackgroundView : public QWidget
{
    Q_OBJECT

public:
    explicit ZVDetailBackgroundView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Keeps a detail pane (detailView) at its own height across the top, and the list below it
// (tracksView) in the rest, two points narrower than the container.
class ZVDetailContainerView : public QWidget
{
    Q_OBJECT

public:
    explicit ZVDetailContainerView(QWidget *parent = nullptr);

    ZVDetailBackgroundView *detailView() const { return _detailView; }
    // Takes the view as a child and lays the two out again.
    void setDetailView(ZVDetailBackgroundView *view);
    QWidget *tracksView() const { return _tracksView; }
    void setTracksView(QWidget *view);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutViews();

    ZVDetailBackgroundView *_detailView = nullptr;
    QWidget *_tracksView = nullptr;
};
