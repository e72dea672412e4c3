/*
 * Fetches an RSS feed, picks the item with the highest version and compares that with the running
 * version. The request is sent from an operation queue; its answer returns to the main thread,
 * where finish reduces it to one outcome and tell logs it, shows an alert if one is due and emits
 * checkFinished. The _checking flag spans the time from request to finish, so one request runs at
 * a time. Nothing is installed: at most the release's page is opened.
 */
#include "ZVSoftwareUpdater.h"

#include "ApplicationLogging.h"

#include "ZVMigration.h"
#include "ZVURLAdditions.h"
#include "ZVWorkspace.h"

#include "foundation/BundleInfo.h"
#include "foundation/HttpClient.h"
#include "foundation/Logging.h"
#include "foundation/MainThread.h"
#include "foundation/OperationQueue.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlNode.h"
#include "ui/Alert.h"

#include <QRegularExpression>

// Serves as a name only and is compared as a string, so a feed must carry it letter for letter.
const QString ZVSoftwareUpdater::kFeedNamespace
    = QStringLiteral("https://www.quillfen.com/xmlns/zarvel-update");
const QString ZVSoftwareUpdater::kCheckAtLaunchKey = QStringLiteral("checkForUpdatesAtLaunch");

namespace {

constexpr QLatin1StringView kSoftwareUpdaterClassName{"ZVSoftwareUpdater"};
// Feeds are small; a larger answer is not one.
constexpr qsizetype kMaxFeedSize = 1024 * 1024;

// Accepts one to four groups of digits joined by dots: "1.7.0" passes, "1.7b2" and "1.2.3.4.5" do
// not. At most six digits a group keeps each number well within an int.
bool isVersion(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{1,6}(\\.\\d{1,6}){0,3}$"));
    return pattern.match(text).hasMatch();
}

// A version as an item's title gives it: after the word "Version" ("Version 99.0",
// "Zarvel Version 2"), else the first number with a dot in it ("Zarvel 1.7.0 (Beta)").
QString versionInTitle(const QString &title)
{
    static const QRegularExpression named(
        QStringLiteral("\\bversion\\s+v?(\\d{1,6}(?:\\.\\d{1,6}){0,3})(?![\\d.]*\\d)"),
        QRegularExpression::CaseInsensitiveOption);
    // A dot is required here, so "Zarvel 2" yields nothing. The lookbehind prevents a start inside
    // a word or number, and the lookahead rejects "1.7.0b2" as a whole instead of cutting it to
    // 1.7.0.
    static const QRegularExpression dotted(
        QStringLiteral("(?<![\\w.])v?(\\d{1,6}(?:\\.\\d{1,6}){1,3})(?![\\w.]*\\d)"));
    // The named form wins wherever it stands: "Zarvel 10.5 Version 2" gives 2.
    for (const QRegularExpression *pattern : {&named, &dotted}) {
        const QRegularExpressionMatch match = pattern->match(title);
        if (match.hasMatch() && isVersion(match.captured(1)))
            return match.captured(1);
    }
    return {};
}

// The version an item of the feed names, in the forms update feeds use, first found first:
// the element of our own namespace; an element "shortVersionString" or "version" in any
// namespace; the attribute of that name on the item's enclosure; the item's title. The short
// form is the one shown to people, which the running version is compared with; "version" often
// counts builds.
QString versionOfItem(const zv::XmlNode &item)
{
    // Matching by local name and namespace leaves the feed free to choose its prefix.
    const QString ours = QStringLiteral("*[local-name()='version' and namespace-uri()='%1']")
                             .arg(ZVSoftwareUpdater::kFeedNamespace);
    // Names without a namespace are RSS's own, which has no version.
    const QString element = QStringLiteral("*[local-name()='%1' and namespace-uri()!='']");
    const QString enclosure
        = QStringLiteral("enclosure/@*[local-name()='%1' and namespace-uri()!='']");
    const QStringList expressions{ours, element.arg(QLatin1String("shortVersionString")),
                                  enclosure.arg(QLatin1String("shortVersionString")),
                                  element.arg(QLatin1String("version")),
                                  enclosure.arg(QLatin1String("version"))};
    // Order decides: with a short form of "1.7.0" and a build count of "170", the count would look
    // far newer, so both places for the short form come first. A value that is no plain version,
    // such as "1.7b2", is passed over and the search goes on.
    for (const QString &expression : expressions) {
        for (const zv::XmlNode &node : item.nodesForXPath(expression)) {
            const QString text = node.stringValue().trimmed();
            if (isVersion(text))
                return text;
        }
    }
    return versionInTitle(item.firstChildElement(QStringLiteral("title")).stringValue());
}

} // namespace

