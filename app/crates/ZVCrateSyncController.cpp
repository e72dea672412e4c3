/*
 * Copies the lines of the store's cart into a local crate through a chain of asynchronous
 * requests. The track lines are asked for first, and requestDidFinish starts the release lines and
 * then the chart lines once the accessor reports no more results. Each page goes through
 * processLines, which adds the items or notes why they were refused. After a log-in the chain
 * starts again at the tracks, and _added keeps the items already handled from being added twice.
 * The isDone() and cancelled() checks at the head of each callback stop answers that arrive late
 * from moving the run on.
 */
#include "ZVCrateSyncController.h"

#include "CratesLogging.h"
#include "AppControllerInterface.h"
#include "ZVCrateEntities.h"
#include "ZVCrateUtils.h"
#include "ZVFailedItemsDialog.h"

#include "ZVExtensions.h"
#include "ZVItemState.h"
#include "ZVRolloverButton.h"

#include "ZVAccountAccessor.h"
#include "ZVChart.h"
#include "ZVChartOrderItem.h"
#include "ZVErrors.h"
#include "ZVRelease.h"
#include "ZVReleaseOrderItem.h"
#include "ZVTrack.h"
#include "ZVTrackOrderItem.h"

#include "foundation/Logging.h"
#include "foundation/UserDefaults.h"
#include "objectstore/ManagedObjectContext.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr QLatin1StringView kCrateSyncClassName{"ZVCrateSyncController"};

// The format an entry takes from its cart line: the store's "m4a" is "mp4"; a format the
// crates do not know leaves the entry in the default one.
QString entryFormat(const QString &lineFormat)
{
    // Lower-casing first lets "M4A" and "m4a" take the same branch, and "WAV" comes back as "wav".
    const QString format = lineFormat.toLower();
    if (format == QLatin1String("m4a") || format == QLatin1String("mp4"))
        return QStringLiteral("mp4");
    if (format == QLatin1String("mp3") || format == QLatin1String("wav"))
        return format;
    // An empty format ends here too. The preference is read on each call, so a change made during
    // a run applies to the lines that follow.
    return zv::UserDefaults::standard().stringForKey(QStringLiteral("defaultAudioFormat"));
}

} // namespace

ZVCrateSyncController::ZVCrateSyncController(QObject *parent)
    : ZVModalTaskController(parent)
{
    loadSheet(QStringLiteral("CrateSync"));
}

ZVCrateSyncController::~ZVCrateSyncController()
{
    // A request may still be held elsewhere when this list goes, so its delegate is cleared to
    // keep a late answer from reaching a destroyed controller.
    for (const auto &request : _requests)
        request->setDelegate(nullptr);
}

void ZVCrateSyncController::awakeFromNib()
{
    ZVModalTaskController::awakeFromNib();
    // The sheet may have no cancel button, hence the test.
    if (cancelButton())
        cancelButton()->setToolTip(tr("Cancel sync"));
}

void ZVCrateSyncController::syncCrate(const zv::ManagedObjectPtr &crate)
{
    // The crate has to be set before the first request, since processLines adds to _crate when the
    // answers come.
    _crate = crate;
    showSheet();
    requestLines(Kind::Track);
}

void ZVCrateSyncController::requestLines(Kind kind)
{
    // This catches a cancel made between two kinds or while the log-in was open, before another
    // request goes out.
    if (cancelled()) {
        end();
        return;
    }
    setIndeterminate();
    auto request = std::make_shared<ZVAccountAccessor>(this, true, true);
    // The cart may have changed since it was last read, so a cached answer would not do.
    request->setUseCache(false);
    // Finished requests are dropped here, so the list does not grow over a long run. The list's
    // shared pointer keeps the new request alive after this method returns.
    _requests.erase(std::remove_if(_requests.begin(), _requests.end(),
                                   [](const auto &r) { return r->isFinished(); }),
                    _requests.end());
    _requests.append(request);
    switch (kind) {
    case Kind::Track:
        setProgressText(tr("Fetching tracks..."));
        request->trackOrderItems();
        break;
    case Kind::Release:
        setProgressText(tr("Fetching releases..."));
        request->releaseOrderItems();
        break;
    case Kind::Chart:
        setProgressText(tr("Fetching charts..."));
        request->chartOrderItems();
        break;
    }
}

