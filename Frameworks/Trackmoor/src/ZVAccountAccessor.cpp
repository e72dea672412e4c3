/*
 * Turns account actions (login, subscriptions, cart changes and listings, order details,
 * downloads) into store requests and turns the answers into model objects for the delegate. Each
 * request operation forms an address, and a body for a POST, and passes them to get() or post()
 * with a handler name, operation name and error code; these go into the request context before the
 * run starts. main() then checks the address before the base class sends anything. After a
 * successful answer the base loop runs the named handler, which reads the result element and calls
 * handleResult() or raiseError().
 */
#include "ZVAccountAccessor.h"

#include "ZVAccessorSupport.h"
#include "ZVChart.h"
#include "ZVChartOrderItem.h"
#include "ZVDownload.h"
#include "ZVErrors.h"
#include "ZVLabel.h"
#include "ZVOrder.h"
#include "ZVOrderItem.h"
#include "ZVPerformer.h"
#include "ZVRelease.h"
#include "ZVReleaseOrderItem.h"
#include "ZVRequestBuilder.h"
#include "ZVSubscription.h"
#include "ZVTrack.h"
#include "ZVTrackOrderItem.h"

#include <QUrl>

using namespace ZVAccessorSupport;

namespace {
// Each name is used twice: the constructor registers a handler under it and a request operation
// writes it into the context. The two must match, since the handler is looked up by this text when
// the answer arrives.
constexpr QLatin1StringView kHandleLogin{"handleLoginResponse"};
constexpr QLatin1StringView kHandleSubscriptions{"handleSubscriptionsResponse"};
constexpr QLatin1StringView kHandleAddItemToCrate{"handleAddItemToCrateResponse"};
constexpr QLatin1StringView kHandleClearCrate{"handleClearCrateResponse"};
constexpr QLatin1StringView kHandleUpdateItemFormat{"handleUpdateItemFormatResponse"};
constexpr QLatin1StringView kHandleConfirmPurchase{"handleConfirmPurchaseResponse"};
constexpr QLatin1StringView kHandleChartOrderItems{"handleChartOrderItemsResponse"};
constexpr QLatin1StringView kHandleReleaseOrderItems{"handleReleaseOrderItemsResponse"};
constexpr QLatin1StringView kHandleTrackOrderItems{"handleTrackOrderItemsResponse"};
constexpr QLatin1StringView kHandleOrderDetails{"handleOrderDetailsResponse"};
constexpr QLatin1StringView kHandleAvailableDownloads{"handleAvailableDownloadsResponse"};
constexpr QLatin1StringView kHandleDownloadedDownloads{"handleDownloadedDownloadsResponse"};
constexpr QLatin1StringView kHandleRedownloadDownloads{"handleRedownloadDownloadsResponse"};
constexpr QLatin1StringView kHandleURLForDownload{"handleURLForDownloadResponse"};
constexpr QLatin1StringView kOperationConfirmPurchase{"confirmPurchase"};

constexpr QLatin1StringView kInsecureText{
    "The store account's details are sent only over a secure (https) connection"};
// A request refused before sending (context entry of this class).
constexpr QLatin1StringView kRefusalKey{"refusal"};
constexpr QLatin1StringView kNotStoreText{"The address is not on the store's web site"};

// Read from the settings on each call, so a changed address applies from the next request on.
QString defaultUrl()
{
    return setting(QStringLiteral("defaultUrl"));
}

// The body with the session field when the shared cookie store holds a store session.
QString withSession(const QString &body)
{
    // The body must already hold a field, because the session is joined on with "&": "trackId=12"
    // becomes "trackId=12&sid=abc". Both values go into one arg() call, so percent escapes inside
    // the body are not taken for place markers.
    const QString sid = ZVAccessor::sessionID();
    return sid.isEmpty() ? body : QStringLiteral("%1&sid=%2").arg(body, sid);
}

// The three cart listings all use "orderItem" elements, so the handler has to name the line's
// class as T. The lines keep the answer's order, and an answer without any gives an empty list.
template<class T>
QVariantList cartLines(const zv::XmlNode &result, bool useCache)
{
    // Refreshed from each answer, so a second listing shows the cart as the store has it.
    return objectList<T>(children(result, QStringLiteral("orderItem")), useCache, true);
}
} // namespace

