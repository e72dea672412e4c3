/*
 * Fetches charts from the store: each public call builds a URL and passes it to request() with a
 * handler name, an operation name and an error code. The constructor ties each handler name to a
 * method, and that method later turns the answer's elements into chart objects and hands them to
 * handleResult. List requests share one handler, while the chart catalogue and the chart details
 * have their own. The details handler does the most work, since it also numbers the tracks and
 * links them to their chart.
 */
#include "ZVChartAccessor.h"

#include "ZVAccessorSupport.h"
#include "ZVChart.h"
#include "ZVErrors.h"
#include "ZVGenre.h"
#include "ZVRequestBuilder.h"
#include "ZVTrack.h"

using namespace ZVAccessorSupport;

namespace {
constexpr QLatin1StringView kHandleCharts{"handleChartsResponse"};
constexpr QLatin1StringView kHandleChartCatalog{"handleChartCatalogResponse"};
constexpr QLatin1StringView kHandleChartDetails{"handleChartDetailsResponse"};

QString chartApi()
{
    return setting(QStringLiteral("apiUrl"));
}

QString withChartDates(const QString &url, const QDateTime &from, const QDateTime &to)
{
    // A range needs both ends: with only one valid date the URL goes out without any date filter.
    return from.isValid() && to.isValid() ? ZVChartAccessor::appendChartDatesToURL(url, from, to)
                                          : url;
}
} // namespace

ZVChartAccessor::ZVChartAccessor(ZVAccessorDelegate *delegate, bool async, bool postOnMainThread)
    : ZVAccessor(delegate, async, postOnMainThread)
{
    // The names registered here must be the same constants the requests pass, since the name is
    // what ties an answer to its method. The lambdas capture this accessor, so newInstance
    // constructs a new one, which registers its own.
    registerHandler(kHandleCharts, [this] { handleChartsResponse(); });
    registerHandler(kHandleChartCatalog, [this] { handleChartCatalogResponse(); });
    registerHandler(kHandleChartDetails, [this] { handleChartDetailsResponse(); });
}

std::shared_ptr<ZVAccessor> ZVChartAccessor::newInstance(ZVAccessorDelegate *delegate, bool async,
                                                         bool postOnMainThread) const
{
    return std::make_shared<ZVChartAccessor>(delegate, async, postOnMainThread);
}

QString ZVChartAccessor::appendChartDatesToURL(const QString &url, const QDateTime &start,
                                               const QDateTime &end)
{
    return ZVRequestBuilder::appendChartDatesToURL(url, start, end);
}

void ZVChartAccessor::request(const zv::HttpRequest &request, const QString &handler,
                              const QString &operation, int errorCode)
{
    // The context has to be filled before the operation starts, because the error code given here
    // is read back from it when an answer fails.
    setRequestInContext(request, handler, operation, errorCode);
    startOperation();
}

void ZVChartAccessor::featuredCharts()
{
    // One arg call fills both places in a single pass, so a percent sequence inside the configured
    // address is not mistaken for a place to fill. Chained calls would search the inserted text
    // again.
    request(createRequestForURL(QStringLiteral("%1/catalog/featured/charts?perPage=%2&page=1")
                                    .arg(chartApi(), QString::number(resultsPerPage())),
                                false),
            kHandleCharts, QStringLiteral("featuredCharts"), ZVErrorCode::FeaturedCharts);
}

void ZVChartAccessor::featuredChartsForGenre(const ZVGenrePtr &genre)
{
    request(createRequestForURL(
                QStringLiteral("%1/catalog/featured/charts?perPage=%2&page=1&genreId=%3")
                    .arg(chartApi(), QString::number(resultsPerPage()), identifierText(genre)),
                false),
            kHandleCharts, QStringLiteral("featuredChartsForGenre"),
            ZVErrorCode::FeaturedChartsForGenre);
}

void ZVChartAccessor::chartsFrom(const QDateTime &from, const QDateTime &to)
{
    const QString url
        = QStringLiteral("%1/catalog/charts?perPage=%2&page=1&sortBy=publishDate DESC")
              .arg(chartApi(), QString::number(resultsPerPage()));
    request(createRequestForURL(withChartDates(url, from, to), false), kHandleCharts,
            QStringLiteral("chartsFrom"), ZVErrorCode::ChartsFromTo);
}

