#pragma once

#include "ZVFailedItemsDialog.h"
#include "ZVModalTaskController.h"

#include "QFAccessor.h"

#include "ZVAccessorDelegate.h"
#include "ZVModelTypes.h"

#include "objectstore/ManagedObject.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QDialog;
class QWidget;
class ZVAccessor;
struct CrateContents;

// Turns a crate file or a shared crate into a new local crate. Nothing stored is trusted:
// every item is fetched again from the store by its identifier, checked against the purchase
// rules and added under the crate rules, one request at a time, in the format its file gave
// it (a format other than "mp3", "mp4" or "wav", and every item of a shared crate, takes
// "defaultAudioFormat"). An item named several times is asked for once, and at most
// kMaxImportItems items are imported (the user is told when a crate holds more). Files and
// shared documents are read on a worker. Items that fail are listed in a closing dialog.
// Cancel removes the new crate with what entered it. One import per controller; done() tells
// when it is over. Main thread only.
class ZVCrateImportController : public ZVModalTaskController,
                                public ZVAccessorDelegate,
                                public QFAccessorDelegate
{
    Q_OBJECT

public:
    // An item that was not imported, and why.
    using NotImported = ZVFailedItem;

    // The most items one import checks against the store, one request each.
    static constexpr qsizetype kMaxImportItems = 1000;

    explicit ZVCrateImportController(QObject *parent = nullptr);
    ~ZVCrateImportController() override;

    // Asks for a crate file and imports it; cancelled: nothing happens.
    void importCrate();
    void importCrateFromFile(const QString &path);
    void importSharedCrateWithIdentifier(const QString &identifier);

    bool isRunning() const { return _running; }

    // Reads a crate file (CrateFileReader::readCrateFile): its name and its order items of the
    // three kinds. False for anything else.
    static bool readCrateFile(const QString &path, QString *name, QList<ZVOrderItemPtr> *items);
    zv::ManagedObjectPtr crate() const { return _crate; }
    QList<NotImported> itemsNotImported() const { return _itemsNotImported; }

    // The closing dialog "Unable to import all items" with the table of the items (name,
    // reason); owned by the caller.
    static QDialog *makeItemsNotImportedDialog(const QList<NotImported> &items,
                                               QWidget *parent = nullptr);

    // How this import's open panel and closing dialog are shown; unset: the file dialog, and
    // the closing dialog run modally.
    using OpenPanel = std::function<QString()>;
    void setOpenPanel(OpenPanel panel) { _openPanel = std::move(panel); }
    using DialogRunner = std::function<void(QDialog *dialog)>;
    void setDialogRunner(DialogRunner runner) { _dialogRunner = std::move(runner); }
    // How the new crate is made and how a cancelled import removes it; unset: straight in the
    // main context.
    using CrateMaker = std::function<zv::ManagedObjectPtr(const QString &name)>;
    using CrateRemover = std::function<void(const zv::ManagedObjectPtr &crate)>;
    void setCrateMaker(CrateMaker maker) { _crateMaker = std::move(maker); }
    void setCrateRemover(CrateRemover remover) { _crateRemover = std::move(remover); }

    // ZVAccessorDelegate
    void requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                          const QString &operation) override;
    void requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                        const QString &operation) override;
    // QFAccessorDelegate
    void qfAccessorDidFinish(QFAccessor *accessor, const QVariantMap &result) override;
    void qfAccessorDidFail(QFAccessor *accessor, const zv::Error &error) override;

protected:
    void awakeFromNib() override;

private:
    OpenPanel _openPanel;
    DialogRunner _dialogRunner;
    CrateMaker _crateMaker;
    CrateRemover _crateRemover;

    bool createCrateWithName(const QString &name);
    // Makes the crate and checks the crate's distinct items, up to the limit.
    void beginImport(const CrateContents &contents, bool sheetShown);
    void showImportLimitAlert(const QString &name, qsizetype count);
    void removeCrate();
    // An import of items none of which came in (each lies in a crate already, is gone from
    // the store or may not be bought) leaves no empty crate behind; the closing dialog says
    // why. An import of no items keeps its empty crate.
    void removeCrateIfNothingCameIn();
    void processSharedCrate(const QVariantMap &answer);
    void processItems();
    void answered();
    void showItemsNotImportedDialog();
    void showErrorWithMessage(const QString &message, const QString &information);
    void end();

    QList<ZVOrderItemPtr> _itemsToImport;
    QList<NotImported> _itemsNotImported;
    zv::ManagedObjectPtr _crate;
    std::shared_ptr<ZVAccessor> _request;
    ZVOrderItemPtr _current;
    std::shared_ptr<QFAccessor> _sharing;
    bool _running = false;
    bool _hadItems = false;
};
