#include "ZVPlayerView.h"

#include "ZVProgressIndicator.h"

#include <QTimer>

namespace {

// How long one turn of the spinner for a queued item lasts.
constexpr int kOneTurnMilliseconds = 400;

} // namespace

ZVPlayerView::ZVPlayerView(QWidget *parent)
    : QWidget(parent)
    , _progress(new ZVProgressIndicator(this))
{
    setObjectName(QStringLiteral("playerView"));
    _progress->setDisplayedWhenStopped(false);
    _progress->setKeepsCentredInParent(true);
}

void ZVPlayerView::animateProgress(bool endless)
{
    _endless = endless;
    _animating = true;
    _progress->startAnimation();
    if (!endless) {
        QTimer::singleShot(kOneTurnMilliseconds, this, [this] {
            if (!_endless)
                stopAnimatingProgress();
        });
    }
}

void ZVPlayerView::stopAnimatingProgress()
{
    _endless = false;
    _animating = false;
    _progress->stopAnimation();
}
