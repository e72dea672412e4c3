#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// The one player controller: the transport controls and the player display that the
// application controller places into the main window's title bar. Main thread only.
//
// Each view is made on first request and handed over: the caller reparents it and its new
// parent owns it from then on (the controller keeps only a back reference). A view that
// has been destroyed is made again on the next request.
class ZVPlayerController : public QObject
{
    Q_OBJECT

public:
    // Made on first use; lives for the rest of the process.
    static ZVPlayerController &sharedInstance();

    // The transport control view, placed at the left of the title bar.
    QWidget *playerControlView();
    // The player display, placed in the centre of the title bar; it shows no track.
    QWidget *playerContainerView();

private:
    ZVPlayerController() = default;

    QPointer<QWidget> _playerControlView;
    QPointer<QWidget> _playerContainerView;
};
