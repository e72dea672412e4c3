#pragma once

#include "ZVModelTypes.h"

#include <QCoreApplication>
#include <QPointer>

#include <functional>

class QDialog;
class QLabel;
class QObject;
class QProgressBar;
class QUrl;
class ZVCrateController;
class ZVCrateUploader;
class ZVRolloverButton;

// The check-out of the current crate to the store cart: the uploader it starts, the upload
// sheet that follows the uploader's steps (one hundred units a step, a busy bar while a step
// has no count) and its cancel button, the report of a failed upload with the failed item
// selected afterwards, and the end-of-check-out dialog that offers the store's web site.
// Crate commands are disabled while an upload runs. Owned by the crate controller, which
// hands it the uploader's reports. Main thread only.
class ZVCrateCheckOut
{
    Q_DECLARE_TR_FUNCTIONS(ZVCrateController)

public:
    explicit ZVCrateCheckOut(ZVCrateController &controller);
    ~ZVCrateCheckOut();

    // Opens the URL ("defaultUrl" after a check-out); empty: the desktop's handler.
    using UrlOpener = std::function<void(const QUrl &url)>;
    void setUrlOpener(UrlOpener opener) { _urlOpener = std::move(opener); }

    void checkOut();
    void cancelCheckOut();
    void showCheckOutCompleteDialog();

    // The uploader's reports.
    void uploadDidStart(const QString &task, int totalTasks, bool isIndeterminate);
    void uploadDidFinish(ZVCrateUploader *uploader);
    void uploadWasCancelled();
    void uploadDidFail(ZVCrateUploader *uploader, const ZVItemPtr &item);

    // The running or last check-out.
    ZVCrateUploader *uploader() const { return _uploader; }
    // The upload sheet and its parts, built on first use.
    QDialog *uploadSheet();
    QProgressBar *uploadProgressIndicator();
    QLabel *uploadProgressLabel();
    ZVRolloverButton *uploadCancelButton();

private:
    void buildUploadSheet();
    void closeUploadSheet();

    ZVCrateController &_controller;
    UrlOpener _urlOpener;
    QPointer<QDialog> _uploadSheet;
    QProgressBar *_uploadProgressIndicator = nullptr;
    QLabel *_uploadProgressLabel = nullptr;
    ZVRolloverButton *_uploadCancelButton = nullptr;
    QPointer<ZVCrateUploader> _uploader;
};
