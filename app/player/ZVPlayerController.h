#pragma once

#include "ZVKitServices.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;

// The one player controller: the transport controls and the player display that the
// application controller places into the main window's title bar. Main thread only.
//
// Each view is made on first request and handed over: the caller reparents it and its new
// parent owns it from then on (the controller keeps only a back reference). A view that
// has been destroyed is made again on the next request.
//
// It is the kit's player service. There is no playback engine yet: content handed to it
// becomes the current content and nothing plays, so playbackClicked() never has anything to
// stop or resume.
class ZVPlayerController : public QObject, public ZVKitPlayerService
{
    Q_OBJECT

public:
    // Made on first use; lives for the rest of the process.
    static ZVPlayerController &sharedInstance();

    // The transport control view, placed at the left of the title bar.
    QWidget *playerControlView();
    // The player display, placed in the centre of the title bar; it shows no track.
    QWidget *playerContainerView();

    // Stops or resumes playback; with nothing to resume, sends "listen:" with the sender to
    // the item table that is the focus of the active window, if one is.
    void playbackClicked(QObject *sender) override;
    // Both make the provider the current content.
    void play(const std::shared_ptr<ZVPlayerContentProvider> &provider) override;
    void addToPlaylist(const std::shared_ptr<ZVPlayerContentProvider> &provider) override;

    enum class ContentRequest { None, Play, AddToPlaylist };
    // The provider last handed over, and how.
    std::shared_ptr<ZVPlayerContentProvider> currentContent() const { return _currentContent; }
    ContentRequest currentContentRequest() const { return _currentContentRequest; }

private:
    ZVPlayerController() = default;

    QPointer<QWidget> _playerControlView;
    QPointer<QWidget> _playerContainerView;
    std::shared_ptr<ZVPlayerContentProvider> _currentContent;
    ContentRequest _currentContentRequest = ContentRequest::None;
};
