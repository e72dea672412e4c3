#include "ZVPlayerController.h"

#include "ZVPlayerControlView.h"
#include "ZVTheme.h"
#include "ZVView.h"

namespace {

// Room for the two text lines and the progress bar the display will show.
constexpr int kDisplayMinimumWidth = 300;
constexpr int kDisplayHeight = 38;

} // namespace

ZVPlayerController &ZVPlayerController::sharedInstance()
{
    static ZVPlayerController *shared = new ZVPlayerController; // lives for the whole process
    return *shared;
}

QWidget *ZVPlayerController::playerControlView()
{
    if (!_playerControlView)
        _playerControlView = new ZVPlayerControlView;
    return _playerControlView;
}

QWidget *ZVPlayerController::playerContainerView()
{
    if (!_playerContainerView) {
        auto *display = new ZVView;
        display->setObjectName(QStringLiteral("playerContainerView"));
        display->setBackgroundColour(ZVTheme::theme().tableRowBackgroundColours().value(0));
        display->setMinimumWidth(kDisplayMinimumWidth);
        display->setFixedHeight(kDisplayHeight);
        _playerContainerView = display;
    }
    return _playerContainerView;
}
