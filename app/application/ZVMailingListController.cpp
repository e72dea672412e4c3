/*
 * Asks for an e-mail address and sends it to the mailing list with a web request. show() runs the
 * alert and passes the address to joinListUsingEmail(), which has joinURL() put it into the
 * template kept in the user defaults and then queues the request. The request runs away from the
 * caller, so its outcome reaches only the log and never the user.
 */
#include "ZVMailingListController.h"

#include "ApplicationLogging.h"

#include "foundation/HttpClient.h"
#include "foundation/Logging.h"
#include "foundation/Operation.h"
#include "foundation/OperationQueue.h"
#include "foundation/UserDefaults.h"
#include "ui/Alert.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QWidget>

namespace {

constexpr QLatin1StringView kMailingListClassName{"ZVMailingListController"};

zv::OperationQueue &requestQueue()
{
    // Lives for the process; drained at quit with every other queue.
    static auto *queue = new zv::OperationQueue(1, QStringLiteral("mailing list"));
    return *queue;
}

} // namespace

QUrl ZVMailingListController::joinURL(const QString &urlTemplate, const QString &address)
{
    // Only the first "%@" is filled. A template without one cannot carry the address, so it gives
    // an empty URL.
    const qsizetype placeholder = urlTemplate.indexOf(QLatin1String("%@"));
    if (placeholder < 0 || address.isEmpty())
        return {};
    // The address goes in as one escaped argument: "&", "#" or "+" in it stay part of it.
    const QString escaped = QString::fromLatin1(address.toUtf8().toPercentEncoding());
    QString text = urlTemplate;
    // Replaces the two characters of "%@" by position, so other percent sequences in the template
    // stay as they are. With "?email=%@" and the input "a&b" the result ends in "?email=a%26b".
    text.replace(placeholder, 2, escaped);
    // Strict parsing refuses a malformed template instead of repairing it, and the host check
    // refuses one that names no server.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || !zv::HttpClient::isSupportedUrl(url) || url.host().isEmpty())
        return {};
    return url;
}

bool ZVMailingListController::joinListUsingEmail(const QString &address)
{
    const QUrl url = joinURL(
        zv::UserDefaults::standard().stringForKey(QStringLiteral("mailingListUrl")), address);
    // One test covers a template that is not set, one without a placeholder, an empty address and
    // a URL that was refused.
    if (url.isEmpty()) {
        ZV_LOG_CLASS(lcApplication, kMailingListClassName, QStringLiteral("joinListUsingEmail"),
                     QStringLiteral("no usable mailing-list address"));
        return false;
    }
    // The URL is captured by value because the block may run after this method has returned.
    requestQueue().addOperation(zv::BlockOperation::create([url] {
        zv::HttpRequest request(url);
        // Caps the reply at 65,536 bytes; only its status and error are looked at, never its body.
        request.maxBodyBytes = 64 * 1024;
        const zv::HttpResponse response = zv::HttpClient::send(request);
        // A failed request has its error logged, an answered one with status 400 or above its
        // code, such as "HTTP 404". Lower codes leave no trace.
        if (response.isFailure() || response.statusCode >= 400)
            qCWarning(lcApplication).noquote()
                << QStringLiteral("[%1] (joinListUsingEmail): %2")
                       .arg(kMailingListClassName,
                            response.isFailure()
                                ? response.error.localizedDescription()
                                : QStringLiteral("HTTP %1").arg(response.statusCode));
    }));
    // True means that the request was queued, not that the list accepted the address.
    return true;
}

void ZVMailingListController::show(QWidget *parent)
{
    auto *accessory = new QWidget;
    accessory->setObjectName(QStringLiteral("mailingListAccessory"));
    auto *layout = new QHBoxLayout(accessory);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *combo = new QComboBox(accessory);
    combo->setObjectName(QStringLiteral("mailingListAddressField"));
    // Needed before the placeholder is set below: a combo box that is not editable has no line
    // edit, and lineEdit() would be null.
    combo->setEditable(true);
    combo->setMinimumSize(300, 26);
    combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    combo->lineEdit()->setPlaceholderText(QObject::tr("Your e-mail address"));
    layout->addWidget(combo);

    zv::Alert alert;
    alert.setStyle(zv::Alert::Informational);
    alert.setMessageText(QObject::tr("Join the Zarvel mailing list?"));
    alert.setInformativeText(
        QObject::tr("By joining the mailing list you will recieve information about Zarvel "
                    "updates and whats planned for the future"));
    alert.addButton(QObject::tr("Join"));
    alert.addButton(QObject::tr("No Thanks"));
    alert.setAccessoryView(accessory);
    const int answer = alert.runModal(parent);
    // Read before the accessory is deleted, since the combo box is its child. Trimming turns an
    // entry of spaces into an empty one, which is then not sent even after Join.
    const QString address = combo->currentText().trimmed();
    delete accessory;
    if (answer == zv::Alert::FirstButton && !address.isEmpty())
        joinListUsingEmail(address);
}
