// Seeds of the application's readers, made by our own writers: JSON and XML answers in the
// services' forms written through our JSON writer or as the sample store writes them, covers
// written into small MP3 and MP4 files by the tagger's own save, crate files archived as the
// export archives them and shared crates as the sharing task writes them, links our URLs
// take, naming templates of the factory settings, and the newsletters of the viewer's tests.
#include "FuzzSeeds.h"

#include "ZVAudioFileMetadata.h"
#include "ZVModel.h"

#include "foundation/Json.h"
#include "foundation/KeyedArchiver.h"
#include "foundation/XmlDocument.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Used in the artist's address, in the biography's links and as the first line of the last seed,
// so the links in that seed start with the very root given above them.
const QString kWebRoot = QStringLiteral("http://www.last.fm.example");

QList<QByteArray> lastFmAnswers()
{
    // The marker %1 stands here twice, and a single arg call replaces both.
    const QString bio = QStringLiteral("Kay Loren makes dance music.\nThey play with <a href=\"%1"
                                       "/music/Ana+Vey\">Ana Vey</a>.\nOn <a href=\"%1"
                                       "/label/Harbour\">Harbour</a>.")
                            .arg(kWebRoot);
    const QVariantMap artist{{"name", "Kay Loren"},
                             {"mbid", "mbid-7"},
                             {"url", QString(kWebRoot + QStringLiteral("/music/Kay+Loren"))},
                             {"bio", QVariantMap{{"summary", "Kay Loren"}, {"content", bio}}}};
    // Width and height are text rather than JSON numbers, so a reader has to convert them.
    const QVariantMap size{{"#text", "http://m.example/artwork/covers/1_300x300.png"},
                           {"name", "large"},
                           {"width", "300"},
                           {"height", "300"}};
    const QVariantMap image{{"title", "Kay Loren 1"},
                            {"sizes", QVariantMap{{"size", QVariantList{size, size}}}}};
    const QVariantMap event{
        {"id", "70"},
        {"title", "Kay Loren live"},
        {"url", "http://m.example/lastfm-web/event/70"},
        {"startDate", "Fri, 20 Mar 2009 21:00:00"},
        {"venue",
         QVariantMap{{"name", "Club 1"},
                     {"location", QVariantMap{{"city", "Berlin"}, {"country", "Germany"}}}}}};
    // The same parts are reused in different shapes. "similarartists" holds an array of two
    // artists in one answer and a bare artist object in the next, so a reader meets both forms
    // under the same key. The last answer is an error with a numeric code and no data.
    const QVariantList answers{
        QVariantMap{{"artist", artist}},
        QVariantMap{
            {"similarartists", QVariantMap{{"artist", QVariantList{artist, artist}},
                                           {"@attr", QVariantMap{{"artist", "Kay Loren"}}}}}},
        QVariantMap{{"similarartists", QVariantMap{{"artist", artist}}}},
        QVariantMap{{"images", QVariantMap{{"image", QVariantList{image}}}}},
        QVariantMap{{"events", QVariantMap{{"event", QVariantList{event, event}}}}},
        QVariantMap{{"error", 6}, {"message", "The artist you supplied could not be found"}},
    };
    QList<QByteArray> seeds;
    for (const QVariant &answer : answers)
        seeds += zv::writeJson(answer);
    // The biography rewriting's form: the web root, then the text.
    seeds += kWebRoot.toUtf8() + "\n" + bio.toUtf8();
    // In the JSON seeds the biography's line breaks are escaped, but in the last seed they are
    // raw. The web root has none, so the first line break ends it and the later ones belong to the
    // text.
    return seeds;
}