// The handlers capture this, so every accessor, copies included, registers its own set and a
// handler works on the accessor that runs it.
ZVAccountAccessor::ZVAccountAccessor(ZVAccessorDelegate *delegate, bool async,
                                     bool postOnMainThread)
    : ZVAccessor(delegate, async, postOnMainThread)
{
    registerHandler(kHandleLogin, [this] { handleLoginResponse(); });
    registerHandler(kHandleSubscriptions, [this] { handleSubscriptionsResponse(); });
    // The four cart confirmations carry no object to read, so they share one handler. Each keeps
    // its own name because the context asks for it by name.
    for (const QLatin1StringView name : {kHandleAddItemToCrate, kHandleClearCrate,
                                         kHandleUpdateItemFormat, kHandleConfirmPurchase})
        registerHandler(name, [this] { handleConfirmation(); });
    registerHandler(kHandleChartOrderItems, [this] { handleChartOrderItemsResponse(); });
    registerHandler(kHandleReleaseOrderItems, [this] { handleReleaseOrderItemsResponse(); });
    registerHandler(kHandleTrackOrderItems, [this] { handleTrackOrderItemsResponse(); });
    registerHandler(kHandleOrderDetails, [this] { handleOrderDetailsResponse(); });
    for (const QLatin1StringView name :
         {kHandleAvailableDownloads, kHandleDownloadedDownloads, kHandleRedownloadDownloads})
        registerHandler(name, [this] { handleDownloadsResponse(); });
    registerHandler(kHandleURLForDownload, [this] { handleURLForDownloadResponse(); });
}

// A copy takes over the handler name through the context, so it has to be of this class to have
// that handler registered. It is created with make_shared because the hand-over code obtains the
// accessor through weak_from_this().
std::shared_ptr<ZVAccessor> ZVAccountAccessor::newInstance(ZVAccessorDelegate *delegate, bool async,
                                                           bool postOnMainThread) const
{
    return std::make_shared<ZVAccountAccessor>(delegate, async, postOnMainThread);
}

// Runs where the base main() would, on the calling thread or a queue's worker. A refused request
// therefore fails asynchronously, like a failed transfer, when the accessor is asynchronous.
void ZVAccountAccessor::main()
{
    const QUrl url = context().request().url;
    QString refusal = context().value(kRefusalKey).toString();
    // The first reason found wins: a refusal recorded by the request operation, then an address
    // not secure enough for credentials, then a purchase address outside the store. The last test
    // is reached only when the address is secure enough, so one that fails both is reported with
    // kInsecureText.
    if (refusal.isEmpty() && !ZVRequestBuilder::isSecureEnoughForCredentials(url))
        refusal = kInsecureText;
    else if (refusal.isEmpty() && context().operation() == kOperationConfirmPurchase
             && !ZVRequestBuilder::isStoreURL(url))
        refusal = kNotStoreText;
    if (!refusal.isEmpty()) {
        logMessage(refusal, QStringLiteral("processRequest"));
        // Returning without the base main() is what keeps the request from being sent. The error
        // carries the code its request operation put into the context.
        raiseError(zv::Error::withDescription(ZVErrorDomain, context().errorCode(), refusal));
        return;
    }
    ZVAccessor::main();
}

void ZVAccountAccessor::get(const QString &url, const QString &handler, const QString &operation,
                            int errorCode)
{
    // The context must be filled before startOperation(), which may run the request at once on
    // this thread or hand it to a worker.
    setRequestInContext(createRequestForURL(url, true), handler, operation, errorCode);
    startOperation();
}

