#pragma once

#include <QString>
#include <QVariantMap>

// The user-defaults keys of the artwork tagger and its searches.
namespace ZVArtworkDefaults {

inline constexpr QLatin1StringView kDiscogsUrl{"artworkDiscogsUrl"};
inline constexpr QLatin1StringView kDiscogsApiKey{"artworkDiscogsApiKey"};
// The Last.fm root and key are the catalogue browser's settings; the search reads them.
inline constexpr QLatin1StringView kLastFmUrl{"lastfmApiRoot"};
inline constexpr QLatin1StringView kLastFmApiKey{"lastfmApiKey"};
// The title of the retailer's row.
inline constexpr QLatin1StringView kRetailerName{"artworkRetailerName"};

inline constexpr QLatin1StringView kImportLimit{"artworkTaggingImportLimit"};
inline constexpr QLatin1StringView kImportLimitAlertSuppress{
    "artworkTaggingImportLimitAlertSuppress"};
inline constexpr QLatin1StringView kArrangeBy{"artworkArrangeBy"};
inline constexpr QLatin1StringView kTemplateLimit{"artworkTaggingTemplateLimit"};
inline constexpr QLatin1StringView kTemplate{"artworkTaggingTemplate"};
inline constexpr QLatin1StringView kTagAlbums{"artworkTaggingTagAlbums"};
inline constexpr QLatin1StringView kTemplateImages{"artworkTaggingTemplateImages"};

// The factory values of the keys above that have one (no API key is built in), and those of
// the signed product search.
QVariantMap factoryDefaults();

} // namespace ZVArtworkDefaults