QList<QByteArray> artworkAnswers()
{
    // Four answer forms, each with something uneven for a reader to meet: a result whose link ends
    // in "r-12" instead of a plain number, an image without width and height, an empty image
    // element, and an item with two large images of different sizes. The raw strings keep the XML
    // quotes unescaped, but a text must not contain a closing parenthesis followed by a quote,
    // which would end it.
    return {
        R"(<?xml version="1.0" encoding="UTF-8"?><resp stat="ok" version="1.0"><searchresults start="1" end="2" numResults="2"><result num="1" type="release"><title>Harbour Lights</title><uri>http://www.discogs.example/Kay-Loren-Harbour-Lights/release/3000001</uri></result><result num="2" type="release"><title>Other</title><uri>http://www.discogs.example/release/r-12</uri></result></searchresults></resp>)",
        R"(<?xml version="1.0" encoding="UTF-8"?><resp stat="ok" version="1.0"><release id="3000001" status="Accepted"><images><image type="primary" uri="http://m.example/artwork/covers/1_500x500.png" width="500" height="500"/><image type="secondary" uri="http://m.example/artwork/covers/1_300x300.png" width="300" height="300"/><image type="primary" uri="http://m.example/x.png"/></images><artists><artist><name>Kay Loren</name></artist></artists><title>Harbour Lights</title></release></resp>)",
        R"(<?xml version="1.0" encoding="utf-8"?><lfm status="ok"><results for="Harbour Lights"><totalResults>1</totalResults><albummatches><album><name>Harbour Lights</name><artist>Kay Loren</artist><url>http://m.example/lastfm/album/1</url><image size="small">http://m.example/s.png</image><image size="medium">http://m.example/m.png</image><image size="extralarge"></image><streamable>0</streamable></album></albummatches></results></lfm>)",
        R"(<?xml version="1.0" encoding="UTF-8"?><ItemSearchResponse xmlns="http://webservices.retailer.example/AWSECommerceService/2009-03-31"><Items><Request><IsValid>True</IsValid></Request><TotalResults>1</TotalResults><Item><ASIN>B000000001</ASIN><LargeImage><URL>http://m.example/l.png</URL><Height Units="pixels">500</Height><Width Units="pixels">500</Width></LargeImage><LargeImage><URL>http://m.example/k.png</URL><Height Units="pixels">300</Height><Width Units="pixels">300</Width></LargeImage><ItemAttributes><Artist>Kay Loren</Artist><Title>Harbour Lights</Title></ItemAttributes></Item></Items></ItemSearchResponse>)",
    };
}

QList<QByteArray> storeLinks()
{
    // Each seed holds several links, one to a line. Neighbouring literals join into one text, so
    // only the commas separate seeds. The second seed has an escaped space and a search for
    // "release/5", which looks like a record link; the third has web addresses, one with a query
    // and a fragment and one whose number is all zeros.
    return {
        "x-com-quillfen-zarvel://release/3000001\nx-com-quillfen-zarvel://chart/5000001\n"
        "x-com-quillfen-zarvel://artist/2000001\nx-com-quillfen-zarvel://label/1000001",
        "x-com-quillfen-zarvel://crate/Ab_9-z\nx-com-quillfen-zarvel://search?q=deep%20house&type="
        "label\nx-com-quillfen-zarvel://search?q=release/5&type=tracks",
        "http://store.example/en-US/html/content/release/detail/3000001\n"
        "https://www.store.example/en-US/html/content/chart/detail/5000001?x=1#y\n"
        "http://store.example/en-US/html/content/label/detail/000000000000000000",
    };
}

