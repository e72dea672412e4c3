#pragma once

#include "ZVAccessorDelegate.h"
#include "ZVInterfacePointer.h"
#include "ZVModelTypes.h"

#include "foundation/Error.h"
#include "objectstore/ManagedObject.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class ZVAccessor;
class ZVAccountAccessor;
class ZVCrateUploader;

// Hears how an upload goes, on the main thread. The delegate must also be a QObject: the
// uploader keeps it as a back reference and sends nothing once it is gone.
class ZVCrateUploaderDelegate
{
public:
    virtual ~ZVCrateUploaderDelegate() = default;

    // At the start of every phase and of every item: the progress text, the number of tasks
    // of the phase, and whether the progress is indeterminate.
    virtual void uploadDidStart(ZVCrateUploader *uploader, const QString &task, int totalTasks,
                                bool isIndeterminate)
        = 0;
    virtual void uploadDidFinish(ZVCrateUploader *uploader) { Q_UNUSED(uploader) }
    virtual void uploadWasCancelled(ZVCrateUploader *uploader) { Q_UNUSED(uploader) }
    // The upload ended in failure (error() holds it) with the item whose request failed, or
    // without an item (a failed cart request, or the password prompt cancelled).
    virtual void uploadDidFail(ZVCrateUploader *uploader, const ZVItemPtr &item)
    {
        Q_UNUSED(uploader)
        Q_UNUSED(item)
    }
};

// Sends one crate to the store account's cart, one request at a time on the main thread:
// checks the cart (asking whether to append to or clear one that holds items), adds every
// item of the crate (asking again about items bought before), reads back the cart's track,
// release and chart lines and changes the audio format of each line whose crate entry has
// another one. A refused log-in asks for the password and goes on from the cart check. The
// crate is locked while the upload runs and unlocked however it ends. One upload per
// uploader. Main thread only.
class ZVCrateUploader : public QObject, public ZVAccessorDelegate
{
    Q_OBJECT

public:
    explicit ZVCrateUploader(ZVCrateUploaderDelegate *delegate, QObject *parent = nullptr);
    ~ZVCrateUploader() override;

    void uploadCrate(const zv::ManagedObjectPtr &crate);
    // Ends the upload at once: the crate is unlocked and only uploadWasCancelled is sent; the
    // answer of the request in flight is ignored.
    void cancel();

    zv::ManagedObjectPtr crate() const { return _crate; }
    void setCrate(const zv::ManagedObjectPtr &crate) { _crate = crate; }
    zv::Error error() const { return _error; }
    void setError(const zv::Error &error) { _error = error; }
    ZVCrateUploaderDelegate *delegate() const;
    void setDelegate(ZVCrateUploaderDelegate *delegate);
    bool running() const { return _running; }
    void setRunning(bool running) { _running = running; }
    bool isCancelled() const { return _isCancelled; }

    // ZVAccessorDelegate
    void requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                          const QString &operation) override;
    void requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                        const QString &operation) override;

    // The answers of the purchase question.
    enum PurchaseAnswer { Yes = 0, No = 1, Cancel = 2 };

private:
    std::shared_ptr<ZVAccountAccessor> newRequest(const QVariant &userInfo = {});
    void fillItemsFromCrate();
    void checkCart();
    void decideOnFullCart();
    void addNextItem();
    // Asks the cart afresh for one kind's lines (trackOrderItems, ...).
    void requestOrderLines(void (ZVAccountAccessor::*lines)());
    void verifyFormats();
    void correctNextLine();
    void finish();
    void fail(const zv::Error &error, const ZVItemPtr &item);
    void loginWithMessage(const QString &message, const QString &info, bool failed);
    // After a log-in: the upload starts again from the cart check.
    void afterLogIn();
    int confirmPurchase(const ZVItemPtr &item);
    void setLocked(bool locked);
    void sendStart(const QString &task, int totalTasks, bool isIndeterminate);

    ZVInterfacePointer<ZVCrateUploaderDelegate> _delegate;
    zv::Error _error;
    QList<ZVItemPtr> _items;      // the items still to add
    QList<ZVOrderItemPtr> _lines; // the cart lines whose format is still to change
    QList<ZVOrderItemPtr> _trackOrderItems;
    QList<ZVOrderItemPtr> _releaseOrderItems;
    QList<ZVOrderItemPtr> _chartOrderItems;
    bool _running = false;
    bool _isCancelled = false;
    zv::ManagedObjectPtr _crate;
    int _taskCount = 0;
    // The requests made, kept until they have delivered; one of them is in flight.
    QList<std::shared_ptr<ZVAccessor>> _requests;
};