ZVSoftwareUpdater::ZVSoftwareUpdater(QObject *parent)
    : QObject(parent)
{}

// The flag falls before the queue is destroyed, so a completion that runs during the teardown is
// stopped too.
ZVSoftwareUpdater::~ZVSoftwareUpdater()
{
    *_alive = false;
    // The request's completion finds the updater gone and does nothing.
    _queue.reset();
}

void ZVSoftwareUpdater::setFeedURL(const QUrl &url)
{
    // An unusable URL clears the feed instead of keeping the earlier one; the next check then
    // reports Failed.
    _feedURL = isOpenableWebURL(url) ? url : QUrl();
}

QString ZVSoftwareUpdater::currentVersion() const
{
    return _currentVersion.isEmpty() ? zv::BundleInfo::shortVersionString() : _currentVersion;
}

// An empty result has two meanings, told apart by the error: it is set when the data is no RSS
// feed, and left untouched when the feed was read but held no usable item.
std::optional<ZVSoftwareUpdater::Release> ZVSoftwareUpdater::newestRelease(const QByteArray &feed,
                                                                           zv::Error *error)
{
    zv::Error parseError;
    const zv::XmlDocument document = zv::XmlDocument::fromData(feed, &parseError);
    const zv::XmlNode root = document.rootElement();
    if (document.isNull() || root.localName() != QLatin1String("rss")
        || root.firstChildElement(QStringLiteral("channel")).isNull()) {
        // Well-formed XML that is not RSS brings no parser error, so it gets a description of its
        // own.
        if (error)
            *error = parseError.isNull() ? zv::Error::withDescription(
                         QStringLiteral("com.quillfen.zarvel.SoftwareUpdate"), 1,
                         QObject::tr("The update information could not be read."))
                                         : parseError;
        return std::nullopt;
    }
    std::optional<Release> newest;
    const zv::XmlNode channel = root.firstChildElement(QStringLiteral("channel"));
    // An item without a page of its own leads to the channel's, the product's site.
    const QString channelLink
        = channel.firstChildElement(QStringLiteral("link")).stringValue().trimmed();
    for (const zv::XmlNode &item : channel.childElements(QStringLiteral("item"))) {
        Release release;
        release.title = item.firstChildElement(QStringLiteral("title")).stringValue().trimmed();
        const zv::XmlNode link = item.firstChildElement(QStringLiteral("link"));
        // Only a missing link falls back to the channel's; a link element that is present is taken
        // as it stands.
        release.downloadPage
            = QUrl(link.isNull() ? channelLink : link.stringValue().trimmed(), QUrl::StrictMode);
        release.version = versionOfItem(item);
        // Items without a version or with a download page we would not open are left out;
        // the enclosure's file is never fetched.
        if (!isVersion(release.version) || !isOpenableWebURL(release.downloadPage))
            continue;
        // The feed's order doesn't matter, and on a tie the item listed first stays: of 1.6, 1.7
        // and 1.7 the first 1.7 is kept.
        if (!newest || ZVMigration::compareVersions(release.version, newest->version) > 0)
            newest = release;
    }
    return newest;
}