// The body is sent as given, so callers must pass it already form-encoded.
void ZVAccountAccessor::post(const QString &url, const QString &body, const QString &handler,
                             const QString &operation, int errorCode)
{
    zv::HttpRequest request = createRequestForURL(url, true);
    request.method = QByteArrayLiteral("POST");
    request.headers.set(QByteArrayLiteral("Content-type"),
                        QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.body = body.toUtf8();
    setRequestInContext(request, handler, operation, errorCode);
    startOperation();
}

void ZVAccountAccessor::loginWithUser(const QString &user, const QString &password)
{
    // User and password are escaped separately, so that a "&" or "=" in either does not split the
    // form fields. They are filled in by one arg() call because an escape such as "%26" would be
    // taken for a place marker by a second one.
    post(QStringLiteral("%1/en-US/xml/account/authentication/login")
             .arg(setting(QStringLiteral("secureUrl"))),
         QStringLiteral("username=%1&password=%2")
             .arg(stringByEscapingURLArgument(user), stringByEscapingURLArgument(password)),
         kHandleLogin, QStringLiteral("login"), ZVErrorCode::Login);
}

void ZVAccountAccessor::subscriptions()
{
    QString address = ZVRequestBuilder::storeWebSiteAddress();
    // The path below starts with a slash, so all trailing ones go first: an address ending in "//"
    // takes two rounds and still joins with a single slash.
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    get(address + QStringLiteral("/en-US/xml/user/subscriptions_new/detail?all=1"),
        kHandleSubscriptions, QStringLiteral("subscriptions"), ZVErrorCode::Subscriptions);
}

void ZVAccountAccessor::addItemToCrate(const ZVItemPtr &item)
{
    // The item's class decides the form field. A null item fails all three casts and leaves the
    // field empty, so it is refused like an item of any other class.
    QString field;
    if (std::dynamic_pointer_cast<ZVTrack>(item))
        field = QStringLiteral("trackId");
    else if (std::dynamic_pointer_cast<ZVRelease>(item))
        field = QStringLiteral("releaseId");
    else if (std::dynamic_pointer_cast<ZVChart>(item))
        field = QStringLiteral("chartId");
    const QString url
        = QStringLiteral("%1/en-US/xml/purchase/orders/addOrderItem").arg(defaultUrl());
    if (field.isEmpty()) {
        // Only tracks, releases and charts go into the cart: fail through the usual path.
        setRequestInContext(createRequestForURL(url, false), kHandleAddItemToCrate,
                            QStringLiteral("addItemToCrate"), ZVErrorCode::AddItemToCrate);
        // Must be set before startOperation(), since main() looks for it there. The request above
        // is built without cookies because it is never sent.
        context().setValue(kRefusalKey, QStringLiteral("Only tracks, releases and charts can be "
                                                       "added to the cart"));
        startOperation();
        return;
    }
    post(url, withSession(QStringLiteral("%1=%2").arg(field, identifierText(item))),
         kHandleAddItemToCrate, QStringLiteral("addItemToCrate"), ZVErrorCode::AddItemToCrate);
}

// The confirmation field also gives the body the first entry that withSession() needs before
// "&sid=".
void ZVAccountAccessor::clearCrate()
{
    post(QStringLiteral("%1/purchase/orders/clear").arg(defaultUrl()),
         withSession(QStringLiteral("confirmClearCrateForm=1")), kHandleClearCrate,
         QStringLiteral("clearCrate"), ZVErrorCode::ClearCrate);
}

void ZVAccountAccessor::updateItemFormat(const ZVOrderItemPtr &line)
{
    // Works on a copy of the text, so the line keeps "mp4" while the store is asked for "m4a". A
    // null line is not stopped here: it goes out with an empty format and orderItemId=0.
    QString format = line ? line->format() : QString();
    if (format == QLatin1String("mp4"))
        format = QStringLiteral("m4a");
    post(QStringLiteral("%1/en-US/xml/purchase/orderItems/updateAudioFormat").arg(defaultUrl()),
         withSession(QStringLiteral("audioFormat=%1&home=1&orderItemId=%2")
                         .arg(stringByEscapingURLArgument(format), identifierText(line))),
         kHandleUpdateItemFormat, QStringLiteral("updateItemFormat"),
         ZVErrorCode::UpdateItemFormat);
}

// The address comes from the caller rather than from a setting, which is why main() also checks
// that it lies on the store's site. The error code is shared with addItemToCrate(), so a delegate
// has to tell the two apart by operation name.
void ZVAccountAccessor::confirmPurchase(const QString &url)
{
    get(url, kHandleConfirmPurchase, kOperationConfirmPurchase, ZVErrorCode::AddItemToCrate);
}

void ZVAccountAccessor::chartOrderItems()
{
    // The space in "orderItemAddDate DESC" is escaped here because post() does not encode the
    // body.
    post(QStringLiteral("%1/en-US/xml/purchase/orderItems/chart").arg(defaultUrl()),
         ZVRequestBuilder::stringByAddingURLEscapes(
             QStringLiteral("home=1&orderBy=orderItemAddDate DESC&resultsPerPage=9")),
         kHandleChartOrderItems, QStringLiteral("chartOrderItems"), ZVErrorCode::ChartOrderItems);
}

void ZVAccountAccessor::releaseOrderItems()
{
    post(QStringLiteral("%1/en-US/xml/purchase/orderItems/release").arg(defaultUrl()),
         ZVRequestBuilder::stringByAddingURLEscapes(
             QStringLiteral("home=1&orderBy=orderItemAddDate DESC&resultsPerPage=9")),
         kHandleReleaseOrderItems, QStringLiteral("releaseOrderItems"),
         ZVErrorCode::ReleaseOrderItems);
}

// The page number stands in the address from the start, so the paging rule rewrites it in place:
// "pageNumber=1" becomes "pageNumber=2".
void ZVAccountAccessor::trackOrderItems()
{
    get(QStringLiteral("%1/en-US/xml/purchase/orderItems/track?orderBy=orderItemAddDate "
                       "DESC&pageNumber=1&resultsPerPage=8")
            .arg(defaultUrl()),
        kHandleTrackOrderItems, QStringLiteral("trackOrderItems"), ZVErrorCode::TrackOrderItems);
}

void ZVAccountAccessor::orderDetails()
{
    get(QStringLiteral("%1/en-US/xml/purchase/orders/detail").arg(defaultUrl()),
        kHandleOrderDetails, QStringLiteral("orderDetails"), ZVErrorCode::OrderDetails);
}

// The address names no page, so by the paging rule the second one is asked for with
// "&pageNumber=2" appended.
void ZVAccountAccessor::availableDownloads()
{
    get(QStringLiteral("%1/en-US/xml/user/downloads/available?orderBy=orderItemAddDate "
                       "DESC&resultsPerPage=45")
            .arg(defaultUrl()),
        kHandleAvailableDownloads, QStringLiteral("availableDownloads"),
        ZVErrorCode::AvailableDownloads);
}

void ZVAccountAccessor::downloadedDownloads()
{
    get(QStringLiteral("%1/en-US/xml/user/downloads/downloaded?orderBy=orderItemAddDate "
                       "DESC&resultsPerPage=45")
            .arg(defaultUrl()),
        kHandleDownloadedDownloads, QStringLiteral("downloadedDownloads"),
        ZVErrorCode::DownloadedDownloads);
}

// Shares its error code with availableDownloads(); only the operation name tells a delegate which
// listing failed.
void ZVAccountAccessor::redownloadDownloads()
{
    get(QStringLiteral("%1/en-US/xml/user/downloads/redownload?orderBy=orderItemAddDate "
                       "DESC&resultsPerPage=45")
            .arg(defaultUrl()),
        kHandleRedownloadDownloads, QStringLiteral("redownloadDownloads"),
        ZVErrorCode::AvailableDownloads);
}

// A null download is asked for as downloadId=0. An answer without a download element ends as a
// failure in handleURLForDownloadResponse().
void ZVAccountAccessor::URLForDownload(const ZVDownloadPtr &download)
{
    get(QStringLiteral("%1/en-US/xml/user/downloads/checkStatus?downloadId=%2")
            .arg(defaultUrl(), identifierText(download)),
        kHandleURLForDownload, QStringLiteral("URLForDownload"), ZVErrorCode::URLForDownload);
}

void ZVAccountAccessor::handleLoginResponse()
{
    // Reached only for a success envelope; the answer's cookies are already in the jar.
    handleResult(true);
}

// The delegate receives a plain true for all four cart operations and tells them apart by the
// operation name passed with it.
void ZVAccountAccessor::handleConfirmation()
{
    handleResult(true);
}

void ZVAccountAccessor::handleSubscriptionsResponse()
{
    const zv::XmlNode result = resultElement();
    QVariantList lists[2];
    // The index of a query is also the subscription type and the index of its list, so the order
    // here must agree with ZVSubscription's type values. Swapping the two would build performers
    // from label entries.
    const QString queries[2] = {QStringLiteral("./subscriptions[@type=\"performer\"]/subscription"),
                                QStringLiteral("./subscriptions[@type=\"label\"]/subscription")};
    // A missing result element skips the loop, and the delegate still gets a map with two empty
    // lists.
    for (int type = 0; type < 2 && !result.isNull(); ++type) {
        zv::Error error;
        const QList<zv::XmlNode> nodes = result.nodesForXPath(queries[type], &error);
        if (!error.isNull()) {
            // A failed query ends the loop but not the delivery: if the second one fails, the
            // performers already read are still handed over.
            ZV_LOG_CLASS(lcTrackmoor, className(), kHandleSubscriptions,
                         error.localizedDescription());
            break;
        }
        for (const zv::XmlNode &node : nodes) {
            const zv::XmlNode contentId = node.firstChildElement(QStringLiteral("contentId"));
            const zv::XmlNode contentName = node.firstChildElement(QStringLiteral("contentName"));
            // An entry lacking either its id or its name is left out, as the object could not be
            // filled.
            if (contentId.isNull() || contentName.isNull())
                continue;
            ZVObjectPtr object;
            if (type == ZVSubscription::PerformerSubscription)
                object = std::make_shared<ZVPerformer>();
            else
                object = std::make_shared<ZVLabel>();
            // Text that is not a number gives identifier 0. The object is a new one outside the
            // cache and holds only this id and the name.
            object->setIdentifier(contentId.stringValue().trimmed().toLongLong());
            object->setName(contentName.stringValue());
            auto subscription = std::make_shared<ZVSubscription>();
            subscription->setIdentifier(node.attribute("id").toLongLong());
            subscription->setType(type);
            subscription->setObject(object);
            lists[type].append(QVariant::fromValue(subscription));
        }
    }
    // Both keys are present even when their lists are empty, so a delegate can read them without
    // testing.
    handleResult(QVariantMap{{QStringLiteral("performers"), lists[0]},
                             {QStringLiteral("labels"), lists[1]}});
}

void ZVAccountAccessor::handleChartOrderItemsResponse()
{
    handleResult(cartLines<ZVChartOrderItem>(resultElement(), useCache()));
}

void ZVAccountAccessor::handleReleaseOrderItemsResponse()
{
    handleResult(cartLines<ZVReleaseOrderItem>(resultElement(), useCache()));
}

void ZVAccountAccessor::handleTrackOrderItemsResponse()
{
    handleResult(cartLines<ZVTrackOrderItem>(resultElement(), useCache()));
}

void ZVAccountAccessor::handleOrderDetailsResponse()
{
    const QList<zv::XmlNode> orders = children(resultElement(), QStringLiteral("order"));
    // Without an order element the delegate gets a blank order instead of a null result. When
    // there are several, the last one in the answer is used.
    if (orders.isEmpty()) {
        handleResult(zvObjectVariant(std::make_shared<ZVOrder>()));
        return;
    }
    // Refreshed from each answer: the totals change with every cart request.
    handleResult(zvObjectVariant(objectFor<ZVOrder>(orders.last(), useCache(), true)));
}

// Serves the three download listings. An answer without downloads is an empty list here, not a
// failure as it is for a single download's address.
void ZVAccountAccessor::handleDownloadsResponse()
{
    // Refreshed from each answer; the download engine's own state on a held record stays.
    handleResult(objectList<ZVDownload>(children(resultElement(), QStringLiteral("download")),
                                        useCache(), true));
}

void ZVAccountAccessor::handleURLForDownloadResponse()
{
    const QList<zv::XmlNode> elements = children(resultElement(), QStringLiteral("download"));
    if (elements.isEmpty()) {
        // No caller waits for ever: an answer without the download is a failure.
        raiseError(zv::Error::withDescription(ZVErrorDomain, context().errorCode(), kNoResultText));
        // Comes after raiseError() because a cancelled accessor delivers nothing, not even a
        // failure. It also keeps the run from going on to another page.
        cancel();
        return;
    }
    // Each element is delivered by itself, so the delegate hears once per download rather than
    // getting a list.
    for (const zv::XmlNode &element : elements)
        handleResult(zvObjectVariant(objectFor<ZVDownload>(element, useCache(), true)));
}
