#include "ZVPlayerController.h"

#include "ZVPlayer.h"
#include "ZVPlayerControlView.h"
#include "ZVPlayerContentProvider.h"
#include "ZVTheme.h"
#include "ZVView.h"

#include "ui/Responder.h"

#include <QApplication>
#include <QWidget>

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

void ZVPlayerController::playbackClicked(QObject *sender)
{
    // Nothing plays and nothing is paused until the playback engine exists.
    if (ZVPlayer::sharedInstance().isPlaying())
        return;
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !focus->inherits("ZVTableView"))
        return;
    if (auto *table = dynamic_cast<zv::Responder *>(focus))
        table->performAction(QStringLiteral("listen:"), sender);
}

void ZVPlayerController::play(const std::shared_ptr<ZVPlayerContentProvider> &provider)
{
    _currentContent = provider;
    _currentContentRequest = ContentRequest::Play;
}

void ZVPlayerController::addToPlaylist(const std::shared_ptr<ZVPlayerContentProvider> &provider)
{
    _currentContent = provider;
    _currentContentRequest = ContentRequest::AddToPlaylist;
}
