/*
 * Brings a crate file or a shared crate into the store one item at a time. Both sources are parsed
 * on a background queue and meet in beginImport(), which makes the crate and fills _itemsToImport.
 * processItems() then takes one item and sends a request for it; the callback records the outcome,
 * and answered() calls processItems() again for the next. Items that are refused or not found are
 * kept with a reason and listed in a dialog at the end. _current and _request mark the one request
 * under way.
 */
#include "ZVCrateImportController.h"

#include "CrateFileReader.h"
#include "ZVCrateEntities.h"

#include "CratesLogging.h"
#include "AppControllerInterface.h"
#include "ZVCrateExportController.h"
#include "ZVCrateUtils.h"
#include "ZVFailedItemsDialog.h"

#include "ZVExtensions.h"
#include "ZVItemState.h"
#include "ZVRolloverButton.h"

#include "ZVChart.h"
#include "ZVChartAccessor.h"
#include "ZVChartOrderItem.h"
#include "ZVRelease.h"
#include "ZVReleaseAccessor.h"
#include "ZVReleaseOrderItem.h"
#include "ZVTrack.h"
#include "ZVTrackAccessor.h"
#include "ZVTrackOrderItem.h"

#include "foundation/MainThread.h"
#include "foundation/Operation.h"
#include "foundation/OperationQueue.h"
#include "foundation/UserDefaults.h"
#include "objectstore/ManagedObjectContext.h"
#include "ui/Alert.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString defaultFormat()
{
    return zv::UserDefaults::standard().stringForKey(QStringLiteral("defaultAudioFormat"));
}

// The format an entry takes: its file's when the crates know it, else the default.
QString knownFormat(const QString &format)
{
    // The comparison is exact, so an entry with an empty format or with "MP3" in capitals gets the
    // default too.
    if (format == QLatin1String("mp3") || format == QLatin1String("mp4")
        || format == QLatin1String("wav"))
        return format;
    return defaultFormat();
}

// Crate files and shared documents are read here, never on the main thread.
zv::OperationQueue &readingQueue()
{
    // Lives for the process; drained at quit with every other queue.
    static auto *queue = new zv::OperationQueue(1, QStringLiteral("crate import"));
    return *queue;
}

// Null when there is no main context yet; createCrateWithName() turns that into an alert.
zv::ManagedObjectPtr makeCrateInContext(const QString &name)
{
    zv::ManagedObjectContext *context = ZVApplication::context();
    if (!context)
        return nullptr;
    zv::ManagedObjectPtr crate = context->insertNewObjectForEntity(QStringLiteral("VirtualCrate"));
    ZVVirtualCrate::setName(*crate, name);
    ZVVirtualCrate::setDefault(*crate, false);
    ZVVirtualCrate::setDateCreated(*crate, QDateTime::currentDateTimeUtc());
    // The crate is stored before its first item arrives, which is why a cancelled import has to
    // delete it again.
    ZVExtensions::save(*context);
    return crate;
}

// Does nothing for a null crate or for one that no longer belongs to a context.
void removeCrateFromContext(const zv::ManagedObjectPtr &crate)
{
    zv::ManagedObjectContext *context = crate ? crate->managedObjectContext() : nullptr;
    if (!context)
        return;
    context->deleteObject(crate); // its entries go with it
    ZVExtensions::save(*context);
}

} // namespace

ZVCrateImportController::ZVCrateImportController(QObject *parent)
    : ZVModalTaskController(parent)
{
    loadSheet(QStringLiteral("CrateImport"));
}

ZVCrateImportController::~ZVCrateImportController()
{
    // The accessors report to this object through a delegate pointer. It is cleared here so that
    // an answer arriving later does not reach a destroyed controller.
    if (_request)
        _request->setDelegate(nullptr);
    if (_sharing)
        _sharing->setDelegate(nullptr);
}

void ZVCrateImportController::awakeFromNib()
{
    ZVModalTaskController::awakeFromNib();
    if (cancelButton())
        cancelButton()->setToolTip(tr("Cancel crate import"));
}

