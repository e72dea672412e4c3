/*
 * Turns the accessors' finish and error notifications into one answer for the caller of wait().
 * The observers stay registered for the object's whole life and act only while _done is set. A
 * matching notification or the timeout, whichever comes first, goes through finish(), which
 * empties _done.
 */
#include "ZVLoginWaiter.h"

#include "TrackmoorConstants.h"
#include "ZVAccessor.h"
#include "foundation/NotificationCenter.h"

namespace {

constexpr int kLoginWaitMs = 3000;

bool isLogin(const zv::Notification &notification, const ZVAccessor *own)
{
    const auto *accessor = static_cast<const ZVAccessor *>(notification.object);
    // The null test comes first because the context is read through the pointer; own is just
    // compared by address.
    return accessor && accessor != own && accessor->context().operation() == QLatin1String("login");
}

} // namespace

ZVLoginWaiter::ZVLoginWaiter(QObject *parent)
    : QObject(parent)
{
    _timeout.setSingleShot(true);
    _timeout.setInterval(kLoginWaitMs);
    connect(&_timeout, &QTimer::timeout, this, [this] { finish(false); });
    auto &center = zv::NotificationCenter::defaultCenter();
    _finishObserver = center.addObserver(accessorDidFinishNotification, nullptr,
                                         [this](const zv::Notification &n) {
                                             if (_done && isLogin(n, _own))
                                                 finish(true);
                                         });
    _errorObserver
        = center.addObserver(accessorErrorNotification, nullptr, [this](const zv::Notification &n) {
              if (_done && isLogin(n, _own))
                  finish(false);
          });
}

ZVLoginWaiter::~ZVLoginWaiter()
{
    // The observers' lambdas capture this, so they must not outlive the object.
    auto &center = zv::NotificationCenter::defaultCenter();
    center.removeObserver(_finishObserver);
    center.removeObserver(_errorObserver);
}

void ZVLoginWaiter::wait(std::function<void(bool)> done, const ZVAccessor *own)
{
    _done = std::move(done);
    _own = own;
    // Starting a running timer restarts it, so a replacing wait gets the full 3000 ms.
    _timeout.start();
}

void ZVLoginWaiter::cancel()
{
    _done = nullptr;
    _timeout.stop();
}

void ZVLoginWaiter::finish(bool loggedIn)
{
    _timeout.stop();
    // Called from the notification centre: the retry runs on the next turn of the loop.
    auto done = std::exchange(_done, nullptr);
    if (done)
        QTimer::singleShot(0, this, [done, loggedIn] { done(loggedIn); });
}
