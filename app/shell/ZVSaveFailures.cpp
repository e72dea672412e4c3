/*
 * Writes files at once or on a queue that runs one operation at a time, and turns a failure into a
 * message that is logged and shown on the main thread. Both ways end in the same write. The direct
 * one first lets the queue drain, since an older queued write could otherwise replace newer data.
 */
#include "ZVSaveFailures.h"

#include "AppControllerInterface.h"
#include "ZVStoreLogging.h"

#include "foundation/FileSaving.h"
#include "foundation/MainThread.h"
#include "foundation/OperationQueue.h"

#include <QCoreApplication>

namespace ZVSaveFailures {

QString message(const QString &what, const zv::Error &error)
{
    return QCoreApplication::translate("ZVSaveFailures", "Could not save %1: %2")
        .arg(what, zv::failureReason(error));
}

void display(const QString &what, const zv::Error &error)
{
    const QString text = message(what, error);
    qCWarning(lcStore).noquote() << text;
    QVariantMap info = error.userInfo();
    info.insert(zv::kLocalizedDescriptionKey, text);
    // Domain, code and the other details are kept; just the description is replaced, so the cause
    // can still be told from the error.
    const zv::Error shown(error.domain(), error.code(), info);
    zv::runOnMainThread(
        [shown] {
            if (AppControllerInterface *app = AppControllerInterface::shared())
                app->displayError(shown);
        },
        false);
}

namespace {

zv::OperationQueue &backgroundSaves()
{
    // Never destroyed: the queues are drained at quit; one at a time keeps the order.
    static auto *queue = new zv::OperationQueue(1, QStringLiteral("saves"));
    return *queue;
}

bool saveNow(const QString &path, const QByteArray &data, const QString &what, zv::Error *error)
{
    zv::Error failure;
    if (zv::saveFile(path, data, &failure))
        return true;
    if (error)
        *error = failure;
    else
        display(what, failure);
    return false;
}

} // namespace

bool saveFile(const QString &path, const QByteArray &data, const QString &what, zv::Error *error)
{
    backgroundSaves().waitUntilAllOperationsAreFinished();
    return saveNow(path, data, what, error);
}

void saveFileInBackground(const QString &path, const QByteArray &data, const QString &what)
{
    // The values are captured by copy because the caller may have returned before the write runs.
    backgroundSaves().addOperation([path, data, what] { saveNow(path, data, what, nullptr); });
}

} // namespace ZVSaveFailures
