/*
 * Sends the items of a local crate to the store's cart, then makes the audio formats of the cart's
 * lines match those of the crate's entries. It works as a chain in which the answer to one request
 * starts the next: check the cart, perhaps clear it, add the items one by one, fetch the track,
 * release and chart lines, and correct the differing formats one by one. The crate is locked for
 * the length of the run, and each way out unlocks it. _running and _isCancelled make both request
 * callbacks ignore answers that come after the end.
 */
#include "ZVCrateUploader.h"

#include "CrateFileReader.h"
#include "CratesLogging.h"
#include "AppControllerInterface.h"
#include "ZVCrateEntities.h"
#include "ZVRememberedQuestion.h"

#include "ZVExtensions.h"

#include "ZVAccountAccessor.h"
#include "ZVChart.h"
#include "ZVChartOrderItem.h"
#include "ZVErrors.h"
#include "ZVItem.h"
#include "ZVOrder.h"
#include "ZVRelease.h"
#include "ZVReleaseOrderItem.h"
#include "ZVTrack.h"
#include "ZVTrackOrderItem.h"

#include "foundation/UserDefaults.h"
#include "objectstore/ManagedObjectContext.h"
#include "ui/Alert.h"

namespace {

// These are compared with the operation passed to the callbacks, so they must match the accessor's
// names exactly. A finished operation with an unknown name starts no next step, and the chain
// would stand still.
constexpr QLatin1StringView kOrderDetails{"orderDetails"};
constexpr QLatin1StringView kClearCrate{"clearCrate"};
constexpr QLatin1StringView kAddItemToCrate{"addItemToCrate"};
constexpr QLatin1StringView kConfirmPurchase{"confirmPurchase"};
constexpr QLatin1StringView kTrackOrderItems{"trackOrderItems"};
constexpr QLatin1StringView kReleaseOrderItems{"releaseOrderItems"};
constexpr QLatin1StringView kChartOrderItems{"chartOrderItems"};
constexpr QLatin1StringView kUpdateItemFormat{"updateItemFormat"};

zv::UserDefaults &uploaderDefaults()
{
    return zv::UserDefaults::standard();
}

// The store says the item is in the cart already.
bool isAlreadyInOrder(const ZVMessage &message)
{
    // Either sign is enough, the message's value or its name. Callers treat this as success and go
    // on to the next item.
    return message.value() == QLatin1String("Already in order")
           || message.name() == QLatin1String("itemsFoundInOrderForm");
}

bool isInvalidLogin(const zv::Error &error, const ZVMessage &message)
{
    return error.code() == ZVErrorCode::Login
           && message.displayHeader() == QLatin1String("Invalid Login");
}

// The store speaks of MP4 files as "m4a"; entries say "mp4".
QString entryFormatOfLine(const QString &format)
{
    return format == QLatin1String("m4a") ? QStringLiteral("mp4") : format;
}

QList<ZVOrderItemPtr> linesOf(const QVariant &result)
{
    QList<ZVOrderItemPtr> lines;
    for (const QVariant &value : result.toList()) {
        if (const auto line = zvObjectFromVariant<ZVOrderItem>(value))
            lines.append(line);
    }
    return lines;
}

} // namespace

ZVCrateUploader::ZVCrateUploader(ZVCrateUploaderDelegate *delegate, QObject *parent)
    : QObject(parent)
{
    setDelegate(delegate);
    // This is a starting capacity and no limit; a larger crate makes the list grow.
    _items.reserve(50);
}

ZVCrateUploader::~ZVCrateUploader()
{
    // A request that outlives this object must not call back into it.
    for (const auto &request : _requests)
        request->setDelegate(nullptr);
    // An uploader destroyed in mid-run would otherwise leave the crate locked. After finish, fail
    // or cancel _running is false, and the lock is not touched again.
    if (_running)
        setLocked(false);
}

ZVCrateUploaderDelegate *ZVCrateUploader::delegate() const
{
    return _delegate.get();
}

void ZVCrateUploader::setDelegate(ZVCrateUploaderDelegate *delegate)
{
    _delegate.set(delegate);
}

