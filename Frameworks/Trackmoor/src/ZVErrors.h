#pragma once

#include <QString>

// Error domain of every failure the store client makes itself; the application uses it too.
inline constexpr QLatin1StringView ZVErrorDomain{"com.quillfen.zarvel.ErrorDomain"};
// User-information key of an error under which the ZVMessage of a refused request travels.
inline constexpr QLatin1StringView ZVMessageErrorKey{"ZVMessageErrorKey"};

// Codes of ZVErrorDomain. A failed HTTP answer carries its status as the code (any value
// other than 200); a refused request carries the request's own code below, or
// RegistrationAlert when the store asks the account to sign in or register. Several
// requests share a code: callers tell requests apart by the operation name.
namespace ZVErrorCode {
enum : int {
    RegistrationAlert = 1001,     // store message "registrationAlertForm", whatever the request
    UnexpectedContentType = 1002, // the answer was neither XML nor JSON

    Configuration = 2001,
    Genres = 2002,

    Login = 3001,
    AvailableDownloads = 3002, // also the re-download list
    DownloadedDownloads = 3003,
    URLForDownload = 3004,
    OrderDetails = 3005,
    TrackOrderItems = 3006,
    ReleaseOrderItems = 3007,
    ChartOrderItems = 3008,
    ClearCrate = 3009,
    AddItemToCrate = 3010, // also confirming a purchase
    UpdateItemFormat = 3012,
    Subscriptions = 3013,

    ChartsFromTo = 4001,
    ChartsForGenre = 4002,
    ChartDetails = 4003,
    ChartDetailsWithIdentifier = 4004,
    FetchChartCatalog = 4005,
    FeaturedCharts = 4006,
    FeaturedChartsForGenre = 4007,

    NewReleases = 5001,
    NewReleasesFromTo = 5002,
    NewReleasesForGenre = 5003, // with or without dates
    ReleaseDetails = 5004,
    ReleaseDetailsWithIdentifier = 5005,
    ReleasesForPerformer = 5006,
    ReleasesForLabel = 5007,
    FeaturedReleases = 5008,
    FeaturedReleasesForGenre = 5009,

    TracksForPerformer = 6001, // also the artist search and the search for everything
    TopDownloads = 6002,       // also classic top downloads and the chart and label searches
    SearchForTracks = 6003,
    SearchForReleases = 6004,
    TracksForLabel = 6006,
    NewTracksFromTo = 6007,
    NewTracksForGenre = 6008,
    TrackDetailsWithIdentifier = 6009,
    SimilarTracks = 6010,

    PerformerDetails = 7001,

    LabelDetails = 8001,
    FeaturedLabels = 8002,
    FeaturedLabelsForGenre = 8003,

    GenreDetails = 9001,

    FeatureDetails = 10001,
    HomeDetails = 10002,
};
} // namespace ZVErrorCode

// Texts of the failures the request machinery makes.
inline constexpr QLatin1StringView kStoreUnavailableText{
    "Trackmoor is unavailable, please try again later."};
inline constexpr QLatin1StringView kNoResultText{"No result found in response"};
inline constexpr QLatin1StringView kParseFailedText{"Failed to parse response"};
