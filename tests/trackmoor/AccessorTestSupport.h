#pragma once

// A small area accessor over the sample store's test list, and a delegate that records what
// it hears, for the request machinery's tests.

#include "ZVAccessor.h"
#include "ZVRequestBuilder.h"

#include "foundation/MainThread.h"
#include "foundation/NotificationCenter.h"

#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QVariantList>

#include <functional>
#include <vector>

namespace zv::test {

inline constexpr int kTestItemsErrorCode = 6002;

// Reads "item" children of the result element (or "results" of a JSON answer) into one
// QVariantList of {id, name} maps per page.
class TestItemsAccessor : public ZVAccessor
{
public:
    TestItemsAccessor(ZVAccessorDelegate *delegate, bool async, bool postOnMainThread)
        : ZVAccessor(delegate, async, postOnMainThread)
    {
        registerHandler(QStringLiteral("handleItemsResponse"), [this] { handleItemsResponse(); });
    }

    // A list request; setCookies as the account requests do.
    void fetchItems(const QString &url, bool setCookies = false)
    {
        setRequestInContext(createRequestForURL(url, setCookies),
                            QStringLiteral("handleItemsResponse"), QStringLiteral("testItems"),
                            kTestItemsErrorCode);
        startOperation();
    }

    // A prepared request (form posts, search requests).
    void fetchRequest(const zv::HttpRequest &request)
    {
        setRequestInContext(request, QStringLiteral("handleItemsResponse"),
                            QStringLiteral("testItems"), kTestItemsErrorCode);
        startOperation();
    }

    // A request whose handler the class does not have.
    void fetchWithUnknownHandler(const QString &url)
    {
        setRequestInContext(createRequestForURL(url, false), QStringLiteral("handleNothing"),
                            QStringLiteral("testItems"), kTestItemsErrorCode);
        startOperation();
    }

    std::vector<bool> handlerRanOnMain;
    // Run by the handler on its thread before the page is handed over.
    std::function<void()> whileHandling;

protected:
    std::shared_ptr<ZVAccessor> newInstance(ZVAccessorDelegate *delegate, bool async,
                                            bool postOnMainThread) const override
    {
        return std::make_shared<TestItemsAccessor>(delegate, async, postOnMainThread);
    }

private:
    void handleItemsResponse()
    {
        handlerRanOnMain.push_back(zv::isMainThread());
        if (whileHandling)
            whileHandling();
        QVariantList items;
        const zv::XmlNode result = resultElement();
        if (!result.isNull()) {
            for (const zv::XmlNode &item : result.childElements(QStringLiteral("item"))) {
                items.append(QVariantMap{
                    {QStringLiteral("id"), item.attribute(QStringLiteral("id")).toLongLong()},
                    {QStringLiteral("name"), item.attribute(QStringLiteral("name"))}});
            }
        } else {
            for (const QVariant &entry :
                 resultValue().toMap().value(QStringLiteral("results")).toList()) {
                const QVariantMap map = entry.toMap();
                items.append(QVariantMap{
                    {QStringLiteral("id"), map.value(QStringLiteral("id")).toLongLong()},
                    {QStringLiteral("name"), map.value(QStringLiteral("name"))}});
            }
        }
        handleResult(items);
    }
};

// What a delegate heard, in order.
struct DelegateEvent
{
    bool failed = false;
    QVariant result;
    zv::Error error;
    QString operation;
    ZVAccessor *accessor = nullptr;
    bool onMainThread = false;
};

class RecordingDelegate : public QObject, public ZVAccessorDelegate
{
public:
    void requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                          const QString &operation) override
    {
        record({false, result, {}, operation, accessor, zv::isMainThread()});
        if (onFinish)
            onFinish(accessor, result);
    }
    void requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                        const QString &operation) override
    {
        record({true, {}, error, operation, accessor, zv::isMainThread()});
    }

    std::vector<DelegateEvent> events() const
    {
        QMutexLocker lock(&_mutex);
        return _events;
    }
    int finishCount() const { return count(false); }
    int failCount() const { return count(true); }
    // The id lists of the delivered pages.
    std::vector<std::vector<qint64>> pages() const
    {
        std::vector<std::vector<qint64>> result;
        for (const DelegateEvent &event : events()) {
            if (event.failed)
                continue;
            std::vector<qint64> ids;
            for (const QVariant &item : event.result.toList())
                ids.push_back(item.toMap().value(QStringLiteral("id")).toLongLong());
            result.push_back(ids);
        }
        return result;
    }

    std::function<void(ZVAccessor *, const QVariant &)> onFinish;

private:
    void record(const DelegateEvent &event)
    {
        QMutexLocker lock(&_mutex);
        _events.push_back(event);
    }
    int count(bool failed) const
    {
        int n = 0;
        for (const DelegateEvent &event : events())
            n += event.failed == failed;
        return n;
    }

    mutable QMutex _mutex;
    std::vector<DelegateEvent> _events;
};

// Counts the two accessor notifications of one accessor.
class NotificationCounter
{
public:
    explicit NotificationCounter(const ZVAccessor *accessor)
    {
        auto &center = zv::NotificationCenter::defaultCenter();
        _tokens[0] = center.addObserver(accessorDidFinishNotification, accessor,
                                        [this](const zv::Notification &) { ++_finished; });
        _tokens[1] = center.addObserver(accessorErrorNotification, accessor,
                                        [this](const zv::Notification &) { ++_failed; });
    }
    ~NotificationCounter()
    {
        for (zv::ObserverToken token : _tokens)
            zv::NotificationCenter::defaultCenter().removeObserver(token);
    }
    int finished() const { return _finished; }
    int failed() const { return _failed; }

private:
    zv::ObserverToken _tokens[2] = {0, 0};
    std::atomic<int> _finished{0};
    std::atomic<int> _failed{0};
};

} // namespace zv::test