void ZVSoftwareUpdater::checkForUpdates(bool userInitiated)
{
    // A call during a running check starts no request, shows no alert and brings no checkFinished
    // of its own.
    if (_checking)
        return;
    // This failure is reported from within the call, so checkFinished can arrive before
    // checkForUpdates returns.
    if (!_feedURL.isValid()) {
        tell(userInitiated, Failed, {}, tr("No update feed is set."));
        return;
    }
    _checking = true;
    if (!_queue)
        _queue = std::make_unique<zv::OperationQueue>(1);
    zv::HttpRequest request(_feedURL);
    request.headers.set("User-Agent", zv::BundleInfo::userAgent().toUtf8());
    request.headers.set("Accept", "application/rss+xml, application/xml, text/xml");
    std::weak_ptr<bool> alive = _alive;
    QPointer<ZVSoftwareUpdater> self(this);
    _queue->addOperation([request, alive, self, userInitiated] {
        // The queued part works on copies only; the updater itself is first touched in the main
        // thread part, once both guards have been tested.
        const zv::HttpResponse response = zv::HttpClient::send(request);
        zv::runOnMainThread(
            [=] {
                const auto living = alive.lock();
                if (living && *living && self)
                    self->finish(userInitiated, response.statusCode, response.body, response.error);
            },
            false);
    });
}

void ZVSoftwareUpdater::finish(bool userInitiated, int status, const QByteArray &body,
                               const zv::Error &error)
{
    // Cleared first, so that every return below leaves the updater ready for another check, even
    // while an alert is still open.
    _checking = false;
    if (!error.isNull()) {
        tell(userInitiated, Failed, {}, error.localizedDescription());
        return;
    }
    if (status < 200 || status > 299) {
        tell(userInitiated, Failed, {}, tr("The update server answered %1.").arg(status));
        return;
    }
    // A body of exactly 1048576 bytes still passes; a larger one never reaches the parser.
    if (body.size() > kMaxFeedSize) {
        tell(userInitiated, Failed, {}, tr("The update information could not be read."),
             tr("Could not read the update feed"));
        return;
    }
    zv::Error feedError;
    const std::optional<Release> newest = newestRelease(body, &feedError);
    if (!newest) {
        tell(userInitiated, Failed, {},
             feedError.isNull() ? tr("The update feed names no version with a download page.")
                                : tr("The update information could not be read."),
             tr("Could not read the update feed"));
        return;
    }
    // A feed that is level with or behind the running version counts as up to date: feed 1.7.0
    // against a running 1.8.0 offers nothing.
    if (ZVMigration::compareVersions(newest->version, currentVersion()) > 0)
        tell(userInitiated, UpdateAvailable, *newest, {});
    else
        tell(userInitiated, UpToDate, *newest, {});
}

void ZVSoftwareUpdater::tell(bool userInitiated, Outcome outcome, const Release &release,
                             const QString &detail, const QString &failure)
{
    // Logged for silent checks too, since a failure at such a check shows no alert. An available
    // update is shown in either case.
    ZV_LOG_CLASS(lcApplication, kSoftwareUpdaterClassName, QStringLiteral("checkForUpdates"),
                 outcome == UpdateAvailable
                     ? QStringLiteral("version %1 available").arg(release.version)
                 : outcome == UpToDate ? QStringLiteral("up to date")
                                       : detail);
    if (outcome == UpdateAvailable) {
        zv::Alert alert;
        alert.setStyle(zv::Alert::Informational);
        alert.setMessageText(tr("A new version of Zarvel is available!"));
        alert.setInformativeText(tr("Zarvel %1 is now available; you have %2. Would you like to "
                                    "open its download page?")
                                     .arg(release.version, currentVersion()));
        const int open = alert.addButton(tr("Open Download Page"));
        alert.addButton(tr("Later"));
        // Any answer but the first button leaves the page unopened, the same as "Later".
        if (alert.runModal(_window) == open)
            ZVWorkspace::openURL(release.downloadPage);
    } else if (userInitiated) {
        zv::Alert alert;
        if (outcome == UpToDate) {
            alert.setStyle(zv::Alert::Informational);
            alert.setMessageText(tr("You're up to date!"));
            alert.setInformativeText(
                tr("Zarvel %1 is currently the newest version available.").arg(currentVersion()));
        } else {
            alert.setStyle(zv::Alert::Warning);
            alert.setMessageText(failure.isEmpty() ? tr("Zarvel could not check for updates.")
                                                   : failure);
            alert.setInformativeText(detail);
        }
        alert.addButton(tr("OK"));
        alert.runModal(_window);
    }
    // Sent for every outcome, but only after the alert has closed, so listeners wait for the
    // user's answer.
    Q_EMIT checkFinished(outcome);
}