void ZVCrateSyncController::processLines(const QVariant &result, Kind kind)
{
    const QVariantList lines = result.toList();
    // Each line is worth 100 units: a page of 3 lines sets a range of 300, and three advances of
    // 100 fill it. An empty page sets 0 and skips the loop. The range starts afresh with each
    // page.
    setDeterminate(double(lines.size()) * 100.0);
    for (const QVariant &value : lines) {
        // A cancel takes effect before the next line; entries already added stay in the crate. The
        // caller tests isDone() afterwards, so no further kind is requested.
        if (cancelled()) {
            end();
            return;
        }
        const auto line = zvObjectFromVariant<ZVOrderItem>(value);
        ZVItemPtr item;
        QString text;
        switch (kind) {
        case Kind::Track:
            // A line of another type, or a null one, leaves the item null, and the line then just
            // moves the progress on.
            if (const auto trackLine = std::dynamic_pointer_cast<ZVTrackOrderItem>(line))
                item = trackLine->track();
            text = tr("Validating track - \"%1\"");
            break;
        case Kind::Release:
            if (const auto releaseLine = std::dynamic_pointer_cast<ZVReleaseOrderItem>(line))
                item = releaseLine->releaseInfo();
            text = tr("Validating release - \"%1\"");
            break;
        case Kind::Chart:
            if (const auto chartLine = std::dynamic_pointer_cast<ZVChartOrderItem>(line))
                item = chartLine->chart();
            text = tr("Validating chart - \"%1\"");
            break;
        }
        if (item) {
            setProgressText(text.arg(item->name()));
            // The kind is part of the key because a track and a release may share an identifier:
            // for 12 the keys are "0 12" and "1 12".
            const QString key = QStringLiteral("%1 %2").arg(int(kind)).arg(item->identifier());
            QString reason;
            if (_added.contains(key)) {
                // Added by this run before a log-in started it over.
            } else if (!ZVItemState::canPurchase(*item, &reason)) {
                // canPurchase fills in the reason, which the closing dialog shows beside the item.
                _itemsNotSynced.append({item, reason});
            } else if (const zv::ManagedObjectPtr entry = ZVCrateUtils::addToCrate(_crate, item)) {
                _added.insert(key);
                const QString format = entryFormat(line->format());
                // Comparing first avoids a needless save: a line in "m4a" gives "mp4", so an entry
                // already in "mp4" is left as it is.
                if (ZVCrateEntry::audioFormat(*entry) != format) {
                    ZVCrateEntry::setAudioFormat(*entry, format);
                    if (zv::ManagedObjectContext *context = entry->managedObjectContext())
                        ZVExtensions::save(*context);
                }
            }
        }
        // Skipped and refused lines advance too, otherwise the bar would stop short of the page's
        // end.
        advanceProgress(100.0);
    }
}

void ZVCrateSyncController::requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                                             const QString &operation)
{
    if (isDone())
        return;
    if (cancelled()) {
        end();
        return;
    }
    if (operation == QLatin1String("trackOrderItems")) {
        processLines(result, Kind::Track);
        // While more results are due nothing is requested here, and the run waits for another call
        // with the same operation. isDone() is tested again because processLines may have ended
        // the run.
        if (!isDone() && !accessor->moreResults())
            requestLines(Kind::Release);
    } else if (operation == QLatin1String("releaseOrderItems")) {
        processLines(result, Kind::Release);
        if (!isDone() && !accessor->moreResults())
            requestLines(Kind::Chart);
    } else if (operation == QLatin1String("chartOrderItems")) {
        processLines(result, Kind::Chart);
        if (!isDone() && !accessor->moreResults())
            finaliseSync();
    }
}

void ZVCrateSyncController::requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                                           const QString &operation)
{
    Q_UNUSED(operation)
    if (isDone())
        return;
    if (cancelled()) {
        end();
        return;
    }
    // Two refusals lead to the log-in: missing account details, and a log-in error whose header
    // says the log-in is invalid. Other errors, including log-in errors with another header, are
    // shown and end the run.
    if (error.code() == ZVErrorCode::RegistrationAlert) {
        loginWithMessage(tr("Trackmoor account details required"),
                         tr("Zarvel requires you to enter your Trackmoor account details so "
                            "that it can access your crate."),
                         false);
    } else if (error.code() == ZVErrorCode::Login
               && accessor->message().displayHeader() == QLatin1String("Invalid Login")) {
        loginWithMessage(tr("Failed to log in to Trackmoor"),
                         tr("Check that your account details are correct."), true);
    } else {
        ZVExtensions::presentError(error);
        end();
    }
}

void ZVCrateSyncController::loginWithMessage(const QString &message, const QString &info,
                                             bool failed)
{
    // The one log-in path, never a prompt of our own inside a store callback; with a session
    // the run starts over from the track lines.
    ZVApplication::logIn(this, message, info, failed,
                         [this](const ZVLoginDetailsController::LogInResult &result) {
                             // The run may have ended while the log-in was open.
                             if (isDone())
                                 return;
                             if (!result.loggedIn() || cancelled()) {
                                 end();
                                 return;
                             }
                             // The restart begins at the tracks even if the releases or charts
                             // were refused, because no position in the chain is kept.
                             requestLines(Kind::Track);
                         });
}

void ZVCrateSyncController::finaliseSync()
{
    // The run ends before the dialog opens, so an answer arriving while it is shown is dropped by
    // the isDone() checks.
    end();
    if (_itemsNotSynced.isEmpty())
        return;
    runFailedItemsDialog(makeItemsNotSyncedDialog(_itemsNotSynced, ZVApplication::mainWindow()),
                         _dialogRunner);
}

QDialog *ZVCrateSyncController::makeItemsNotSyncedDialog(const QList<NotSynced> &items, QWidget *parent)
{
    return makeFailedItemsDialog({QStringLiteral("ItemsNotSynced"), tr("Unable to sync all items"),
                                  QStringLiteral("itemsNotSyncedView")},
                                 items, parent);
}