void ZVCrateImportController::importCrate()
{
    QString path;
    if (_openPanel) {
        path = _openPanel();
    } else {
        path = QFileDialog::getOpenFileName(ZVApplication::mainWindow(), tr("Import Crate"),
                                            QString(), tr("Crate files (*.crate)"));
    }
    if (path.isEmpty()) {
        end();
        return;
    }
    importCrateFromFile(path);
}

// Reads on the calling thread, unlike importCrateFromFile(). Both pointers must be valid; they are
// left untouched when the file cannot be read.
bool ZVCrateImportController::readCrateFile(const QString &path, QString *name,
                                            QList<ZVOrderItemPtr> *items)
{
    std::optional<CrateContents> contents = CrateFileReader::readCrateFile(path);
    if (!contents)
        return false;
    *name = contents->name;
    *items = contents->items;
    return true;
}

void ZVCrateImportController::importCrateFromFile(const QString &path)
{
    // Set before the file is read, because the sheet that shows the import appears only later, in
    // beginImport().
    _running = true;
    QPointer<ZVCrateImportController> self(this);
    readingQueue().addOperation(zv::BlockOperation::create([self, path] {
        // Held by a shared pointer so that the main-thread step can use the result after this
        // block has returned, without copying the item list.
        auto contents
            = std::make_shared<std::optional<CrateContents>>(CrateFileReader::readCrateFile(path));
        zv::runOnMainThread(
            [self, path, contents] {
                if (!self)
                    return;
                if (!*contents) {
                    self->showErrorWithMessage(
                        tr("Crate import failed"),
                        tr("The file %1 does not appear to be a valid Zarvel crate export file.")
                            .arg(path));
                    self->end();
                    return;
                }
                self->beginImport(**contents, false);
            },
            false);
    }));
}

void ZVCrateImportController::beginImport(const CrateContents &contents, bool sheetShown)
{
    // The limit below applies to the list that comes back from here, so the count in the alert is
    // this list's and may differ from the number of lines in the file.
    QList<ZVOrderItemPtr> items = CrateFileReader::distinctItems(contents.items);
    if (items.size() > kMaxImportItems) {
        showImportLimitAlert(contents.name, items.size());
        items.resize(kMaxImportItems);
    }
    // The user has already been told of a failure by createCrateWithName(), so only the end of the
    // run is left to do.
    if (!createCrateWithName(contents.name)) {
        end();
        return;
    }
    _itemsToImport = items;
    // Tells a crate that was empty from the start, which is kept, from one whose items all failed,
    // which is removed. It has to be noted now, as the list is used up during the import.
    _hadItems = !_itemsToImport.isEmpty();
    if (!sheetShown)
        showSheet();
    // Each item is worth 100, so 7 items make 700. An item that is refused or fails advances the
    // bar just as one that is added does.
    setDeterminate(100.0 * double(_itemsToImport.size()));
    processItems();
}

void ZVCrateImportController::showImportLimitAlert(const QString &name, qsizetype count)
{
    zv::Alert alert;
    alert.setMessageText(tr("Crate import limit reached"));
    // The first argument fills both places marked %1. The crate's name goes in last, so a name
    // that itself contains "%2" is not taken for a placeholder.
    alert.setInformativeText(tr("Only %1 items can be imported at once: the first %1 of the %2 "
                                "items of the crate \"%3\" are imported.")
                                 .arg(kMaxImportItems)
                                 .arg(count)
                                 .arg(name));
    alert.addButton(tr("OK"));
    alert.runModal(ZVApplication::mainWindow());
}

void ZVCrateImportController::importSharedCrateWithIdentifier(const QString &identifier)
{
    _running = true;
    _sharing = QFAccessor::create(this);
    _sharing->crateWithIdentifier(identifier);
    // The sheet goes up during the fetch, so beginImport() is later told not to show it again. The
    // bar is indeterminate until the number of items is known.
    showSheet();
    setIndeterminate();
    setProgressText(tr("Fetching crate..."));
}

void ZVCrateImportController::qfAccessorDidFail(QFAccessor *, const zv::Error &error)
{
    showErrorWithMessage(tr("Failed to import shared crate"), error.localizedDescription());
    end();
}