// The shared crate and the crate file of the tracks, releases and charts in the answers.
void crateFiles(const QList<QByteArray> &answers, QList<QByteArray> *seeds)
{
    // Collects two views of the same answers: order items for the archived crate, and dictionaries
    // for the shared one. Whatever is found, three seeds are added: a crate file with the items,
    // one with an empty list and the shared crate, whose chart list is left empty.
    QVariantList lines;
    QVariantList tracks;
    QVariantList releases;
    for (const QByteArray &answer : answers) {
        const zv::XmlDocument document = zv::XmlDocument::fromData(answer);
        // The path matches at any depth, so tracks nested inside other elements are taken as well.
        // An answer without such elements adds nothing.
        for (const zv::XmlNode &element : document.nodesForXPath(QStringLiteral("//track"))) {
            const auto track = ZVCache::sharedInstance().objectForElement<ZVTrack>(element);
            if (!track)
                continue;
            auto line = std::make_shared<ZVTrackOrderItem>();
            line->setTrack(track);
            line->setFormat(QStringLiteral("wav"));
            lines.append(zv::archivableVariant(line));
            lines.append(zv::archivableVariant(line)); // named twice
            // The shared crate gets the track once. Two tracks therefore give four lines in the
            // archive and two entries here.
            tracks.append(track->asDictionary(true));
        }
        // Runs over the same answer after its tracks, so the archive mixes two kinds of order
        // item, and a release is added once instead of twice.
        for (const zv::XmlNode &element : document.nodesForXPath(QStringLiteral("//release"))) {
            const auto release = ZVCache::sharedInstance().objectForElement<ZVRelease>(element);
            if (!release)
                continue;
            auto line = std::make_shared<ZVReleaseOrderItem>();
            line->setReleaseInfo(release);
            line->setFormat(QStringLiteral("mp3"));
            lines.append(zv::archivableVariant(line));
            releases.append(release->asDictionary(true));
        }
    }
    for (const QVariantList &items : {lines, QVariantList()}) {
        // A new archiver for each pass keeps the items of the first crate out of the empty one.
        zv::KeyedArchiver archiver;
        archiver.setWritesMutableCollections(true);
        // The ampersand in the name is a character that XML text needs escaped, so the name also
        // tests how the archive is written and read.
        archiver.encodeObject(
            QVariantMap{{"name", "Set & Forget"}, {"version", "1.0"}, {"items", items}},
            QStringLiteral("root"));
        archiver.finishEncoding();
        *seeds += archiver.encodedData();
    }
    *seeds += zv::writeJson(QVariantMap{{"name", "Shared"},
                                        {"version", "1.0"},
                                        {"tracks", tracks},
                                        {"releases", releases},
                                        {"charts", QVariantList()}});
}

QList<QByteArray> namingInputs()
{
    // The first seed is ordinary: templates, then values, then a download header with a file name.
    // The second keeps the line layout but fills it with awkward names: empty, dots, a parent
    // path, a lone slash, "CON", a colon and a control character. Its header's %2E%2E decodes to
    // "..". A hex escape takes in every hex digit after it, so the line break after \x01 also
    // keeps the "a" of "attachment" out of it. A zero byte would cut the seed short, as the
    // literal is read as a C string.
    return {
        "{artist}/{release_name}\n{track_number} {track_name} ({mix_name})\n_\nLumen\nOriginal "
        "Mix\n"
        "Kay Loren\nAna Vey\nHarbour\nDeep House\nHarbour Lights\nHBR001\n"
        "attachment; filename=\"lumen.mp3\"",
        "{label}/{genre}/{release_year}/{release_month}\n{artist} - {track_name}\n\n.. \n... \n"
        "../../etc\n/\nCON\nA:B\n..\n\x01\nattachment; filename*=UTF-8''%2E%2E",
    };
}

// A short MP3 and MP4 file made by ffmpeg, each also with a cover written by our own save.
QList<QByteArray> coverFiles()
{
    QList<QByteArray> seeds;
    // The folder and its files are removed when the function returns, so seeds are the files'
    // bytes and never their paths.
    QTemporaryDir folder;
    // A small cover in one colour keeps the seeds short.
    QImage cover(8, 8, QImage::Format_RGB32);
    cover.fill(QColor(0, 200, 0));
    // ffmpeg picks the container from the file extension, so the name matters as much as the codec
    // arguments beside it.
    const struct
    {
        const char *name;
        QStringList codec;
    } files[] = {
        {"short.mp3", {"-c:a", "libmp3lame", "-b:a", "8k", "-id3v2_version", "3"}},
        {"short.m4a", {"-c:a", "aac", "-b:a", "8k"}},
    };
    for (const auto &file : files) {
        const QString path = folder.filePath(QString::fromLatin1(file.name));
        QProcess ffmpeg;
        // Makes a tone of 0.1 s at 8000 samples a second, 800 samples in one channel. The title
        // and album given here mean the file already carries tags before a cover is added. With
        // -nostdin the process does not read the terminal.
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     QStringList{"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                 "sine=frequency=440:duration=0.1:sample_rate=8000", "-ac", "1",
                                 "-metadata", "title=Lumen", "-metadata", "album=Harbour Lights"}
                         + file.codec + QStringList{path});
        // The wait also returns false when ffmpeg cannot be started. Such a file is skipped, so a
        // machine without ffmpeg gets an empty list here, not an error.
        if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0)
            continue;
        // The plain bytes have to be read first, because the save below writes the cover into this
        // same path.
        QFile plain(path);
        if (plain.open(QIODevice::ReadOnly))
            seeds += plain.readAll();
        plain.close();
        ZVAudioFileMetadata metadata(path);
        metadata.setAlbumArtwork(cover);
        QFile covered(path);
        // The order in the condition matters: the file is opened after the save, so the bytes read
        // include the cover. If the save fails, the plain seed alone remains for this file.
        if (metadata.save() && covered.open(QIODevice::ReadOnly))
            seeds += covered.readAll();
    }
    return seeds;
}