void ZVCrateUploader::uploadCrate(const zv::ManagedObjectPtr &crate)
{
    // Both flags are set before the first request, because the callbacks drop answers unless the
    // run is on and not cancelled.
    _running = true;
    _isCancelled = false;
    // The crate has to be set before setLocked and fillItemsFromCrate, which both work on _crate.
    _crate = crate;
    sendStart(tr("Checking Trackmoor crate..."), 0, true);
    setLocked(true);
    fillItemsFromCrate();
    checkCart();
}

void ZVCrateUploader::cancel()
{
    // A second cancel does nothing, so the delegate is told once per run. Requests under way are
    // not stopped here; their answers are ignored when they come.
    if (_isCancelled)
        return;
    _isCancelled = true;
    setLocked(false);
    _running = false;
    // The delegate is told last, when the lock and the flags are already in their final state.
    if (ZVCrateUploaderDelegate *receiver = delegate())
        receiver->uploadWasCancelled(this);
}

std::shared_ptr<ZVAccountAccessor> ZVCrateUploader::newRequest(const QVariant &userInfo)
{
    _requests.erase(std::remove_if(_requests.begin(), _requests.end(),
                                   [](const auto &request) { return request->isFinished(); }),
                    _requests.end());
    auto request = std::make_shared<ZVAccountAccessor>(this, true, true);
    // The user info carries the item being sent, which lets requestDidFail tell which item an
    // error belongs to.
    request->setUserInfo(userInfo);
    _requests.append(request);
    return request;
}

void ZVCrateUploader::fillItemsFromCrate()
{
    _items.clear();
    if (_crate) {
        // The order of this list is the order of upload: tracks, then releases, then charts.
        for (const char *relationship : {"tracks", "releases", "charts"}) {
            for (const zv::ManagedObjectPtr &entry :
                 _crate->objectsForKey(QString::fromLatin1(relationship))) {
                // An entry without a store object is left out, and so is not counted in the total
                // either.
                if (const auto item = ZVCrateEntry::object(*entry))
                    _items.append(item);
            }
        }
    }
    // The total is fixed here because _items shrinks as the upload goes on: with 12 items the
    // delegate is told 12 for the first and for the last.
    _taskCount = int(_items.size());
}

void ZVCrateUploader::checkCart()
{
    auto request = newRequest();
    // The decision to clear or append needs the cart as it is now, not a cached one.
    request->setUseCache(false);
    request->orderDetails();
}

void ZVCrateUploader::decideOnFullCart()
{
    const ZVRememberedQuestion question{QStringLiteral("clearTrackmoorCrateAlertSuppress"),
                                        QStringLiteral("clearTrackmoorCrate")};
    const bool clear = question.ask(tr("There are already items in your Trackmoor crate. Do you "
                                       "wish to append too or clear your crate?"),
                                    tr("Clear"), tr("Append"));
    // The upload may have been cancelled while the question was open.
    if (_isCancelled)
        return;
    // After clearing, the first item waits for the store's answer, so that the clearing cannot
    // remove items just added.
    if (clear)
        newRequest()->clearCrate();
    else
        addNextItem();
}

void ZVCrateUploader::addNextItem()
{
    if (_isCancelled)
        return;
    // Each call sends one item, and its answer leads back here. With three items the first three
    // calls send them, and the fourth finds the list empty and moves on to the formats.
    if (_items.isEmpty()) {
        sendStart(tr("Verifying audio format..."), 0, true);
        // The pages are appended to these lists, so lines left from an earlier pass, such as one
        // before a log-in, would be checked twice.
        _trackOrderItems.clear();
        _releaseOrderItems.clear();
        _chartOrderItems.clear();
        requestOrderLines(&ZVAccountAccessor::trackOrderItems);
        return;
    }
    const ZVItemPtr item = _items.takeFirst();
    sendStart(tr("Uploading - %1").arg(item->name()), _taskCount, false);
    newRequest(zvObjectVariant(item))->addItemToCrate(item);
}

void ZVCrateUploader::requestOrderLines(void (ZVAccountAccessor::*lines)())
{
    auto request = newRequest();
    // The lines must include the items this run has just added, which a cached answer could lack.
    request->setUseCache(false);
    (request.get()->*lines)();
}

