#pragma once

#include <QString>
#include <QVariantMap>

// The user-defaults keys of the artwork tagger and its searches.
namespace ZVArtworkDefaults {

inline const QString kDiscogsUrl = QStringLiteral("artworkDiscogsUrl");
inline const QString kDiscogsApiKey = QStringLiteral("artworkDiscogsApiKey");
// The Last.fm root and key are the catalogue browser's settings; the search reads them.
inline const QString kLastFmUrl = QStringLiteral("lastfmApiRoot");
inline const QString kLastFmApiKey = QStringLiteral("lastfmApiKey");
// The title of the retailer's row.
inline const QString kRetailerName = QStringLiteral("artworkRetailerName");

inline const QString kImportLimit = QStringLiteral("artworkTaggingImportLimit");
inline const QString kImportLimitAlertSuppress
    = QStringLiteral("artworkTaggingImportLimitAlertSuppress");
inline const QString kArrangeBy = QStringLiteral("artworkArrangeBy");
inline const QString kTemplateLimit = QStringLiteral("artworkTaggingTemplateLimit");
inline const QString kTemplate = QStringLiteral("artworkTaggingTemplate");
inline const QString kTagAlbums = QStringLiteral("artworkTaggingTagAlbums");
inline const QString kTemplateImages = QStringLiteral("artworkTaggingTemplateImages");

// The factory values of the keys above that have one (no API key is built in), and those of
// the signed product search.
QVariantMap factoryDefaults();

} // namespace ZVArtworkDefaults
