#include "ArtworkDefaults.h"

#include "SignedAwsSearchRequest.h"

#include <QStringList>

QVariantMap ZVArtworkDefaults::factoryDefaults()
{
    QVariantMap defaults = SignedAwsSearchRequest::factoryDefaults();
    defaults.insert(kDiscogsUrl, QStringLiteral("https://api.discogs.com"));
    defaults.insert(kRetailerName, QStringLiteral("Retailer"));
    defaults.insert(kImportLimit, 100);
    defaults.insert(kArrangeBy, 0);
    defaults.insert(kTemplateLimit, 2);
    defaults.insert(kTagAlbums, true);
    defaults.insert(kTemplateImages, QStringList{QStringLiteral("artwork_tagging_template_1"),
                                                 QStringLiteral("artwork_tagging_template_2")});
    return defaults;
}
