/*
 * Shows the answer to a single similar-tracks request in an embedded tracks list. setTrack()
 * replaces the running request, and the accessor later calls requestDidFinish() or
 * requestDidFail() on this page. Both compare the caller with _accessor, so an answer to a
 * replaced request is dropped. The delegate hears of the start and the end of the work, and the
 * status is counted from the rows afterwards.
 */
#include "ZVEchofindController.h"

#include "ZVTracksController.h"

#include "ZVTrack.h"
#include "ZVTrackAccessor.h"

#include "FlushLayout.h"
#include "ZVView.h"

#include <QVBoxLayout>

ZVEchofindController::ZVEchofindController(QObject *parent)
    : ZVController(parent)
{
    auto *view = new ZVView;
    _contentView = new QWidget;
    zv::flushColumn(view)->addWidget(_contentView);
    setView(view);
}

ZVEchofindController::~ZVEchofindController()
{
    // The accessor was made with this page as its delegate, so it must not answer once the page is
    // gone.
    if (_accessor)
        _accessor->cancel();
}

void ZVEchofindController::awakeFromNib()
{
    // The base wake-up (the spinner) is not run for this page.
    _tracksController = new ZVTracksController(this);
    _tracksController->showTrackNumberColumn(false);
    auto *layout = zv::flushColumn(_contentView);
    layout->addWidget(_tracksController->view());
}

void ZVEchofindController::setTrack(const ZVTrackPtr &track)
{
    // The tracks list is made on first use; the answer handlers rely on it being there before a
    // request is sent.
    if (!_tracksController)
        awakeFromNib();
    setRepresentedObject(zvObjectVariant(track));
    if (_accessor)
        _accessor->cancel();
    // For a null track the work ends here, with the earlier request cancelled and no new one sent.
    if (!track)
        return;
    auto accessor = std::make_shared<ZVTrackAccessor>(this, true, true);
    // Stored before the request is sent, so that even an immediate answer passes the check against
    // _accessor. The local variable keeps the concrete type needed for the next call.
    _accessor = accessor;
    accessor->similarTracksToTrack(track);
    if (ZVControllerDelegate *taskDelegate = delegate())
        taskDelegate->controllerDidStartTask(this);
}

ZVTrackPtr ZVEchofindController::track() const
{
    return zvObjectFromVariant<ZVTrack>(representedObject());
}

void ZVEchofindController::cancel()
{
    if (_accessor)
        _accessor->cancel();
}

bool ZVEchofindController::containsItem(const ZVObjectPtr &item) const
{
    return _tracksController && _tracksController->containsItem(item);
}

void ZVEchofindController::requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                                            const QString &)
{
    if (accessor != _accessor.get())
        return;
    QList<ZVTrackPtr> tracks;
    for (const QVariant &entry : result.toList()) {
        // Entries that are not tracks are left out, so the count in the status can be lower than
        // the number of results.
        if (ZVTrackPtr track = zvObjectFromVariant<ZVTrack>(entry))
            tracks.append(track);
    }
    _tracksController->setTracks(tracks);
    // One page only: nothing further is fetched.
    accessor->cancel();
    // Comes after setTracks(), because the status text counts the rows in the list.
    finishRequest();
}

void ZVEchofindController::requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                                          const QString &)
{
    if (accessor != _accessor.get())
        return;
    // The delegate is told before the error is shown, so the task no longer counts as running
    // while the message is up.
    if (ZVControllerDelegate *taskDelegate = delegate())
        taskDelegate->controllerDidFinishTask(this);
    presentError(error);
    updateStatus();
}

void ZVEchofindController::finishRequest()
{
    if (ZVControllerDelegate *taskDelegate = delegate())
        taskDelegate->controllerDidFinishTask(this);
    updateStatus();
}

void ZVEchofindController::updateStatus()
{
    // Before the list is made the count is 0, which takes the plural: "Echofind - 0 Tracks".
    const int count = _tracksController ? int(_tracksController->tracks().size()) : 0;
    setStatus(count == 1 ? tr("Echofind - %1 Track").arg(count)
                         : tr("Echofind - %1 Tracks").arg(count));
}
