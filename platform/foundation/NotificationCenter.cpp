/*
 * Delivers notifications by name and sender to registered handlers, on the thread that posts.
 * Registration appends an entry under _mutex and returns a token, which removeObserver later uses
 * to find it. post() first copies the matching targets under the lock and then calls their
 * handlers with the lock released, so a handler may itself post, add or remove observers. An
 * observer tied to a QObject is dropped when that object is destroyed.
 */
#include "NotificationCenter.h"

namespace zv {

NotificationCenter &NotificationCenter::defaultCenter()
{
    static NotificationCenter *center = new NotificationCenter; // lives for the process
    return *center;
}

ObserverToken NotificationCenter::addObserver(const QString &name, const void *object,
                                              Handler handler)
{
    std::lock_guard lock(_mutex);
    const ObserverToken token = _nextToken++;
    _entries.push_back({token, name, object, false, nullptr,
                        std::make_shared<Handler>(std::move(handler))});
    return token;
}

ObserverToken NotificationCenter::addObserver(const QString &name, const void *object,
                                              QObject *context, Handler handler)
{
    ObserverToken token;
    {
        std::lock_guard lock(_mutex);
        token = _nextToken++;
        _entries.push_back({token, name, object, true, context,
                            std::make_shared<Handler>(std::move(handler))});
    }
    // Connected after the lock is released. The token is captured rather than a position in
    // _entries, since positions shift when other observers are removed.
    if (context)
        QObject::connect(context, &QObject::destroyed, [this, token] { removeObserver(token); });
    return token;
}

void NotificationCenter::removeObserver(ObserverToken token)
{
    std::lock_guard lock(_mutex);
    std::erase_if(_entries, [token](const Entry &entry) { return entry.token == token; });
}

bool NotificationCenter::hasObservers(const QString &name, const void *object)
{
    std::lock_guard lock(_mutex);
    return std::any_of(_entries.begin(), _entries.end(), [&](const Entry &entry) {
        return (entry.name.isEmpty() || entry.name == name)
               && (!entry.object || entry.object == object);
    });
}

void NotificationCenter::post(const Notification &notification)
{
    struct Target
    {
        ObserverToken token;
        std::shared_ptr<Handler> handler;
        bool hasContext;
        QPointer<QObject> context;
    };
    // Each target shares ownership of its handler, so the function stays alive for the call even
    // if its entry is erased meanwhile. Observers added during the delivery are not in this list
    // and first hear the next notification.
    std::vector<Target> targets;
    {
        std::lock_guard lock(_mutex);
        for (const Entry &entry : _entries) {
            if (!entry.name.isEmpty() && entry.name != notification.name)
                continue;
            if (entry.object && entry.object != notification.object)
                continue;
            targets.push_back({entry.token, entry.handler, entry.hasContext, entry.context});
        }
    }
    for (const Target &target : targets) {
        // An observer removed by an earlier handler of this delivery is not called.
        {
            std::lock_guard lock(_mutex);
            const bool stillRegistered = std::any_of(_entries.begin(), _entries.end(),
                                                     [&](const Entry &e) {
                                                         return e.token == target.token;
                                                     });
            if (!stillRegistered)
                continue;
        }
        // A null QPointer alone could mean that no context was given or that the context is gone;
        // hasContext tells the two apart.
        if (target.hasContext && !target.context)
            continue;
        (*target.handler)(notification);
    }
}

void NotificationCenter::post(const QString &name, const void *object, const QVariantMap &userInfo)
{
    post(Notification{name, object, userInfo});
}

} // namespace zv