void ZVCrateImportController::qfAccessorDidFinish(QFAccessor *, const QVariantMap &result)
{
    // No crate has been made at this point, so a cancel has nothing to undo.
    if (cancelled()) {
        end();
        return;
    }
    processSharedCrate(result);
}

void ZVCrateImportController::processSharedCrate(const QVariantMap &answer)
{
    const QVariant content = answer.value(QStringLiteral("content"));
    // Read on the main thread and passed to the queue as a value, so the worker does not go to the
    // preferences itself.
    const QString format = defaultFormat();
    QPointer<ZVCrateImportController> self(this);
    readingQueue().addOperation(zv::BlockOperation::create([self, content, format] {
        auto contents = std::make_shared<std::optional<CrateContents>>();
        // Content of another type leaves the result empty, which ends in the same alert as text
        // that cannot be parsed.
        if (content.metaType() == QMetaType::fromType<QString>())
            *contents = CrateFileReader::readSharedCrate(content.toString(), format);
        zv::runOnMainThread(
            [self, contents] {
                if (!self)
                    return;
                // Asked a second time because the sheet stays up while the text is parsed, and the
                // user can cancel in between.
                if (self->cancelled()) {
                    self->end();
                    return;
                }
                if (!*contents) {
                    self->showErrorWithMessage(tr("Failed to import shared crate"),
                                               tr("The shared crate could not be read."));
                    self->end();
                    return;
                }
                self->beginImport(**contents, true);
            },
            false);
    }));
}

bool ZVCrateImportController::createCrateWithName(const QString &name)
{
    _crate = _crateMaker ? _crateMaker(name) : makeCrateInContext(name);
    if (_crate) {
        // A crate from _crateMaker may not be saved yet; one made by makeCrateInContext() already
        // is.
        if (zv::ManagedObjectContext *context = _crate->managedObjectContext())
            ZVExtensions::save(*context);
        return true;
    }
    showErrorWithMessage(tr("Crate import failed"), tr("Unable to create a new crate."));
    return false;
}

// Called on a cancel and when nothing came in. The pointer is dropped at the end so that the
// deleted crate is not used again.
void ZVCrateImportController::removeCrate()
{
    if (_crateRemover)
        _crateRemover(_crate);
    else
        removeCrateFromContext(_crate);
    _crate.reset();
}

// If 5 items were listed and all 5 were refused, the new crate goes; if one came in, or the file
// listed none, it stays. A crate deleted by someone else in the meantime is left alone.
void ZVCrateImportController::removeCrateIfNothingCameIn()
{
    if (!_hadItems || !_crate || _crate->isDeleted())
        return;
    for (const char *entries : {"tracks", "releases", "charts"}) {
        if (_crate->countOfObjects(QString::fromLatin1(entries)) > 0)
            return;
    }
    removeCrate();
}

