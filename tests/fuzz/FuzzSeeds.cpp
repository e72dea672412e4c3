// Writes the fuzz targets' seed corpora, made by our own writers: seeds/<target>/<n>.
// Usage: zv_fuzz_seeds <folder>
#include "FuzzSeeds.h"
#include "ZVModel.h"

#include "foundation/Gzip.h"
#include "foundation/Json.h"
#include "foundation/KeyedArchiver.h"
#include "foundation/PropertyList.h"
#include "foundation/XmlDocument.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cstdio>

// Creates the target's folder with any missing parents, then numbers the files from 0 in list
// order. A rerun overwrites files of the same number but leaves higher ones from an earlier,
// longer list. An empty list still makes the folder and counts as success.
bool writeSeeds(const QString &root, const char *target, const QList<QByteArray> &seeds)
{
    const QDir folder(QDir(root).filePath(QString::fromLatin1(target)));
    if (!QDir().mkpath(folder.path()))
        return false;
    int n = 0;
    for (const QByteArray &seed : seeds) {
        QFile file(folder.filePath(QStringLiteral("seed-%1").arg(n++)));
        // Opening with WriteOnly empties an existing file first. A short write counts as a
        // failure, while an empty seed writes 0 of 0 bytes and becomes an empty file.
        if (!file.open(QIODevice::WriteOnly) || file.write(seed) != seed.size())
            return false;
    }
    return true;
}

