/*
 * Runs the check-out of a crate for its controller: shows a progress sheet, hands the crate to an
 * uploader and answers the reports on the upload with sheet updates, alerts and clean-up.
 * checkOut() turns the controller's actions off; uploadDidFinish(), uploadWasCancelled() and
 * uploadDidFail() turn them on again, so a started upload has to end in one of these. The sheet is
 * built on first use and kept for later uploads. After a success the uploaded crate may be
 * emptied, and the user is offered a visit to the store's web site.
 */
#include "ZVCrateCheckOut.h"

#include "CratesLogging.h"
#include "ZVCrateController.h"
#include "AppControllerInterface.h"
#include "ZVCrateProgressView.h"
#include "ZVCrateUploader.h"
#include "ZVCrateUtils.h"
#include "ZVExtensions.h"
#include "ZVRememberedQuestion.h"
#include "ZVWorkspace.h"

#include "ImageNamed.h"
#include "ZVRolloverButton.h"

#include "ZVItem.h"

#include "foundation/Logging.h"
#include "foundation/UserDefaults.h"
#include "objectstore/ManagedObjectContext.h"
#include "ui/Alert.h"
#include "ui/Sheet.h"

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr QLatin1StringView kCheckOutClassName{"ZVCrateController"};

zv::UserDefaults &checkOutDefaults()
{
    return zv::UserDefaults::standard();
}

} // namespace

ZVCrateCheckOut::ZVCrateCheckOut(ZVCrateController &controller)
    : _controller(controller)
{}

ZVCrateCheckOut::~ZVCrateCheckOut()
{
    // The sheet is created without a parent and is detached from its window when closed, so it has
    // to be deleted here; its child widgets go with it.
    delete _uploadSheet.data();
}

// --- the upload sheet -----------------------------------------------------------------------

void ZVCrateCheckOut::buildUploadSheet()
{
    auto *sheet = new QDialog;
    sheet->setObjectName(QStringLiteral("uploadSheet"));
    sheet->setMinimumWidth(420);
    sheet->setStyleSheet(QStringLiteral("QDialog#uploadSheet { border: 1px solid palette(dark); "
                                        "border-top: none; }"));
    auto *panel = new ZVCrateProgressView(sheet);
    panel->setObjectName(QStringLiteral("uploadProgressView"));
    _uploadProgressIndicator = new QProgressBar(panel);
    _uploadProgressIndicator->setObjectName(QStringLiteral("uploadProgressIndicator"));
    _uploadProgressIndicator->setTextVisible(false);
    _uploadProgressLabel = new QLabel(panel);
    _uploadProgressLabel->setObjectName(QStringLiteral("uploadProgressLabel"));
    _uploadProgressLabel->setTextFormat(Qt::PlainText);
    _uploadProgressLabel->setMinimumWidth(360);
    _uploadCancelButton = new ZVRolloverButton(panel);
    _uploadCancelButton->setObjectName(QStringLiteral("uploadCancelButton"));
    _uploadCancelButton->setNormalImage(zvImageNamed(QStringLiteral("close_22")));
    _uploadCancelButton->setRolloverImage(zvImageNamed(QStringLiteral("close_rollover_22")));
    _uploadCancelButton->setPressedImage(zvImageNamed(QStringLiteral("close_pressed_22")));
    _uploadCancelButton->setToolTip(tr("Cancel upload"));
    ZVCrateController *controller = &_controller;
    ZVRolloverButton *cancel = _uploadCancelButton;
    // The controller is the connection's context, so Qt drops the connection when the controller
    // goes. The lambda holds the controller and the button, not this object.
    QObject::connect(cancel, &QAbstractButton::clicked, controller,
                     [controller, cancel] { controller->cancelCheckOut(cancel); });
    ZVCrateProgressView::layOutPanel(panel, _uploadProgressIndicator, _uploadCancelButton,
                                     _uploadProgressLabel);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(panel);
    _uploadSheet = sheet;
}

QDialog *ZVCrateCheckOut::uploadSheet()
{
    // The bar stands for the whole sheet: buildUploadSheet() sets all the parts together, and the
    // accessors below call this first so that their part exists.
    if (!_uploadProgressIndicator)
        buildUploadSheet();
    return _uploadSheet;
}

QProgressBar *ZVCrateCheckOut::uploadProgressIndicator()
{
    uploadSheet();
    return _uploadProgressIndicator;
}

QLabel *ZVCrateCheckOut::uploadProgressLabel()
{
    uploadSheet();
    return _uploadProgressLabel;
}

ZVRolloverButton *ZVCrateCheckOut::uploadCancelButton()
{
    uploadSheet();
    return _uploadCancelButton;
}

void ZVCrateCheckOut::closeUploadSheet()
{
    // Goes through the accessor, so closing a sheet that was never opened builds it and then finds
    // it hidden.
    QProgressBar *indicator = uploadProgressIndicator();
    if (indicator->maximum() == 0)
        indicator->setRange(0, 1); // an empty busy bar stops moving
    if (_uploadSheet && _uploadSheet->isVisible())
        _uploadSheet->done(QDialog::Accepted);
    // The sheet is the controller's: it leaves the window it was shown on.
    if (_uploadSheet && _uploadSheet->parentWidget())
        _uploadSheet->setParent(nullptr, _uploadSheet->windowFlags());
}

// --- the upload -----------------------------------------------------------------------------

