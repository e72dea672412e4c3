/*
 * Sends two store requests and turns their XML answers into results: a bool after updating the
 * user defaults, or a list of genres. Each public call builds a URL from a setting, puts the
 * request in the context with the name of its handler, and starts the operation. The handler
 * registered under that name then reads resultElement() and passes its outcome to handleResult.
 * Problems in the content are logged and delivered as false or an empty list.
 */
#include "ZVConfigurationAccessor.h"

#include "ZVAccessorSupport.h"
#include "ZVErrors.h"
#include "ZVGenre.h"

#include "foundation/UserDefaults.h"

using namespace ZVAccessorSupport;

namespace {
constexpr QLatin1StringView kHandleConfiguration{"handleConfigurationResponse"};
constexpr QLatin1StringView kHandleGenres{"handleGenresResponse"};

// "[Class] (handler): operation - detail", the form of both handlers' log lines.
void logHandlerLine(const QString &className, const QString &handler, const QString &operation,
                    const QString &detail)
{
    ZV_LOG_CLASS(lcTrackmoor, className, handler, operation + QStringLiteral(" - ") + detail);
}
} // namespace

ZVConfigurationAccessor::ZVConfigurationAccessor(ZVAccessorDelegate *delegate, bool async,
                                                 bool postOnMainThread)
    : ZVAccessor(delegate, async, postOnMainThread)
{
    // The names must be the ones the public calls pass to setRequestInContext, since the name is
    // what links an answer to its handler. The lambdas capture this, so they serve this instance
    // only.
    registerHandler(kHandleConfiguration, [this] { handleConfigurationResponse(); });
    registerHandler(kHandleGenres, [this] { handleGenresResponse(); });
}

std::shared_ptr<ZVAccessor> ZVConfigurationAccessor::newInstance(ZVAccessorDelegate *delegate,
                                                                 bool async,
                                                                 bool postOnMainThread) const
{
    // Going through the constructor gives the new accessor its own handlers, bound to itself and
    // not to this object.
    return std::make_shared<ZVConfigurationAccessor>(delegate, async, postOnMainThread);
}

void ZVConfigurationAccessor::configuration()
{
    // The address comes from "defaultUrl", which the answer does not write, so this request needs
    // no earlier configuration.
    const QString url = QStringLiteral("%1/en-US/xml/gui/swf/configuration/7/tm4SwfConfigNoCache")
                            .arg(setting(QStringLiteral("defaultUrl")));
    setGenericRequest(true);
    setRequestInContext(createRequestForURL(url, false), kHandleConfiguration,
                        QStringLiteral("configuration"), ZVErrorCode::Configuration);
    startOperation();
}

void ZVConfigurationAccessor::genres()
{
    const QString url = QStringLiteral("%1/catalog/genres?format=xml&v=1.0")
                            .arg(setting(QStringLiteral("apiUrl")));
    setRequestInContext(createRequestForURL(url, false), kHandleGenres, QStringLiteral("genres"),
                        ZVErrorCode::Genres);
    startOperation();
}

// Checks everything first and stores last. Each way out calls handleResult exactly once: reject
// does so for a failure, so code that has called it must return without delivering anything more.
void ZVConfigurationAccessor::handleConfigurationResponse()
{
    const QString operation = context().operation();
    const zv::XmlNode root = resultElement();
    auto reject = [&](const QString &detail) {
        logHandlerLine(className(), kHandleConfiguration, operation, detail);
        handleResult(false);
    };

    // The first text of a node the query finds; null when the query fails or finds none.
    auto firstText = [&](const QString &xpath, const QString &missing, QString *text) {
        zv::Error error;
        const QList<zv::XmlNode> nodes = root.nodesForXPath(xpath, &error);
        if (!error.isNull()) {
            reject(error.localizedDescription());
            return false;
        }
        if (nodes.isEmpty()) {
            reject(missing);
            return false;
        }
        *text = nodes.first().stringValue();
        return true;
    };

    if (root.isNull()) {
        reject(QStringLiteral("No URLs in result"));
        return;
    }
    zv::Error error;
    const QList<zv::XmlNode> settings = root.nodesForXPath(QStringLiteral("//setting"), &error);
    if (!error.isNull()) {
        reject(error.localizedDescription());
        return;
    }
    if (settings.isEmpty()) {
        reject(QStringLiteral("No URLs in result"));
        return;
    }
    zv::UserDefaults &defaults = zv::UserDefaults::standard();
    // The stored values are the starting point, so a document may omit either URL if an earlier
    // run saved it: with only "dataURL" present, the old secure URL is kept. A setting that is
    // present but empty replaces the old value and so fails the check below. If an id occurs
    // twice, the last one counts.
    QString secureUrl = defaults.stringForKey(QStringLiteral("secureUrl"));
    QString dataUrl = defaults.stringForKey(QStringLiteral("dataUrl"));
    for (const zv::XmlNode &node : settings) {
        const QString id = node.attribute("id");
        if (id == QLatin1String("secureURL"))
            secureUrl = node.stringValue();
        else if (id == QLatin1String("dataURL"))
            dataUrl = node.stringValue();
    }
    // A value from an earlier run counts.
    if (secureUrl.isEmpty() || dataUrl.isEmpty()) {
        reject(QStringLiteral(" Failed to extract URLs from configuration"));
        return;
    }
    QString currencyId;
    QString territoryId;
    // firstText has already rejected the document when it returns false, and || skips the second
    // query after a first failure, so false is delivered once and not twice.
    if (!firstText(QStringLiteral("//currencyId"), QStringLiteral("No currencyId in result"),
                   &currencyId)
        || !firstText(QStringLiteral("//territoryId"), QStringLiteral("No territoryId in result"),
                      &territoryId))
        return;

    // No return lies between these writes, and every check is behind them, so new URLs are not
    // stored beside an old currency or territory because of a rejected document.
    defaults.setString(secureUrl, QStringLiteral("secureUrl"));
    defaults.setString(dataUrl, QStringLiteral("dataUrl"));
    defaults.setString(currencyId, QStringLiteral("currencyId"));
    defaults.setString(territoryId, QStringLiteral("territoryId"));
    handleResult(true);
}

void ZVConfigurationAccessor::handleGenresResponse()
{
    const QString operation = context().operation();
    const zv::XmlNode result = resultElement();
    zv::Error error;
    // A null result skips the query and leaves error null, so it is treated like an answer without
    // genres and not like a failed query.
    const QList<zv::XmlNode> nodes = result.isNull()
                                         ? QList<zv::XmlNode>()
                                         : result.nodesForXPath(QStringLiteral(".//genre"), &error);
    if (!error.isNull()) {
        logHandlerLine(className(), kHandleGenres, operation, error.localizedDescription());
        // A failed query still delivers a list, an empty one, so the receiver gets the same type
        // in every case.
        handleResult(QVariantList());
        return;
    }
    QVariantList genres;
    for (const zv::XmlNode &node : nodes)
        if (node.isElement())
            genres.append(zvObjectVariant(ZVCacheable::create<ZVGenre>(node, false)));
    // Having no genres is only logged; the empty list is delivered below all the same.
    if (genres.isEmpty())
        logHandlerLine(className(), kHandleGenres, operation,
                       QStringLiteral("No Genres in result"));
    handleResult(genres);
}