namespace {

// Set once by main from its argument, before the first call of the two-argument writeSeeds, which
// reads it.
QString g_root;

bool writeSeeds(const char *target, const QList<QByteArray> &seeds)
{
    // This overload hides the global function of the same name, but the call still finds it
    // through its QString and QList arguments, whose types live in the global namespace.
    return writeSeeds(g_root, target, seeds);
}

// Store answers written for these seeds, in the envelope the store uses.
QList<QByteArray> storeAnswers()
{
    QList<QByteArray> answers{
        R"(<?xml version="1.0" encoding="UTF-8"?><response><msg type="success"/><result count="2" perPage="25" page="1"><genre id="11"><name>Drum &amp; Bass</name></genre><genre id="12"><name>House</name></genre></result></response>)",
        R"(<response><msg type="error" name="registrationAlertForm"><displayHeader>Please Sign In</displayHeader><command buttonName="Sign In" callUrl="https://s/login"/></msg></response>)",
        R"(<response><msg type="success"/><result count="1"><track id="7" title="Lumen" mixName="Original Mix" price="$1.49" length="6:01" releaseDate="2009-03-20"><release id="41"><name>R</name><label id="3"><name>L</name></label></release><performer id="42" ref="Artist"><name>P</name></performer><genre id="11"><name>G</name></genre><image ref="thumb" url="http://m/i/1.jpg"/></track></result></response>)",
        R"(<response><msg type="success"/><result><chart id="5" name="Top 10" publishDate="2009-03-01"><track id="8" position="1"/></chart><feature id="2" type="release"/></result></response>)",
        R"(<response><msg type="success"/><result><order id="1"><orderItem id="9" type="track"><track id="7"/></orderItem></order><download id="3" trackId="7" format="mp3"/><subscription id="4" type="label" name="L"/></result></response>)",
    };
    // The five answers above are seeds 0 to 4, so the first fixture becomes seed-5. Without the
    // folder the listing is empty and the five stand alone, which keeps answers.first() in main
    // valid.
    const QDir fixtures(QStringLiteral(ZV_SOURCE_DIR "/tests/trackmoor/fixtures"));
    for (const QString &name : fixtures.entryList({QStringLiteral("*.xml")}, QDir::Files)) {
        QFile file(fixtures.filePath(name));
        // A fixture that cannot be opened is skipped without failing the run, and the ones after
        // it move up a number.
        if (file.open(QIODevice::ReadOnly))
            answers += file.readAll();
    }
    return answers;
}

// One map, one nested list and one bare string, so that a root value of each shape gets written.
// The map mixes text, integer, boolean, real, date and bytes; the list adds non-ASCII text, a
// negative 64-bit number and an empty list.
QList<QVariant> sampleValues()
{
    return {
        QVariantMap{{QStringLiteral("lastRunVersion"), QStringLiteral("1.6")},
                    {QStringLiteral("startupCount"), 3},
                    {QStringLiteral("showHiddenGenres"), true},
                    {QStringLiteral("volume"), 0.75},
                    {QStringLiteral("firstRun"),
                     QDateTime::fromSecsSinceEpoch(1237000000, Qt::UTC)},
                    {QStringLiteral("cover"), QByteArray("\x89PNG\r\n", 6)}},
        QVariantList{QStringLiteral("Ünïcødé"), qint64(-42), QVariantList{},
                     QVariantMap{{QStringLiteral("k"), QVariantList{1, 2}}}},
        QStringLiteral("plain"),
    };
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // Exit status 2 means wrong usage; 1, at the end, means that a seed could not be written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    g_root = QString::fromLocal8Bit(argv[1]);
    const QList<QByteArray> answers = storeAnswers();

    QList<QByteArray> xmlLists;
    QList<QByteArray> binaryLists;
    for (const QVariant &value : sampleValues()) {
        // Both lists grow by one entry per value, so the same number in plist_xml and plist_binary
        // holds the same sample value.
        xmlLists += zv::PropertyListSerialization::dataFromPropertyList(
            value, zv::PropertyListFormat::Xml);
        binaryLists += zv::PropertyListSerialization::dataFromPropertyList(
            value, zv::PropertyListFormat::Binary);
    }

    // Archives of model objects read from the answers, in both forms.
    QList<QByteArray> archives;
    for (const QByteArray &answer : answers) {
        const zv::XmlDocument document = zv::XmlDocument::fromData(answer);
        // The path matches at any depth, so the bare track 8 inside the chart and the track 7
        // inside the order item are taken as well as the full track of the third answer. The error
        // answer has none and adds nothing.
        for (const zv::XmlNode &element : document.nodesForXPath(QStringLiteral("//track"))) {
            const auto track = ZVCache::sharedInstance().objectForElement<ZVTrack>(element);
            for (const auto format : {zv::PropertyListFormat::Binary, zv::PropertyListFormat::Xml})
                if (track)
                    archives += zv::KeyedArchiver::archivedDataWithRootObject(track, format);
        }
        for (const zv::XmlNode &element : document.nodesForXPath(QStringLiteral("//release"))) {
            // An element that gives no object is left out, as with the tracks above; releases are
            // archived once, in the archiver's default format.
            if (const auto release = ZVCache::sharedInstance().objectForElement<ZVRelease>(element))
                archives += zv::KeyedArchiver::archivedDataWithRootObject(release);
        }
    }
    // Plain values make archives whose root is not a model object.
    for (const QVariant &value : sampleValues())
        archives += zv::KeyedArchiver::archivedDataWithRootObject(value);

    QList<QByteArray> compressed;
    // Three texts in two formats give seeds 0 to 5, the last two made from empty input.
    for (const QByteArray &text : {QByteArray("the answer"), answers.first(), QByteArray()}) {
        compressed += zv::gzipData(text);
        compressed += zv::zlibData(text);
    }
    // This becomes seed-6. A gzip file may hold several members, and their contents join, so the
    // whole reads as "onetwo"; a reader that stopped after the first would give "one".
    compressed += zv::gzipData("one") + zv::gzipData("two"); // two members in a row

    // The raw strings keep the backslashes, so the escapes reach the file as typed, among them a
    // surrogate pair that stands for one character.
    QList<QByteArray> json{
        R"({"results":{"artistmatches":{"artist":[{"name":"P","image":[{"#text":"http://m/1.png","size":"large"}]}]}}})",
        R"([1, -2.5e3, "\u00e9\ud83c\udfb5", true, false, null, {}])",
    };
    for (const QVariant &value : sampleValues())
        json += zv::writeJson(value);

    // Two seeds, since neighbouring literals join: in each, the first line is a URL and the lines
    // after it are cookies as a server sets them. The second has an expiry date in the past and a
    // Max-Age of 0.
    const QList<QByteArray> cookies{
        "http://127.0.0.1:8080/en-US/xml/account\nPHPSESSID=abc123; Path=/; HttpOnly\n"
        "visit=1; Max-Age=3600; Domain=127.0.0.1",
        "https://store.example.com/\nsid=x; Secure; Path=/en-US; Expires=Wed, 21 Oct 2015 "
        "07:28:00 GMT\nold=1; Max-Age=0",
    };
    // Three heads: a repeated Set-Cookie field, an interim 100 answer before the final one with a
    // header folded over three lines, and an HTTP/2 status line without a reason phrase and with
    // its length given twice.
    const QList<QByteArray> heads{
        "HTTP/1.1 200 OK\r\nContent-Type: application/xml; charset=utf-8\r\nContent-Length: "
        "12\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2\r\n\r\n",
        "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 302 Found\r\nLocation: /next\r\nX-Folded: one\r\n"
        " two\r\n\tthree\r\n\r\n",
        "HTTP/2 404\r\ncontent-length: 0\r\ncontent-length: 0\r\n\r\n",
    };

    // The chain stops at the first target that fails; folders written before it stay. The store
    // answers feed two targets directly and the application seeds as well.
    const bool ok = writeSeeds("xml_envelope", answers) && writeSeeds("catalogue", answers)
                    && writeSeeds("plist_xml", xmlLists) && writeSeeds("plist_binary", binaryLists)
                    && writeSeeds("keyed_archive", archives) && writeSeeds("gzip", compressed)
                    && writeSeeds("json", json) && writeSeeds("cookies", cookies)
                    && writeSeeds("http_headers", heads) && writeApplicationSeeds(g_root, answers)
                    && writeLocalFileSeeds(g_root);
    if (!ok) {
        std::fprintf(stderr, "cannot write the seeds below %s\n", argv[1]);
        return 1;
    }
    return 0;
}