void ZVCrateUploader::verifyFormats()
{
    _lines.clear();
    // Without a crate or its context no entry can be looked up; the loops then skip each line and
    // the upload finishes with no corrections.
    zv::ManagedObjectContext *context = _crate ? _crate->managedObjectContext() : nullptr;
    const struct
    {
        const QList<ZVOrderItemPtr> *lines;
        const char *templateName;
    } kinds[] = {{&_trackOrderItems, "trackInCrateForIdentifier"},
                 {&_releaseOrderItems, "releaseInCrateForIdentifier"},
                 {&_chartOrderItems, "chartInCrateForIdentifier"}};
    for (const auto &kind : kinds) {
        for (const ZVOrderItemPtr &line : *kind.lines) {
            const ZVItemPtr item = CrateFileReader::itemOfLine(line);
            if (!context || !item)
                continue;
            const zv::ManagedObjectPtr entry = ZVExtensions::fetchFirstFor(
                *context, item->identifier(), QString::fromLatin1(kind.templateName));
            // A cart line with no matching entry keeps its format, as may happen when the user
            // chose to append to a cart in use.
            if (!entry)
                continue;
            const QString format = ZVCrateEntry::audioFormat(*entry);
            // An entry in "mp4" and a line in "m4a" compare as equal and need no request. An entry
            // in "wav" and a line in "mp3" differ, so the line is set to "wav" and queued.
            if (format != entryFormatOfLine(line->format())) {
                line->setFormat(format);
                _lines.append(line);
            }
        }
    }
    // The total now counts lines to correct instead of items to upload: 12 items with 2 differing
    // formats give a total of 2.
    _taskCount = int(_lines.size());
    correctNextLine();
}

void ZVCrateUploader::correctNextLine()
{
    if (_isCancelled)
        return;
    // This ends the upload both after the last correction and at once when no format differed.
    if (_lines.isEmpty()) {
        finish();
        return;
    }
    const ZVOrderItemPtr line = _lines.takeFirst();
    sendStart(tr("Updating audio format - %1").arg(line->name()), _taskCount, false);
    newRequest()->updateItemFormat(line);
}

void ZVCrateUploader::finish()
{
    // The crate is unlocked before the delegate hears of the end, so the delegate finds it ready
    // for use.
    setLocked(false);
    _running = false;
    if (ZVCrateUploaderDelegate *receiver = delegate())
        receiver->uploadDidFinish(this);
}

void ZVCrateUploader::fail(const zv::Error &error, const ZVItemPtr &item)
{
    // The error is stored before the delegate is called, since uploadDidFail passes the uploader
    // and the item but not the error.
    _error = error;
    setLocked(false);
    _running = false;
    if (ZVCrateUploaderDelegate *receiver = delegate())
        receiver->uploadDidFail(this, item);
}

void ZVCrateUploader::loginWithMessage(const QString &message, const QString &info, bool failed)
{
    // The one log-in path, never a prompt of our own inside a store callback.
    ZVApplication::logIn(this, message, info, failed,
                         [this](const ZVLoginDetailsController::LogInResult &result) {
                             // The run may have ended while the log-in was open, and must not be
                             // started again by its result.
                             if (_isCancelled || !_running)
                                 return;
                             // Without a session the run ends as a failure; the item is null
                             // because no single item caused it.
                             if (!result.loggedIn()) {
                                 setLocked(false);
                                 _running = false;
                                 if (ZVCrateUploaderDelegate *receiver = delegate())
                                     receiver->uploadDidFail(this, nullptr);
                                 return;
                             }
                             afterLogIn();
                         });
}

void ZVCrateUploader::afterLogIn()
{
    // Everything the crate holds goes again: what the cart has kept comes back as already in
    // it and is skipped, and a cart cleared now loses nothing.
    fillItemsFromCrate();
    // The chain begins again at the cart check, so the question about a full cart can come up once
    // more if items had already been sent.
    checkCart();
}

int ZVCrateUploader::confirmPurchase(const ZVItemPtr &item)
{
    zv::Alert alert;
    alert.setStyle(zv::Alert::Warning);
    alert.setMessageText(tr("Confirm purchase"));
    alert.setInformativeText(tr("You have already purchased the item %1.  Are you sure you want "
                                "to buy it again?")
                                 .arg(item ? item->name() : QString()));
    const int no = alert.addButton(tr("No"));
    const int yes = alert.addButton(tr("Yes"));
    alert.addButton(tr("Cancel"));
    const int response = alert.runModal(ZVApplication::mainWindow());
    // A response that is neither No nor Yes counts as Cancel. No skips this item, while Cancel
    // ends the whole upload.
    return response == no ? No : response == yes ? Yes : Cancel;
}

