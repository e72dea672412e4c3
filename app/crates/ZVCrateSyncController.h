#pragma once

#include "ZVFailedItemsDialog.h"
#include "ZVModalTaskController.h"

#include "ZVAccessorDelegate.h"
#include "ZVModelTypes.h"

#include "objectstore/ManagedObject.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class QDialog;
class QTableWidget;
class QWidget;
class ZVAccessor;

// Fills a local crate from the store account's cart: reads the cart's track, release and
// chart lines page by page and adds every line's item that may be bought to the crate under
// the crate rules, each entry in its line's audio format. Items that cannot be added are
// listed with their reason in a dialog at the end. A refused log-in asks for the password
// and starts over from the tracks. One run per controller. Main thread only.
class ZVCrateSyncController : public ZVModalTaskController, public ZVAccessorDelegate
{
    Q_OBJECT

public:
    // An item that was not added, and why.
    using NotSynced = ZVFailedItem;

    explicit ZVCrateSyncController(QObject *parent = nullptr);
    ~ZVCrateSyncController() override;

    // Remembers the crate, shows the sheet and fetches the track lines.
    void syncCrate(const zv::ManagedObjectPtr &crate);

    zv::ManagedObjectPtr crate() const { return _crate; }
    QList<NotSynced> itemsNotSynced() const { return _itemsNotSynced; }
    // Whether the run is over (finished, failed or cancelled).

    // The closing dialog "Unable to sync all items" with the table of the items (name,
    // reason); owned by the caller.
    static QDialog *makeItemsNotSyncedDialog(const QList<NotSynced> &items,
                                             QWidget *parent = nullptr);
    // How this run's closing dialog is shown; empty: run modally.
    using DialogRunner = std::function<void(QDialog *dialog)>;
    void setDialogRunner(DialogRunner runner) { _dialogRunner = std::move(runner); }

    // ZVAccessorDelegate
    void requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                          const QString &operation) override;
    void requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                        const QString &operation) override;

protected:
    void awakeFromNib() override;

private:
    enum class Kind { Track, Release, Chart };
    DialogRunner _dialogRunner;
    void requestLines(Kind kind);
    void processLines(const QVariant &result, Kind kind);
    void finaliseSync();
    void loginWithMessage(const QString &message, const QString &info, bool failed);

    zv::ManagedObjectPtr _crate;
    QList<NotSynced> _itemsNotSynced;
    // The items this run added, by kind and identifier: a restart after a log-in skips them.
    QSet<QString> _added;
    QList<std::shared_ptr<ZVAccessor>> _requests;
};
