#pragma once

#include <QLatin1StringView>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <mutex>
#include <vector>

namespace zv {

// The name of a notification, declared once as a compile-time constant next to its poster (or,
// for one that libraries below its poster observe, in the kit's ZVSharedNotifications.h) and
// used through that declaration everywhere; scripts/check-names finds a name written out
// anywhere else.
using NotificationName = QLatin1StringView;

struct Notification
{
    QString name;
    // The sender, for identity and for observers that know its type; not owned,
    // valid while the notification is delivered.
    const void *object = nullptr;
    QVariantMap userInfo;
};

using ObserverToken = quint64;

// The process-wide notification centre. Notifications are delivered synchronously
// on the posting thread to every observer of that name (or of every name, with an
// empty name) whose object filter is null or the sender.
class NotificationCenter
{
public:
    static NotificationCenter &defaultCenter();

    using Handler = std::function<void(const Notification &)>;

    ObserverToken addObserver(const QString &name, const void *object, Handler handler);
    // The observer goes away on its own when context is destroyed; the handler
    // is not called once it has been.
    ObserverToken addObserver(const QString &name, const void *object, QObject *context,
                              Handler handler);
    void removeObserver(ObserverToken token);

    // Whether a notification of that name from object would reach any observer now (so a
    // sender may skip making a notification nobody receives).
    bool hasObservers(const QString &name, const void *object);

    void post(const Notification &notification);
    void post(const QString &name, const void *object = nullptr, const QVariantMap &userInfo = {});

private:
    struct Entry
    {
        ObserverToken token;
        QString name;
        const void *object;
        bool hasContext;
        QPointer<QObject> context;
        std::shared_ptr<Handler> handler;
    };

    std::mutex _mutex;
    std::vector<Entry> _entries;
    ObserverToken _nextToken = 1;
};

} // namespace zv