void ZVCrateUploader::setLocked(bool locked)
{
    // A crate that no longer has a context is left alone, as there is no store behind it to
    // change.
    if (_crate && _crate->managedObjectContext())
        ZVVirtualCrate::setLocked(*_crate, locked);
}

void ZVCrateUploader::sendStart(const QString &task, int totalTasks, bool isIndeterminate)
{
    if (ZVCrateUploaderDelegate *receiver = delegate())
        receiver->uploadDidStart(this, task, totalTasks, isIndeterminate);
}

void ZVCrateUploader::requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                                       const QString &operation)
{
    if (_isCancelled || !_running)
        return;
    if (operation == kOrderDetails) {
        const auto order = zvObjectFromVariant<ZVOrder>(result);
        // A missing or unreadable order counts as an empty cart, and the upload goes on without
        // asking.
        if (order && (order->tracks() > 0 || order->releases() > 0 || order->charts() > 0))
            decideOnFullCart();
        else
            addNextItem();
    } else if (operation == kClearCrate || operation == kAddItemToCrate
               || operation == kConfirmPurchase) {
        addNextItem();
    } else if (operation == kTrackOrderItems) {
        _trackOrderItems += linesOf(result);
        // The next kind is requested after the last page of this one; until then the pages collect
        // in the list.
        if (!accessor->moreResults())
            requestOrderLines(&ZVAccountAccessor::releaseOrderItems);
    } else if (operation == kReleaseOrderItems) {
        _releaseOrderItems += linesOf(result);
        if (!accessor->moreResults())
            requestOrderLines(&ZVAccountAccessor::chartOrderItems);
    } else if (operation == kChartOrderItems) {
        _chartOrderItems += linesOf(result);
        if (!accessor->moreResults())
            verifyFormats();
    } else if (operation == kUpdateItemFormat) {
        correctNextLine();
    }
}

void ZVCrateUploader::requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                                     const QString &operation)
{
    if (_isCancelled || !_running)
        return;
    const ZVMessage message = accessor->message();
    // This is null for requests sent without an item, such as the cart check or the line requests.
    const ZVItemPtr item = zvObjectFromVariant<ZVItem>(accessor->userInfo());
    // This is tested before the operation, so missing account details lead to the log-in whichever
    // request was refused.
    if (error.code() == ZVErrorCode::RegistrationAlert) {
        loginWithMessage(tr("Trackmoor account details required"),
                         tr("Zarvel requires you to enter your Trackmoor account details so "
                            "that it can access your crate."),
                         false);
    } else if (operation == kAddItemToCrate) {
        if (isAlreadyInOrder(message)) {
            // An item already in the cart is what the upload wants, so this error counts as done.
            // It is also how items sent before a log-in are passed over.
            addNextItem();
        } else if (message.name() == QLatin1String("alreadyPurchasedForm")) {
            switch (confirmPurchase(item)) {
            case Yes:
                // The alert runs modally, so a cancel may have come while it was open. The item
                // goes along again, so that a failed confirmation can still name it.
                if (!_isCancelled)
                    newRequest(zvObjectVariant(item))
                        ->confirmPurchase(message.commands().value(QStringLiteral("Continue")));
                break;
            case No:
                addNextItem();
                break;
            default:
                cancel();
                break;
            }
        } else {
            fail(error, item);
        }
    } else if (operation == kConfirmPurchase) {
        // A failed confirmation does not ask the user again: the item is either in the cart
        // already or the upload fails with it.
        if (isAlreadyInOrder(message))
            addNextItem();
        else
            fail(error, item);
    } else if (isInvalidLogin(error, message)) {
        loginWithMessage(tr("Failed to log in to Trackmoor"),
                         tr("Check that your account details are correct."), true);
    } else {
        // What is left ends the upload, and items not yet sent are not tried.
        fail(error, item);
    }
}