void ZVCrateCheckOut::checkOut()
{
    const zv::ManagedObjectPtr crate = _controller.crate();
    // A crate that is gone, or a second request during a running upload, is turned away before any
    // state changes.
    if (!ZVCrateUtils::isAlive(crate) || (_uploader && _uploader->running()))
        return;
    _controller.setActionsAllowed(false);
    // This call also builds the sheet if needed, which is why the label and the sheet can be used
    // directly further down.
    QProgressBar *indicator = uploadProgressIndicator();
    // A range of 0 to 0 makes the bar show busy movement until the number of tasks is known.
    indicator->setRange(0, 0);
    indicator->setValue(0);
    _uploadProgressLabel->clear();
    zv::Sheet::begin(_uploadSheet, ZVApplication::mainWindow());
    // The uploader of the previous check-out is kept until now. Deferred deletion lets any call of
    // its own that is still on the stack return first.
    if (_uploader)
        _uploader->deleteLater();
    _uploader = new ZVCrateUploader(&_controller, &_controller);
    _uploader->uploadCrate(crate);
}

void ZVCrateCheckOut::cancelCheckOut()
{
    // Only passes the request on; the actions and the sheet are put back in uploadWasCancelled().
    if (_uploader)
        _uploader->cancel();
}

void ZVCrateCheckOut::uploadDidStart(const QString &task, int totalTasks, bool isIndeterminate)
{
    QProgressBar *indicator = uploadProgressIndicator();
    _uploadProgressLabel->setText(task);
    if (isIndeterminate) {
        indicator->setRange(0, 0);
        indicator->setValue(0);
    } else {
        // Each task is worth 100 steps, added when it starts. With 3 tasks the maximum is 300 and
        // the bar goes to 100, 200 and 300, so it is already full while the last task runs. The
        // lower bound covers a bar that was reset, whose value is below its minimum.
        const int value = std::max(0, indicator->value());
        const int maximum = totalTasks * 100;
        if (indicator->maximum() != maximum)
            indicator->setRange(0, maximum);
        indicator->setValue(std::min(maximum, value + 100));
    }
}

void ZVCrateCheckOut::uploadDidFinish(ZVCrateUploader *uploader)
{
    _controller.setActionsAllowed(true);
    // The crate that was uploaded, whichever crate is current by now.
    const zv::ManagedObjectPtr crate = uploader ? uploader->crate() : nullptr;
    // Emptying the crate is a user setting, and the crate may have been deleted during the upload.
    if (checkOutDefaults().boolForKey(QStringLiteral("clearCrateAfterCheckOut"))
        && ZVCrateUtils::isAlive(crate)) {
        if (zv::ManagedObjectContext *main = ZVApplication::context()) {
            for (const ZVCrateSection &section : _controller.sections())
                ZVExtensions::removeManagedObjects(*main,
                                                   crate->objectsForKey(section.relationship));
            // Saved once, after the items of all sections have been removed.
            ZVExtensions::save(*main);
        }
        // The controller's empty state concerns the crate on display, so it stays as it is when
        // the user has moved on to another crate.
        if (crate == _controller.crate())
            _controller.setItemsInCrate(false);
    }
    // The sheet goes before the question comes up, so the two are not on screen together.
    closeUploadSheet();
    showCheckOutCompleteDialog();
}

void ZVCrateCheckOut::uploadWasCancelled()
{
    _controller.setActionsAllowed(true);
    closeUploadSheet();
}

void ZVCrateCheckOut::uploadDidFail(ZVCrateUploader *uploader, const ZVItemPtr &item)
{
    _controller.setActionsAllowed(true);
    QProgressBar *indicator = uploadProgressIndicator();
    // The alert below appears while the sheet is still open, so the busy bar is stopped first.
    if (indicator->maximum() == 0)
        indicator->setRange(0, 1);
    const zv::Error error = uploader ? uploader->error() : zv::Error();
    // With an item the alert names it and its row is shown afterwards; with only an error, the
    // error is presented by itself. With neither, the sheet just closes.
    if (item) {
        zv::Alert alert;
        alert.setStyle(zv::Alert::Critical);
        alert.setMessageText(
            tr("Upload failed for %1 \"%2\"").arg(item->type().toLower(), item->copyText()));
        if (error)
            alert.setInformativeText(error.localizedDescription());
        alert.addButton(tr("OK"));
        alert.runModal(ZVApplication::mainWindow());
        // The crate's unlocking refreshes the lists now, not after the row is selected.
        if (zv::ManagedObjectContext *main = ZVApplication::context())
            main->processPendingChanges();
        // The failed item's row, in the crate that was uploaded.
        _controller.showItemInCrate(item, uploader ? uploader->crate() : nullptr);
    } else if (error) {
        ZVExtensions::presentError(error);
    }
    closeUploadSheet();
}

// --- the end of a check-out -----------------------------------------------------------------

void ZVCrateCheckOut::showCheckOutCompleteDialog()
{
    const ZVRememberedQuestion visit{QStringLiteral("checkoutCompleteAlertSuppress"),
                                     QStringLiteral("visitTrakmoorAfterCheckout"), false};
    // Any answer but yes ends the check-out here, with nothing opened.
    if (!visit.ask(tr("Crate uploaded successfully. Do you want to visit Trackmoor to pay for "
                      "your items?"),
                   tr("Visit Trackmoor"), tr("Not Now")))
        return;
    // Only the store's web site: a setting that names anything but a web address is not
    // handed to the desktop.
    const QUrl url(checkOutDefaults().stringForKey(QStringLiteral("defaultUrl")));
    const QString scheme = url.scheme().toLower();
    // An invalid address, or one with another scheme such as file or ftp, is logged and not
    // opened.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        ZV_LOG_CLASS(lcCrates, kCheckOutClassName, QStringLiteral("showCheckOutCompleteDialog"),
                     QStringLiteral("not a web address: %1").arg(url.toDisplayString()));
        return;
    }
    // An opener that has been set takes the place of the desktop's.
    if (_urlOpener)
        _urlOpener(url);
    else
        ZVWorkspace::launchURL(url);
}
