#include "AppControllerInterface.h"

#include <QObject>
#include <QPointer>

namespace {

struct SharedController
{
    QPointer<QObject> object;
    AppControllerInterface *controller = nullptr;
};

SharedController &sharedController()
{
    static SharedController shared;
    return shared;
}

} // namespace

AppControllerInterface *AppControllerInterface::shared()
{
    const SharedController &shared = sharedController();
    return shared.object ? shared.controller : nullptr;
}

void AppControllerInterface::setShared(AppControllerInterface *controller)
{
    QObject *object = dynamic_cast<QObject *>(controller);
    Q_ASSERT_X(!controller || object, "AppControllerInterface::setShared",
               "the application controller must be a QObject");
    SharedController &shared = sharedController();
    shared.object = object;
    shared.controller = object ? controller : nullptr;
}
