#include "ZVSaveFailures.h"

#include "AppControllerInterface.h"
#include "ZVStoreLogging.h"

#include "foundation/FileSaving.h"
#include "foundation/MainThread.h"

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
    const zv::Error shown(error.domain(), error.code(), info);
    zv::runOnMainThread(
        [shown] {
            if (AppControllerInterface *app = AppControllerInterface::shared())
                app->displayError(shown);
        },
        false);
}

bool saveFile(const QString &path, const QByteArray &data, const QString &what, zv::Error *error)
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

} // namespace ZVSaveFailures
