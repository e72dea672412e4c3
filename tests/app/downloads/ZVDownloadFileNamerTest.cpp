/*
 * These tests pin how naming templates turn into folder paths and file names. A template is parsed
 * into tokens and faulty ranges, the tokens are filled from a track's values, and the result is
 * cleaned and cut to length. The template settings go through a settings object, so the build
 * tests write their templates there first and construct the namer afterwards. The last test runs
 * the download's own path steps and the preferences sheet's preview over the same settings and
 * requires equal lists.
 */
#include "ZVAdvancedDownloadPreferencesController.h"
#include "ZVDownloadFileNamer.h"
#include "ZVDownloadPath.h"
#include "ZVItemDownloadValues.h"

#include "ZVGenre.h"
#include "ZVLabel.h"
#include "ZVPerformer.h"
#include "ZVRelease.h"
#include "ZVTrack.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using Range = ZVDownloadFileNamer::Range;

namespace {

// The role is kept in the performer's ref, and that is what separates artists from remixers: the
// sample track's artists read "A, B and C" while its remixers read "R".
ZVPerformerPtr performer(const QString &name, const QString &role)
{
    auto p = std::make_shared<ZVPerformer>();
    p->setName(name);
    p->setRef(role);
    return p;
}

// Builds a new track on each call, so a test can rename its copy without touching another's. It
// has no genre and no release date, and the case of the missing level needs both to be absent.
ZVTrackPtr sampleTrack()
{
    auto label = std::make_shared<ZVLabel>();
    label->setName(QStringLiteral("Great Label"));
    auto release = std::make_shared<ZVRelease>();
    release->setIdentifier(77);
    release->setName(QStringLiteral("A Release"));
    release->setLabel(label);
    release->setCatalogNumber(QStringLiteral("GL001"));
    auto track = std::make_shared<ZVTrack>();
    track->setIdentifier(4242);
    track->setName(QStringLiteral("Some Track"));
    track->setMixName(QStringLiteral("Original Mix"));
    track->setLabel(label);
    track->setReleaseInfo(release);
    track->setPerformers({performer(QStringLiteral("A"), QStringLiteral("Artist")),
                          performer(QStringLiteral("B"), QStringLiteral("Artist")),
                          performer(QStringLiteral("C"), QStringLiteral("Artist")),
                          performer(QStringLiteral("R"), QStringLiteral("Remixer"))});
    return track;
}

TEST(DownloadFileNamerTest, ParsesTokensAndFaultsWithTheirRanges)
{
    // A range is a start and a length, so {13, 12} covers positions 13 to 24. Variables, sound
    // ranges and faulty ranges are checked separately because a text can have tokens and faults
    // together.
    struct Case
    {
        const char *text;
        bool valid;
        QStringList variables;
        QList<Range> validRanges;
        QList<Range> errorRanges;
    };
    const QString id = QStringLiteral("track_id");
    const QString name = QStringLiteral("track_name");
    // Two of the rows need a closer look. In "{track_id}x}" the token stays good at {0, 10}, while
    // the stray brace marks all 12 characters up to and including itself. In "{track{_id}" the
    // piece "{track" is the fault at {0, 6}, yet the inner brace is passed over and the whole 11
    // characters still yield track_id.
    const Case cases[] = {
        {"{track_id}", true, {id}, {{0, 10}}, {}},
        {"{Track_ID}", false, {}, {}, {{0, 10}}},
        {"{ track_id }", false, {}, {}, {{0, 12}}},
        {"{}", false, {}, {}, {{0, 2}}},
        {"abc}", false, {}, {}, {{0, 4}}},
        {"{track_id}x}", false, {id}, {{0, 10}}, {{0, 12}}},
        {"{track_id", false, {}, {}, {{0, 9}}},
        {"{track{_id}", false, {id}, {{0, 11}}, {{0, 6}}},
        {"{track_name}-{track_name}", true, {name, name}, {{0, 12}, {13, 12}}, {}},
        {"plain text", true, {}, {}, {}},
        {"", true, {}, {}, {}},
        // Positions count UTF-16 code units: the emoji before the token takes two.
        {"\xF0\x9F\x8E\xB5{track_id}", true, {id}, {{2, 10}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The lists are new for each case, so the comparison holds whether the parser clears them
        // or appends to them.
        QStringList variables;
        QList<Range> valid;
        QList<Range> errors;
        EXPECT_EQ(ZVDownloadFileNamer::parseString(QString::fromUtf8(c.text), &variables, &valid,
                                                   &errors),
                  c.valid);
        EXPECT_EQ(variables, c.variables);
        EXPECT_EQ(valid, c.validRanges);
        EXPECT_EQ(errors, c.errorRanges);
        // The out-lists are optional.
        EXPECT_EQ(ZVDownloadFileNamer::parseString(QString::fromUtf8(c.text)), c.valid);
    }
    // A token added or dropped changes this number, so the expected count has to move with the
    // token table.
    EXPECT_EQ(ZVDownloadFileNamer::components().size(), 17);
}

// Gives the build tests a settings file in a scratch folder, so the templates they write do not go
// into the process-wide settings.
class DownloadFileNamerBuildTest : public ::testing::Test
{
protected:
    DownloadFileNamerBuildTest()
        : defaults(QDir(zv::test::makeScratchFolder(QStringLiteral("namer")))
                       .filePath(QStringLiteral("defaults.plist")))
    {}
    zv::UserDefaults defaults;
};

TEST_F(DownloadFileNamerBuildTest, BuildsFolderPathsAndFileNamesFromATracksValues)
{
    // The optional results tell "no name can be made" (nullopt) from a name that is empty or has
    // an empty level, such as "/x".
    struct Case
    {
        const char *what;
        QString folderTemplate;
        QString fileTemplate;
        QString trackName;
        bool replace;
        QString separator;
        std::optional<QString> folder;
        std::optional<QString> file;
    };
    const QString label = QStringLiteral("{release_label}/{release_name}");
    const QString artistsName = QStringLiteral("{track_artists} - {track_name} ({track_mixname})");
    // The expected texts follow an order of work: values are made harmless first, then placed in
    // the template. So "AC/DC" becomes "AC-DC" while the template's own slash still divides
    // levels. The double blank in "Some  Track" becomes one separator, and the separator "$1" must
    // come out as typed, not as a reference to a matched group.
    const Case cases[] = {
        {"the usual templates",
         label,
         artistsName,
         QStringLiteral("Some Track"),
         false,
         {},
         QStringLiteral("Great Label/A Release"),
         QStringLiteral("A, B and C - Some Track (Original Mix)")},
        {"a slash in a value makes no level",
         QStringLiteral("{track_name}/{release_name}"),
         QStringLiteral("{track_name}"),
         QStringLiteral("AC/DC"),
         false,
         {},
         QStringLiteral("AC-DC/A Release"),
         QStringLiteral("AC-DC")},
        {"a leading dot goes from a folder value, in a name only at the start",
         QStringLiteral("x/{track_name}"),
         QStringLiteral("{track_name} {track_name}"),
         QStringLiteral(".Intro"),
         false,
         {},
         QStringLiteral("x/Intro"),
         QStringLiteral("Intro .Intro")},
        {"$ and backslash in track data are literal",
         QStringLiteral("{track_name}"),
         QStringLiteral("{track_name}"),
         QStringLiteral("Cash $1 \\o/"),
         false,
         {},
         QStringLiteral("Cash $1 \\o-"),
         QStringLiteral("Cash $1 \\o-")},
        {"an inserted token text is not replaced again",
         QStringLiteral("{track_name}"),
         QStringLiteral("{track_name} {release_name}"),
         QStringLiteral("{release_name}"),
         false,
         {},
         QStringLiteral("{release_name}"),
         QStringLiteral("{release_name} A Release")},
        {"whitespace runs with a literal separator", label, artistsName,
         QStringLiteral("Some  Track"), true, QStringLiteral("$1"),
         QStringLiteral("Great$1Label/A$1Release"),
         QStringLiteral("A,$1B$1and$1C$1-$1Some$1Track$1(Original$1Mix)")},
        {"colons go",
         QStringLiteral("{track_name}"),
         QStringLiteral("{track_name}"),
         QStringLiteral("Deep: Vol. 1"),
         false,
         {},
         QStringLiteral("Deep Vol. 1"),
         QStringLiteral("Deep Vol. 1")},
        {"faulty or empty templates give none",
         QStringLiteral("{track_nam}"),
         QString(),
         QStringLiteral("x"),
         false,
         {},
         std::nullopt,
         std::nullopt},
        {"a missing level gives empty text",
         QStringLiteral("{track_genre}/{track_name}"),
         QStringLiteral("{released_year}{track_name}"),
         QStringLiteral("x"),
         false,
         {},
         QStringLiteral("/x"),
         QStringLiteral("x")},
    };
    // Every setting is written again in each pass, so no case inherits a template or separator
    // from the one before it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        defaults.setString(c.folderTemplate, ZVDownloadFileNamer::kFolderTemplateKey);
        defaults.setString(c.fileTemplate, ZVDownloadFileNamer::kFileNameTemplateKey);
        defaults.setBool(c.replace, ZVDownloadFileNamer::kFolderReplaceWhitespaceKey);
        defaults.setBool(c.replace, ZVDownloadFileNamer::kFileNameReplaceWhitespaceKey);
        defaults.setString(c.separator, ZVDownloadFileNamer::kFolderSeparatorKey);
        defaults.setString(c.separator, ZVDownloadFileNamer::kFileNameSeparatorKey);
        const ZVTrackPtr track = sampleTrack();
        track->setName(c.trackName);
        // Constructed after the settings are in place, so the result is the same whether the namer
        // reads them now or when it is asked for a name.
        const ZVDownloadFileNamer namer(defaults);
        EXPECT_EQ(namer.folderPathForTrack(*track), c.folder);
        EXPECT_EQ(namer.fileNameForTrack(*track), c.file);
    }
}

// The limit is counted in UTF-16 units, and a pair of units that forms one character is kept or
// dropped as a whole.
TEST_F(DownloadFileNamerBuildTest, CutsAtTwoHundredFiftyFiveWithoutSplittingACharacter)
{
    const ZVTrackPtr track = sampleTrack();
    defaults.setString(QStringLiteral("{track_name}"), ZVDownloadFileNamer::kFileNameTemplateKey);
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E"); // two UTF-16 units
    struct Case
    {
        QString name;
        qsizetype length;
    };
    // The last case is 254 letters and a two-unit clef, 256 units in all. A plain cut at 255 would
    // keep half of the clef, so the whole clef has to go and 254 units remain.
    const Case cases[] = {
        {QString(300, QLatin1Char('a')), 255},
        {QString(255, QLatin1Char('a')), 255},
        {QString(254, QLatin1Char('a')) + clef, 254},
    };
    for (const Case &c : cases) {
        track->setName(c.name);
        const std::optional<QString> name = ZVDownloadFileNamer(defaults).fileNameForTrack(*track);
        // The name must exist before its size is read, since dereferencing an empty optional is
        // undefined.
        ASSERT_TRUE(name);
        EXPECT_EQ(name->size(), c.length);
    }
}

TEST(DownloadFileNamerTest, DatesAndExamples)
{
    // A track without a release date gives empty text for all three parts, not a zero or a default
    // date.
    auto track = std::make_shared<ZVTrack>();
    EXPECT_EQ(zvReleasedYear(*track), QString());
    EXPECT_EQ(zvReleasedMonth(*track), QString());
    EXPECT_EQ(zvReleasedDayOfMonth(*track), QString());
    // Noon local time on the first of December 2010, whatever the zone.
    track->setDateReleased(QDateTime(QDate(2010, 12, 1), QTime(12, 0)).toUTC());
    // The date is stored in UTC and must be read back as local time. In a zone 13 hours ahead,
    // local noon on 1 December is 23:00 on 30 November in UTC, so reading the UTC fields would
    // give the wrong day and month.
    EXPECT_EQ(zvReleasedYear(*track), QStringLiteral("2010"));
    EXPECT_EQ(zvReleasedMonth(*track), QStringLiteral("12"));
    EXPECT_EQ(zvReleasedDayOfMonth(*track), QStringLiteral("01"));
    EXPECT_EQ(zvRemixers(*sampleTrack()), QStringLiteral("R"));
    EXPECT_EQ(zvIdentifierAsString(*sampleTrack()), QStringLiteral("4242"));

    struct Case
    {
        QString text;
        bool replace;
        QString separator;
        std::optional<QString> folder;
        std::optional<QString> file;
    };
    // One unknown token, {bad}, voids the whole template even though its other tokens are good. In
    // the backslash case the template gives one backslash and the replaced blank gives another, so
    // two stand before 123456; a separator taken as a replacement pattern could lose one of them.
    const Case cases[] = {
        {QStringLiteral("{track_artists} - {track_name} ({track_mixname})"), true,
         QStringLiteral("_"), QStringLiteral("DJ_Someone_-_Some_Track_(Original_Mix)"),
         QStringLiteral("DJ_Someone_-_Some_Track_(Original_Mix)")},
        {QStringLiteral("{release_label}/{released_year} {bad}"), false, {}, std::nullopt,
         std::nullopt},
        {QStringLiteral("\\ {track_id}"), true, QStringLiteral("\\"), QStringLiteral("\\\\123456"),
         QStringLiteral("\\\\123456")},
        {QString(), false, {}, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // The folder and the file example are made from the same text, and the sound templates
        // here hold no slash, so both must come out alike.
        EXPECT_EQ(
            ZVDownloadFileNamer::exampleFolderPathUsingTemplate(c.text, c.replace, c.separator),
            c.folder);
        EXPECT_EQ(ZVDownloadFileNamer::exampleFileNameUsingTemplate(c.text, c.replace, c.separator),
                  c.file);
    }
}

// A track whose every value is its token's example (the year aside: the example has two
// digits), so that a download and the naming sheet's preview must land it in the same place.
ZVTrackPtr exampleTrack()
{
    auto label = std::make_shared<ZVLabel>();
    label->setName(QStringLiteral("Great Label"));
    auto genre = std::make_shared<ZVGenre>();
    genre->setName(QStringLiteral("Deep House"));
    const QList<ZVPerformerPtr> performers{performer(QStringLiteral("DJ Someone"), QStringLiteral("Artist")),
                                           performer(QStringLiteral("Mr Remixer"), QStringLiteral("Remixer"))};
    // The release has its own genre, label, number and performers, because the release tokens are
    // filled from the release and not from the track.
    auto release = std::make_shared<ZVRelease>();
    release->setIdentifier(123456);
    release->setName(QStringLiteral("A Release"));
    release->setLabel(label);
    release->setGenre(genre);
    release->setCatalogNumber(QStringLiteral("ZV1234"));
    release->setPerformers(performers);
    auto track = std::make_shared<ZVTrack>();
    track->setIdentifier(123456);
    track->setName(QStringLiteral("Some Track"));
    track->setMixName(QStringLiteral("Original Mix"));
    track->setLabel(label);
    track->setGenre(genre);
    track->setReleaseInfo(release);
    track->setPerformers(performers);
    track->setDateReleased(QDateTime(QDate(2010, 12, 1), QTime(12, 0)).toUTC());
    return track;
}

// The engine's place for a download (the folder levels below the download folder and the
// file's stem, as the downloader and the transfer clean them) and the sheet's preview of the
// same settings agree for every template, sound or faulty.
TEST_F(DownloadFileNamerBuildTest, ThePreviewShowsWhereADownloadLands)
{
    // Both lists begin with the download folder, so it is fixed here and repeated as the first
    // entry of the engine's list.
    defaults.setString(QStringLiteral("/music"), QStringLiteral("downloadLocation"));
    // The rows mix sound templates with unclosed and doubled braces, levels of dots, empty levels,
    // a wrong letter case, a colon, a slash in a file template and no template at all. None uses
    // the year token, whose example differs from the track's value.
    const struct
    {
        QString folderTemplate;
        QString fileTemplate;
        bool replace;
    } cases[] = {
        {QStringLiteral("{release_label}/{release_name}"),
         QStringLiteral("{track_artists} - {track_name} ({track_mixname})"), false},
        {QStringLiteral("{release_label/{release_name}}}{{"), QStringLiteral("{track_name}"), false},
        {QStringLiteral("{release_genre}/[{release_catalogid}] {release_name}"),
         QStringLiteral("{release_catalogid} - {track_artists} - {track_name}"), true},
        {QStringLiteral("../{track_remixers}//./{released_month}-{released_dayofmonth}"),
         QStringLiteral(".{track_id} {release_remixers}"), false},
        {QStringLiteral("{Release_Name}"), QStringLiteral("{track_name}}"), false},
        {QStringLiteral("{track_label}:{track_genre}"), QStringLiteral("{release_artists}/{release_id}"),
         true},
        {QString(), QString(), false},
    };
    const ZVTrackPtr track = exampleTrack();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folderTemplate.toStdString() + " | " + c.fileTemplate.toStdString());
        defaults.setString(c.folderTemplate, ZVDownloadFileNamer::kFolderTemplateKey);
        defaults.setString(c.fileTemplate, ZVDownloadFileNamer::kFileNameTemplateKey);
        for (const QString &key : {ZVDownloadFileNamer::kFolderReplaceWhitespaceKey,
                                   ZVDownloadFileNamer::kFileNameReplaceWhitespaceKey})
            defaults.setBool(c.replace, key);
        for (const QString &key :
             {ZVDownloadFileNamer::kFolderSeparatorKey, ZVDownloadFileNamer::kFileNameSeparatorKey})
            defaults.setString(QStringLiteral("_"), key);

        const ZVDownloadFileNamer namer(defaults);
        // Rebuilds the path in the engine's order: download folder, levels, stem. A template that
        // gives no folder or no file adds no entry, so the preview has to leave out the same rows.
        QStringList engine{QStringLiteral("/music")};
        if (const std::optional<QString> folder = namer.folderPathForTrack(*track))
            engine += ZVDownloadPath::folderComponents(*folder);
        if (const std::optional<QString> file = namer.fileNameForTrack(*track))
            engine.append(ZVDownloadPath::downloadStem(*file));

        // The sheet is made once the settings are written and loaded before its preview is read,
        // so it works from the same values as the namer above.
        ZVAdvancedDownloadPreferencesController sheet(defaults);
        sheet.load();
        QStringList preview;
        for (const ZVAdvancedDownloadPreferencesPreviewItem &row : sheet.previewModel())
            preview.append(row.name);
        // Comparing whole lists checks the number and order of the levels as well as their names.
        EXPECT_EQ(preview, engine);
    }
}

} // namespace