void ZVChartAccessor::chartsForGenre(const ZVGenrePtr &genre, const QDateTime &from,
                                     const QDateTime &to)
{
    const QString url
        = QStringLiteral("%1/catalog/charts?perPage=%2&page=1&sortBy=publishDate DESC")
              .arg(chartApi(), QString::number(resultsPerPage()));
    // The URL is escaped before the facet goes on, so the facet's own escapes stay as they are.
    const QString facet = stringByEscapingURLArgument(
        QStringLiteral("genreName:%1").arg(genre ? genre->name() : QString()));
    // The dates join the URL before it is escaped, the facet after. The facet is escaped as an
    // argument of its own, because an ampersand in a genre name would otherwise begin a new
    // parameter. Without a genre the facet still goes out, with nothing after the colon.
    const QString escaped
        = ZVRequestBuilder::stringByAddingURLEscapes(withChartDates(url, from, to))
          + QStringLiteral("&facets=") + facet;
    request(createRequestForURL(escaped, false, false), kHandleCharts,
            QStringLiteral("chartsForGenreFrom"), ZVErrorCode::ChartsForGenre);
}

void ZVChartAccessor::chartDetails(const ZVChartPtr &chart)
{
    request(createRequestForURL(
                QStringLiteral("%1/catalog/charts/detail/id/%2?locale=en_US&format=xml&v=0.5")
                    .arg(chartApi(), identifierText(chart)),
                false),
            kHandleChartDetails, QStringLiteral("chartDetails"), ZVErrorCode::ChartDetails);
}

void ZVChartAccessor::chartDetailsWithIdentifier(qint64 identifier)
{
    // The identifier is written as an unsigned number, so a negative one turns into a very large
    // one: -1 is sent as 18446744073709551615.
    request(
        createRequestForURL(QStringLiteral("%1/catalog/charts/detail/id/%2?locale=en_US&format=xml")
                                .arg(chartApi(), QString::number(quint64(identifier))),
                            false),
        kHandleChartDetails, QStringLiteral("chartDetailsWithIdentifier"),
        ZVErrorCode::ChartDetailsWithIdentifier);
}

void ZVChartAccessor::fetchChartCatalog()
{
    // The page size is fixed at 21 here and does not follow resultsPerPage() as the other lists
    // do.
    request(createRequestForURL(
                QStringLiteral("%1/en-US/xml/content/chart/catalog?currencyId=%2&"
                               "home=1&orderBy=chartAddDate DESC&resultsPerPage=21")
                    .arg(setting(QStringLiteral("dataUrl")), setting(QStringLiteral("currencyId"))),
                false),
            kHandleChartCatalog, QStringLiteral("fetchChartCatalog"),
            ZVErrorCode::FetchChartCatalog);
}

void ZVChartAccessor::handleChartsResponse()
{
    // The path .//chart finds chart elements at any depth below the result, whereas the catalogue
    // handler asks for the children of the result element.
    const QList<zv::XmlNode> nodes
        = nodesNamed(resultElement(), QStringLiteral(".//chart"), QStringLiteral("chart"),
                     className(), kHandleCharts);
    handleResult(objectList<ZVChart>(nodes, useCache(), true));
}

void ZVChartAccessor::handleChartCatalogResponse()
{
    handleResult(
        objectList<ZVChart>(children(resultElement(), QStringLiteral("chart")), useCache(), false));
}

void ZVChartAccessor::handleChartDetailsResponse()
{
    // An answer without a chart ends here with an error and a cancel, and handleResult is not
    // called.
    const QList<zv::XmlNode> elements = children(resultElement(), QStringLiteral("chart"));
    if (elements.isEmpty()) {
        // No caller waits for ever: an answer without the chart is a failure.
        raiseError(zv::Error::withDescription(ZVErrorDomain, context().errorCode(), kNoResultText));
        cancel();
        return;
    }
    const bool cached = useCache();
    for (const zv::XmlNode &element : elements) {
        ZVChartPtr chart = objectFor<ZVChart>(element, cached, true);
        QList<ZVTrackPtr> numbered;
        // Numbers follow the order of the tracks in the chart, starting at 1. Null entries are
        // skipped without using up a number: a list of A, null, B gives A number 1 and B number 2.
        int number = 0;
        for (const ZVTrackPtr &held : chart->tracks()) {
            if (!held)
                continue;
            // Tracks shared through the cache keep their own numbers: the chart gets copies.
            ZVTrackPtr track = cached ? held->copy() : held;
            // Without the cache the track was made for this answer alone, so it can be changed
            // directly. With it, writing the number or the chart into the held object would change
            // that track in every other list showing it.
            track->setTrackNumber(++number);
            track->setChart(chart);
            numbered.append(track);
        }
        // The finished list replaces the chart's tracks in one step after the loop, which also
        // drops the null entries.
        chart->setTracks(numbered);
        // Runs once for each chart element, so an answer with two charts delivers two results.
        handleResult(zvObjectVariant(chart));
    }
}