// Update feeds: the form the sample store writes, and an RSS 2.0 feed whose version stands in
// the enclosure's attributes.
QList<QByteArray> updateFeeds()
{
    // An XML declaration must be the very first thing in a document, so each text starts right
    // after the opening parenthesis. The line break after the declaration is part of the text, and
    // indenting the second line would add spaces to the seed.
    return {
        R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:zv="https://www.quillfen.com/xmlns/zarvel-update"><channel><title>Zarvel</title><item><title>Zarvel 1.5.9</title><link>http://store.example/download/zarvel-1.5.9.html</link><zv:version>1.5.9</zv:version></item><item><title>Zarvel 1.7</title><link>https://store.example/download/zarvel-1.7.html</link><zv:version>1.7</zv:version></item></channel></rss>)",
        R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0"><channel><title>Zarvel</title><item><title>Version 1.7.1</title><link>https://store.example/zarvel/</link><pubDate>Tue, 17 Mar 2009 10:00:00 +0000</pubDate><enclosure url="https://store.example/zarvel-1.7.1.tar.gz" length="1234567" type="application/octet-stream" version="1.7.1" shortVersionString="1.7.1"/></item></channel></rss>)",
    };
}

// The newsletters of the viewer's tests, small ones only.
QList<QByteArray> newsletters()
{
    QTemporaryDir folder;
    QProcess python;
    // The script gets the output folder, the store address for its links and then the kinds of
    // newsletter to write. ZV_SOURCE_DIR is joined to the path at compile time, so it must be
    // defined as a string literal.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(ZV_SOURCE_DIR "/tools/newsletters/make_newsletters.py"),
                  folder.path(), QStringLiteral("http://store.example"), "html", "alternative",
                  "two-html", "none", "nested", "latin1"});
    QList<QByteArray> seeds;
    // A missing Python, a run of over 30 seconds or a failing script gives an empty list, so these
    // seeds are optional like the covers.
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return seeds;
    // The folder is read rather than a fixed list of names, so the script decides how many files a
    // kind gives. QDir sorts by name, which keeps the seeds in the same order from run to run.
    for (const QString &name : QDir(folder.path()).entryList({QStringLiteral("*.eml")})) {
        QFile file(QDir(folder.path()).filePath(name));
        if (file.open(QIODevice::ReadOnly))
            seeds += file.readAll();
    }
    return seeds;
}

} // namespace

bool writeApplicationSeeds(const QString &root, const QList<QByteArray> &storeAnswers)
{
    // The crates are built from the store answers the caller passes in; the other seeds need
    // nothing from outside but the two helper programs.
    QList<QByteArray> crates;
    crateFiles(storeAnswers, &crates);
    // The chain stops at the first set that cannot be written and returns false, leaving the later
    // sets unmade. ffmpeg and Python therefore run only once the sets before theirs have been
    // written. A set that came out empty is still passed to writeSeeds.
    return writeSeeds(root, "lastfm", lastFmAnswers())
           && writeSeeds(root, "artwork_answers", artworkAnswers())
           && writeSeeds(root, "cover_files", coverFiles())
           && writeSeeds(root, "store_links", storeLinks())
           && writeSeeds(root, "crate_files", crates) && writeSeeds(root, "naming", namingInputs())
           && writeSeeds(root, "newsletter", newsletters())
           && writeSeeds(root, "update_feed", updateFeeds());
}
