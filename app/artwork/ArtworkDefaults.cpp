/*
 * Builds the map of initial settings for the artwork tagger on top of the one the signed product
 * search supplies.
 */
#include "ArtworkDefaults.h"

#include "SignedAwsSearchRequest.h"

#include <QVariantList>

QVariantMap ZVArtworkDefaults::factoryDefaults()
{
    // Inserting replaces an equal key, so the values below win over those of the signed search.
    QVariantMap defaults = SignedAwsSearchRequest::factoryDefaults();
    defaults.insert(kDiscogsUrl, QStringLiteral("https://api.discogs.com"));
    defaults.insert(kRetailerName, QStringLiteral("Retailer"));
    defaults.insert(kImportLimit, 100);
    defaults.insert(kArrangeBy, 0);
    defaults.insert(kTemplateLimit, 2);
    defaults.insert(kTagAlbums, true);
    // The templates the preferences offer: each with its title, its number and its image.
    const auto templateImage = [](const QString &name, int tag) {
        // Tag 1, for example, gives the file name "artwork_tagging_template_1", so an image's name
        // must follow its tag.
        return QVariantMap{
            {QStringLiteral("name"), name},
            {QStringLiteral("tag"), tag},
            {QStringLiteral("file"), QStringLiteral("artwork_tagging_template_%1").arg(tag)}};
    };
    defaults.insert(kTemplateImages, QVariantList{templateImage(QStringLiteral("Store Sleeve"), 1),
                                                  templateImage(QStringLiteral("Vinyl"), 2)});
    return defaults;
}
