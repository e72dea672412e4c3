/*
 * Collects cover images from one page of the store client's search. search() gives a
 * ZVSearchAccessor a delegate that lives on its own stack and reads the delegate's results as soon
 * as searchFor() returns. The delegate converts the first page through
 * searchResultsFromStorePage() and then cancels the accessor. A failure adds no results and is
 * logged if it carries an error.
 */
#include "ZVStoreArtworkProvider.h"

#include "ZVImage.h"
#include "ZVPerformer.h"
#include "ZVRelease.h"
#include "ZVSearchAccessor.h"

namespace {

// The store search's delegate, living on the search thread for the synchronous request.
class StoreSearchDelegate : public QObject, public ZVAccessorDelegate
{
public:
    StoreSearchDelegate(const QString &albumTitle,
                        std::function<void(const QString &)> logFailure)
        : _albumTitle(albumTitle)
        , _logFailure(std::move(logFailure))
    {}

    void requestDidFinish(ZVAccessor *accessor, const QVariant &result, const QString &) override
    {
        // Only the first answer counts. A further page, or a page after a failure, would otherwise
        // replace the results.
        if (!delivered) {
            results = ZVStoreArtworkProvider::searchResultsFromStorePage(result.toList(),
                                                                         _albumTitle);
            delivered = true;
        }
        // One page is enough: no further page is fetched.
        accessor->cancel();
    }

    void requestDidFail(ZVAccessor *, const zv::Error &error, const QString &) override
    {
        if (!error.isNull())
            _logFailure(error.localizedDescription());
        delivered = true;
    }

    QList<ZVArtworkSearchResultPtr> results;
    bool delivered = false;

private:
    QString _albumTitle;
    std::function<void(const QString &)> _logFailure;
};

} // namespace

ZVStoreArtworkProvider::ZVStoreArtworkProvider()
    : ZVArtworkProvider(ZVArtworkSourceStore, QStringLiteral("Trackmoor"))
{}

QList<ZVArtworkSearchResultPtr>
ZVStoreArtworkProvider::searchResultsFromStorePage(const QVariantList &page,
                                                   const QString &albumTitle)
{
    QList<ZVArtworkSearchResultPtr> results;
    for (const QVariant &value : page) {
        const ZVReleasePtr release = zvObjectFromVariant<ZVRelease>(value);
        if (!release)
            continue;
        const QHash<QString, ZVImagePtr> images = release->images();
        // The release's own image comes first. The default one steps in when that is absent or has
        // no address for size 1, and it may itself be absent or without an address, hence the two
        // checks that follow.
        ZVImagePtr image = images.value(ZVImageReleaseRef);
        if (!image || image->imageUrlForSize(1).isEmpty())
            image = images.value(ZVImageDefaultRef);
        if (!image)
            continue;
        const QUrl url = imageUrl(image->imageUrlForSize(1));
        if (url.isEmpty())
            continue;
        auto result = std::make_shared<ZVArtworkSearchResult>(url, QSizeF());
        result->setName(release->name());
        result->setSource(ZVArtworkSourceStore);
        result->setIsExactMatch(!albumTitle.isNull() && release->name() == albumTitle);
        QString artist
            = ZVPerformer::formatPerformers(release->performers(), QStringLiteral("Artist"));
        // A release credited only to remixers still gets an artist text this way; remixers are not
        // added when there is an artist.
        if (artist.isEmpty())
            artist
                = ZVPerformer::formatPerformers(release->performers(), QStringLiteral("Remixer"));
        result->setArtist(artist);
        results.append(result);
    }
    return results;
}

QList<ZVArtworkSearchResultPtr>
ZVStoreArtworkProvider::search(const ZVArtworkSearchContext &context) const
{
    // Declared before the accessor, which is given its address, so that it is destroyed after this
    // function's hold on the accessor is released.
    StoreSearchDelegate delegate(context.albumTitle, [](const QString &message) {
        logFailure(QStringLiteral("searchTrackmoor"), message);
    });
    auto accessor = std::make_shared<ZVSearchAccessor>(&delegate, false, false);
    accessor->searchFor(context.titleAndArtist());
    // A search that ended without a page (or without a failure) found nothing.
    return delegate.results;
}
