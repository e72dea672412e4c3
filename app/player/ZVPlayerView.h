#pragma once

#include <QWidget>

class ZVProgressIndicator;

// The player display in the title bar. So far it shows only the queue's progress: a spinner
// turned once per queued item, or endlessly while a release or chart is fetched.
class ZVPlayerView : public QWidget
{
    Q_OBJECT

public:
    explicit ZVPlayerView(QWidget *parent = nullptr);

    // endless: until stopAnimatingProgress; otherwise one short turn.
    void animateProgress(bool endless);
    void stopAnimatingProgress();
    bool isAnimatingProgress() const { return _animating; }

private:
    ZVProgressIndicator *_progress;
    bool _animating = false;
    bool _endless = false;
};