void ZVCrateImportController::processItems()
{
    // Loops only over items that need no request. As soon as a request is sent the function
    // returns, and answered() enters it again for the next item, so requests never overlap.
    while (true) {
        // Checked before each item. A cancel also discards the items already added, because the
        // whole crate is deleted.
        if (cancelled()) {
            closeSheet();
            removeCrate();
            end();
            return;
        }
        if (_itemsToImport.isEmpty()) {
            // The sheet is closed before the dialog opens, and end() comes last, after the user
            // has dismissed the list.
            closeSheet();
            removeCrateIfNothingCameIn();
            if (!_itemsNotImported.isEmpty())
                showItemsNotImportedDialog();
            end();
            return;
        }
        _current = _itemsToImport.takeFirst();
        const ZVItemPtr item = CrateFileReader::itemOfLine(_current);
        const std::optional<qint64> identifier = item->identifierValue();
        // A missing identifier, 0 and -3 are all turned away here. The item still advances the
        // bar, so the total stays right.
        if (!identifier || *identifier <= 0) {
            // Nothing is asked of the store for an identifier that names no item.
            _itemsNotImported.append({item, tr("Item not found in Trackmoor")});
            advanceProgress(100.0);
            continue;
        }
        if (std::dynamic_pointer_cast<ZVTrackOrderItem>(_current)) {
            setProgressText(tr("Validating track \"%1\"...").arg(item->name()));
            auto request = std::make_shared<ZVTrackAccessor>(this, true, true);
            // Stored before the request is sent, because answers are accepted only from the
            // accessor in _request, however soon they arrive. The other two branches keep the same
            // order.
            _request = request;
            request->setUseCache(false);
            request->trackDetailsWithIdentifier(*identifier);
        } else if (std::dynamic_pointer_cast<ZVReleaseOrderItem>(_current)) {
            setProgressText(tr("Validating release \"%1\"...").arg(item->name()));
            auto request = std::make_shared<ZVReleaseAccessor>(this, true, true);
            _request = request;
            request->setUseCache(false);
            request->releaseDetailsWithIdentifier(*identifier);
        } else {
            // Any line that is neither a track nor a release is requested as a chart, so a new
            // kind of order item needs its own branch above this one.
            setProgressText(tr("Validating chart \"%1\"...").arg(item->name()));
            auto request = std::make_shared<ZVChartAccessor>(this, true, true);
            _request = request;
            request->setUseCache(false);
            request->chartDetailsWithIdentifier(*identifier);
        }
        return;
    }
}

void ZVCrateImportController::requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                                               const QString &)
{
    // Drops an answer from an earlier accessor, and a second answer for an item already dealt
    // with, since answered() clears _current. Without this, one item could be counted twice and
    // the next one skipped.
    if (accessor != _request.get() || !_current)
        return;
    const auto fetched = zvObjectFromVariant<ZVItem>(result);
    if (!fetched) {
        // Nothing was fetched, so the list shows the item as the crate file describes it.
        _itemsNotImported.append(
            {CrateFileReader::itemOfLine(_current), tr("Item not found in Trackmoor")});
    } else {
        QString reason;
        if (!ZVItemState::canPurchase(*fetched, &reason)) {
            _itemsNotImported.append({fetched, reason});
        } else if (const zv::ManagedObjectPtr entry = ZVCrateUtils::addToCrate(_crate, fetched)) {
            // The format comes from the crate file's line and not from the fetched item. The save
            // that follows is made for each item, so entries are stored as they arrive.
            ZVCrateEntry::setAudioFormat(*entry, knownFormat(_current->format()));
            if (zv::ManagedObjectContext *context = entry->managedObjectContext())
                ZVExtensions::save(*context);
        }
    }
    answered();
}

void ZVCrateImportController::requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                                             const QString &)
{
    if (accessor != _request.get() || !_current)
        return;
    // One failed request does not stop the import: the item is listed with the error's text and
    // the next one is tried.
    _itemsNotImported.append({CrateFileReader::itemOfLine(_current), error.localizedDescription()});
    answered();
}

void ZVCrateImportController::answered()
{
    // Must come before processItems(), which puts the next item in _current; clearing it
    // afterwards would make that item's answer look stale. The bar moves first too, since
    // processItems() may close the sheet.
    _current.reset();
    advanceProgress(100.0);
    processItems();
}

void ZVCrateImportController::showErrorWithMessage(const QString &message,
                                                   const QString &information)
{
    closeSheetWithFailure(message, information);
}

void ZVCrateImportController::showItemsNotImportedDialog()
{
    runFailedItemsDialog(makeItemsNotImportedDialog(_itemsNotImported, ZVApplication::mainWindow()),
                         _dialogRunner);
}

void ZVCrateImportController::end()
{
    // Cleared first, so that whatever the base class's end() sets off already sees the import as
    // over.
    _running = false;
    ZVModalTaskController::end();
}

QDialog *ZVCrateImportController::makeItemsNotImportedDialog(const QList<NotImported> &items, QWidget *parent)
{
    return makeFailedItemsDialog({QStringLiteral("ItemsNotImported"),
                                  tr("Unable to import all items"),
                                  QStringLiteral("itemsNotImportedView")},
                                 items, parent);
}
