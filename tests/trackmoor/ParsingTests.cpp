/*
 * Checks how XML elements become model objects, and what the models make of them afterwards:
 * texts, links, equality, key paths and cached pictures. Elements are read either with
 * ZVCacheable::create or through the shared ZVCache, where a second reading of an identifier
 * refreshes the object already held. Nothing here empties that cache, so objects can live on from
 * one test to the next and identifiers must be chosen with care. Settings such as currency and
 * territory steer the reading, and ScopedDefaults holds them in place around it.
 */
#include "ModelTestSupport.h"

#include <QBuffer>
#include <QImage>

using namespace modeltest;

namespace {

// Reads through the shared cache, so a second call returns the same release, refreshed. The
// territory is set only while this function runs; whether the release may be sold is settled
// during the reading and can be asked for later.
ZVReleasePtr parseReleaseDetail()
{
    ScopedDefaults defaults({{QStringLiteral("territoryId"), QStringLiteral("34")}});
    const auto document = fixture(QStringLiteral("release_detail.xml"));
    return ZVCache::sharedInstance().objectForElement<ZVRelease>(firstResult(document, "release"),
                                                                 true);
}

// Puts name and role into one string, so a single comparison covers the members, their roles and
// their order.
QStringList names(const QList<ZVPerformerPtr> &performers)
{
    QStringList list;
    for (const auto &performer : performers)
        list << performer->name() + QLatin1Char('/') + performer->ref();
    return list;
}

} // namespace

TEST(Parsing, ReleaseDetailReadsEveryField)
{
    // Must last for the whole test, because the URL for size 1 is checked against this media
    // server.
    ScopedDefaults defaults({{QStringLiteral("mediaUrl"), QStringLiteral("http://media.test")}});
    const ZVReleasePtr release = parseReleaseDetail();
    ASSERT_TRUE(release);
    // Trimmed of blanks and tabs (the line break at the end stays), tags removed.
    EXPECT_EQ(release->name(), QStringLiteral("Deep Blue EP\t\n"));
    EXPECT_EQ(release->type(), QStringLiteral("Release"));
    EXPECT_TRUE(release->exclusive());
    EXPECT_DOUBLE_EQ(release->discount(), 2.5);
    EXPECT_EQ(release->catalogNumber(), QStringLiteral("MOOR042"));
    EXPECT_EQ(release->fulfillment(), QStringLiteral("albumOnly"));
    EXPECT_TRUE(release->isValidTerritory());
    EXPECT_EQ(release->audioFormat(), QStringLiteral("mp3"));
    // The fixture's dates are compared as UTC; for this one the time is midnight.
    EXPECT_EQ(release->dateAdded(), QDateTime(QDate(2009, 3, 15), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(release->dateReleased(), QDateTime(QDate(2009, 3, 20), QTime(10, 30), Qt::UTC));

    // Two sizes of one image; no medium size, so size 2 falls back to small.
    const auto images = release->images();
    ASSERT_EQ(images.size(), 1);
    const ZVImagePtr image = images.value(ZVImageReleaseRef);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->smallUrl(), QStringLiteral("http://media.example.com/img/123_small.jpg"));
    // Size 2 is the medium one, which the fixture does not give.
    EXPECT_EQ(image->imageUrlForSize(2), image->smallUrl());
    // The bare name 1234567.jpg is spread over folders by the place value of its digits: 1 gives
    // 1000000, 2 gives 200000, and so on to 6, which gives 60. The last digit, 7, gets no folder.
    EXPECT_EQ(
        image->imageUrlForSize(1),
        QStringLiteral(
            "http://media.test/items/imageCatalog/1000000/200000/30000/4000/500/60/1234567.jpg"));
    // A size number that does not exist gives a null string and does not fall back to another
    // size.
    EXPECT_TRUE(image->imageUrlForSize(4).isNull());

    ASSERT_TRUE(release->label());
    EXPECT_EQ(release->label()->identifier(), 55);
    EXPECT_EQ(release->label()->name(), QStringLiteral("Moor Records"));
    EXPECT_FALSE(release->label()->isComplete()); // no top downloads yet
    ASSERT_TRUE(release->genre());
    EXPECT_EQ(release->genre()->name(), QStringLiteral("Deep House"));
    EXPECT_FALSE(release->genre()->isHidden());

    // Performer 7 is both artist and remixer: held once, with the first role met; sorted.
    EXPECT_EQ(names(release->performers()),
              (QStringList{"Anna Artist/Artist", "Zed Remixer/Remixer"}));
    EXPECT_TRUE(release->performers().value(0)->isComplete()); // a role is enough

    // The same track listed twice is held once.
    ASSERT_EQ(release->numberOfTracks(), 2);
    const auto tracks = release->tracks();
    const ZVTrackPtr first = tracks.value(0);
    EXPECT_EQ(first->identifier(), 1001);
    EXPECT_EQ(first->mixName(), QStringLiteral("Original Mix"));
    EXPECT_EQ(first->trackNumber(), 1);
    EXPECT_EQ(first->trackLength(), QStringLiteral("6:12"));
    EXPECT_EQ(first->url(), QStringLiteral("http://previews.example.com/1001.mp3"));
    // Compares pointers: the track leads back to this very release and not to an equal copy.
    EXPECT_EQ(first->releaseInfo(), release);
    EXPECT_EQ(first->presentationValue(), QStringLiteral("Blue One (Original Mix)"));
    EXPECT_TRUE(release->isComplete());
    // Tracks are never taken from the cache.
    EXPECT_EQ(ZVCache::sharedInstance().objectForIdentifier<ZVTrack>(1002), nullptr);
}

TEST(Parsing, RefreshAddsButNeverRemoves)
{
    const ZVReleasePtr release = parseReleaseDetail();
    const auto document = fixture(QStringLiteral("release_refresh.xml"));
    const auto refreshed = ZVCache::sharedInstance().objectForElement<ZVRelease>(
        firstResult(document, "release"), true);
    // Same pointer, so whoever already holds the release sees the new values.
    ASSERT_EQ(refreshed, release);
    EXPECT_EQ(release->name(), QStringLiteral("Deep Blue EP (Remastered)"));
    const auto images = release->images();
    EXPECT_EQ(images.size(), 2);
    // Images are merged by their ref and then size by size. The refresh brings a new small URL,
    // while the large one from the first reading stays.
    EXPECT_EQ(images.value(ZVImageReleaseRef)->smallUrl(),
              QStringLiteral("http://media.example.com/img/123_small_v2.jpg"));
    EXPECT_EQ(images.value(ZVImageReleaseRef)->largeUrl(), QStringLiteral("1234567.jpg"));
    // Bea joins and lands between the other two, so the list is sorted again after the merge. Anna
    // and Zed are kept.
    EXPECT_EQ(names(release->performers()),
              (QStringList{"Anna Artist/Artist", "Bea Beat/Artist", "Zed Remixer/Remixer"}));
    EXPECT_EQ(release->numberOfTracks(), 3);
    // The flags start again at every reading.
    EXPECT_EQ(release->fulfillment(), QStringLiteral("purchase"));
}

TEST(Parsing, PriceShownFollowsTheCurrencySetting)
{
    // Currency 1 shows the dollar price, 2 the pound price and 3 the euro price; any other value,
    // or none, shows the plain price. A discount wins if it holds a number: "$1.49" beats "$1.99",
    // but a lone "$" does not. Where the currency's own price is missing, the plain one is used,
    // so currency 2 with price $3.00 and priceUSD $1.99 gives 3.0.
    const struct
    {
        const char *currency; // nullptr: no setting
        const char *children;
        // No price element at all gives no value, while an element without a number gives 0.0.
        // Callers can tell the two apart.
        std::optional<double> expected;
    } cases[] = {
        {"1", "<priceUSD>$1.99</priceUSD><discountPriceUSD>$1.49</discountPriceUSD>", 1.49},
        {"1", "<priceUSD>$1.99</priceUSD><discountPriceUSD>$</discountPriceUSD>", 1.99},
        {"2", "<price>$3.00</price><priceGBP>\u00a31.29</priceGBP>", 1.29},
        {"2", "<price>$3.00</price><priceUSD>$1.99</priceUSD>", 3.0},
        {"3", "<priceEUR>\u20ac9.99</priceEUR><price>$1</price>", 9.99},
        {"4", "<price>$2.50</price><priceUSD>$1.99</priceUSD>", 2.5},
        {nullptr, "<price>$2.50</price><priceUSD>$1.99</priceUSD>", 2.5},
        {"1", "<price>$</price>", 0.0},
        {"1", "", std::nullopt},
    };
    for (const auto &c : cases) {
        // Lives until the end of the round, so the setting holds both while the track is read and
        // while its price is asked for.
        ScopedDefaults defaults(
            {{QStringLiteral("currencyId"),
              c.currency ? QVariant(QString::fromUtf8(c.currency)) : QVariant()}});
        const auto document
            = xml(QStringLiteral("<track id=\"1\">%1</track>").arg(QString::fromUtf8(c.children)));
        const auto track = ZVCacheable::create<ZVTrack>(document.rootElement(), false);
        // Compares optionals, so a missing price does not pass as 0.0.
        EXPECT_EQ(track->price(), c.expected) << c.children;
    }
    ScopedDefaults defaults({{QStringLiteral("currencyId"), QStringLiteral("2")}});
    // The name of the price element follows the same setting and needs no object.
    EXPECT_EQ(ZVItem::priceAttribute(), QStringLiteral("priceGBP"));
}

TEST(Parsing, TextsReadInPlaceAgreeWithTheirStringReading)
{
    // Prices, identifiers and track numbers are read from the document's UTF-8 where its
    // shape allows, else from the QString: every shape reads as the QString reading does.
    const char *texts[] = {
        "$1.99",
        " \t$1.99 ",
        "\u20ac1.79",
        "\u00a31.49",
        "$ 2.5e1",
        "$",
        "",
        " ",
        "\u20ac",
        "\u00a0$1.99",
        "$1.99\u00a0",
        "\u00a0",
        "\U0001d11e1.99",
        "\u20ac\u00a01.5",
        "$1.99\u20acx",
        "&#36;3.25",
        "<![CDATA[$4.5]]>",
        "$1<!-- -->.99",
        "$1<b>.</b>99",
        "-$1",
        "$-1",
        "12",
        "7 ",
        "$1.49",
        "\u00a31.49",
        "$1.94",
    };
    // The reference the fast reading is held to: trim, drop the first UTF-16 unit whatever it is,
    // then read the number in front. "$1.99" gives 1.99 and "12" gives 2, since the first unit
    // goes even when it is a digit.
    auto price = [](const QString &text, bool discount) -> std::optional<double> {
        const QString trimmed = text.trimmed();
        // With one character or none left there is no number behind the sign. "$" and "7 " thus
        // give 0.0 as a plain price and no value as a discount.
        if (trimmed.size() < 2)
            return discount ? std::nullopt : std::optional<double>(0.0);
        // The character U+1D11E takes two UTF-16 units, so dropping one leaves half of it in front
        // of 1.99. A reader working on the UTF-8 must come to the same result there.
        return ZVText::leadingDouble(QStringView(trimmed).mid(1));
    };
    // Twice over, the second time after all the others: a price read before and kept must
    // answer its own text only.
    for (int pass = 0; pass < 2; ++pass) {
        for (const char *text : texts) {
            const QString body = QString::fromUtf8(text);
            // The same text goes into three elements: a price that falls back to 0.0, a discount
            // that falls back to nothing, and a whole number.
            const auto document = xml(
                QStringLiteral("<track><price>%1</price><discountPriceUSD>%1</discountPriceUSD>"
                               "<trackNumber>%1</trackNumber></track>")
                    .arg(body));
            const zv::XmlNode element = document.rootElement();
            const auto track = ZVCacheable::create<ZVTrack>(element, false);
            // The text as the document itself reports it, with entities, CDATA and nested tags
            // resolved. The expected values are built from this and not from the raw source.
            const QString value = element.firstChildElement(QStringLiteral("price")).stringValue();
            EXPECT_EQ(track->genericPrice(), price(value, false)) << text;
            EXPECT_EQ(track->discountPriceUSD(), price(value, true)) << text;
            // Track numbers skip no currency sign; the number has to start the text.
            EXPECT_EQ(track->trackNumber(), int(ZVText::leadingInteger(value))) << text;
        }
    }
    // Identifiers: plain values, and the attribute shapes only libxml2's own look-up reads
    // (a namespaced "id", a default the document's DTD gives).
    const char *identified[] = {
        "<track id=\"42\"/>",
        "<track id=\" \t7x\"/>",
        "<track id=\"-3\"/>",
        "<track id=\"\u00a07\"/>",
        "<track id=\"\U0001d7d8\"/>",
        "<track id=\"&#32;9\"/>",
        "<track xmlns:x=\"urn:x\" x:id=\"12\"/>",
        "<!DOCTYPE track [<!ATTLIST track id CDATA \"77\">]><track/>",
    };
    for (const char *text : identified) {
        const auto document = xml(QString::fromUtf8(text));
        const zv::XmlNode element = document.rootElement();
        // The document's general look-up supplies the expected value, including for the namespaced
        // attribute and the one that exists only as a default in the DTD.
        const QString attribute = element.attribute("id");
        // Were the attribute not found, the comparison below would say nothing about how
        // identifiers are read.
        ASSERT_FALSE(attribute.isNull()) << text;
        EXPECT_EQ(ZVCacheable::create<ZVTrack>(element, false)->identifierValue(),
                  ZVText::leadingInteger(attribute))
            << text;
    }
    // No "id" attribute: no identifier (an empty one reads as 0).
    EXPECT_FALSE(
        ZVCacheable::create<ZVTrack>(xml("<track/>").rootElement(), false)->identifierValue());
    EXPECT_EQ(ZVCacheable::create<ZVTrack>(xml("<track id=\"\"/>").rootElement(), false)
                  ->identifierValue(),
              0);
}

TEST(Parsing, ChildrenInAnyOrderReadAsEachClassAlone)
{
    // One walk serves the object's, the item's and the track's children; what each class
    // reads of them, and the order in which nested objects come through the cache, are
    // those of one walk per class. Here the release's label comes first in the document but
    // the track's own label (an item's child) is read first, so the cache holds its name.
    ScopedDefaults defaults({{QStringLiteral("territoryId"), QStringLiteral("34")}});
    // The identifiers from 9300001 up are kept apart from the small ones used by other tests,
    // because the shared cache would otherwise answer with an object read earlier.
    const auto document = xml(QStringLiteral(
        "<track id=\"9300001\" url=\"u.mp3\">"
        "<release id=\"9300002\"><label id=\"9300003\"><name>From the release</name></label>"
        "<name>Rel</name></release>"
        "<performer id=\"9300005\" ref=\"Remixer\"><name>Zed</name></performer>"
        "<priceUSD>$1.99</priceUSD><mixName> Dub </mixName>"
        "<label id=\"9300004\"><name>First label</name></label>"
        "<image ref=\"release\" height=\"30\" url=\"http://m.test/s.jpg\"/>"
        "<label id=\"9300003\"><name>From the track</name></label>"
        "<performer id=\"9300006\" ref=\"Artist\"><name>Anna</name></performer>"
        "<name>Tune</name><trackNumber>4</trackNumber>"
        "<territories restriction_type=\"WORLDWIDE\"/><fulfillment type=\"albumOnly\"/>"
        "</track>"));
    const auto track
        = ZVCache::sharedInstance().objectForElement<ZVTrack>(document.rootElement(), true);
    ASSERT_TRUE(track);
    EXPECT_EQ(track->name(), QStringLiteral("Tune"));
    // The blanks around " Dub " are trimmed.
    EXPECT_EQ(track->mixName(), QStringLiteral("Dub"));
    EXPECT_EQ(track->trackNumber(), 4);
    EXPECT_EQ(track->priceUSD(), 1.99);
    EXPECT_EQ(track->url(), QStringLiteral("u.mp3"));
    EXPECT_EQ(track->fulfillment(), QStringLiteral("albumOnly"));
    EXPECT_TRUE(track->isValidTerritory());
    ASSERT_TRUE(track->imageForRef(ZVImageReleaseRef));
    EXPECT_EQ(track->imageForRef(ZVImageReleaseRef)->smallUrl(),
              QStringLiteral("http://m.test/s.jpg"));
    // The last label wins; the one the release names too was stored from the track's own.
    ASSERT_TRUE(track->label());
    // The track lists label 9300004 first and 9300003 second, and holds the second.
    EXPECT_EQ(track->label()->identifier(), 9300003);
    EXPECT_EQ(track->label()->name(), QStringLiteral("From the track"));
    ASSERT_TRUE(track->releaseInfo());
    // Pointer comparison: both ask the cache for label 9300003 and share one object. The release's
    // own text, "From the release", has therefore not replaced the name.
    EXPECT_EQ(track->releaseInfo()->label(), track->label());
    EXPECT_EQ(track->releaseInfo()->name(), QStringLiteral("Rel"));
    // Zed comes first in the document; the list is sorted by name and not by position.
    EXPECT_EQ(names(track->performers()), (QStringList{"Anna/Artist", "Zed/Remixer"}));

    // A refresh reads the item's children again and keeps the performers held.
    const auto again = xml(QStringLiteral(
        "<track id=\"9300001\"><performer id=\"9300006\" ref=\"Remixer\"><name>Anna B</name>"
        "</performer><priceUSD>$0.99</priceUSD><name>Tune 2</name><mixName>X</mixName>"
        "<performer id=\"9300007\" ref=\"Artist\"><name>Bea</name></performer></track>"));
    // Going through the cache again returns the same track, now refreshed.
    EXPECT_EQ(ZVCache::sharedInstance().objectForElement<ZVTrack>(again.rootElement(), true),
              track);
    EXPECT_EQ(track->name(), QStringLiteral("Tune 2"));
    EXPECT_EQ(track->mixName(), QStringLiteral("Dub")); // a refresh keeps the track's own
    EXPECT_EQ(track->priceUSD(), 0.99);
    // The second document has no fulfillment element, so the value falls back from "albumOnly" to
    // "purchase".
    EXPECT_EQ(track->fulfillment(), QStringLiteral("purchase"));
    // Performer 9300006 comes again as "Anna B" with the role Remixer, yet the entry stays
    // "Anna/Artist". Bea is new and is sorted in.
    EXPECT_EQ(names(track->performers()),
              (QStringList{"Anna/Artist", "Bea/Artist", "Zed/Remixer"}));
}

TEST(Parsing, TerritoryTable)
{
    // Worldwide sale needs some territory to be set, whichever it is. A restricted element must
    // name the territory, in child elements or in its text. Text is compared entry by entry, so
    // territory 3 is not found in "12,34,56" although the digit occurs there. The bare word
    // RESTRICTED names no territory and allows none.
    const struct
    {
        const char *territory; // nullptr: no setting
        const char *element;
        bool valid;
    } cases[] = {
        {"34", "<territories restriction_type=\"WORLDWIDE\"/>", true},
        {nullptr, "<territories restriction_type=\"WORLDWIDE\"/>", false},
        {"34", "<territories restriction_type=\"RESTRICTED\"><t>12</t><t>34</t></territories>",
         true},
        {"56", "<territories restriction_type=\"RESTRICTED\"><t>12</t><t>34</t></territories>",
         false},
        {"34", "<territories>12,34,56</territories>", true},
        {"3", "<territories>12,34,56</territories>", false},
        {"34", "<territories>WORLDWIDE</territories>", true},
        {"34", "<territories>RESTRICTED</territories>", false},
        {"34", "<territories restriction_type=\"RESTRICTED\">34</territories>", true},
    };
    for (const auto &c : cases) {
        // The territory has to be in place before create() reads the element below.
        ScopedDefaults defaults(
            {{QStringLiteral("territoryId"),
              c.territory ? QVariant(QString::fromUtf8(c.territory)) : QVariant()}});
        const auto document = xml(
            QStringLiteral("<release id=\"1\">%1</release>").arg(QString::fromUtf8(c.element)));
        EXPECT_EQ(ZVCacheable::create<ZVRelease>(document.rootElement(), false)->isValidTerritory(),
                  c.valid)
            << c.element << " / " << (c.territory ? c.territory : "none");
    }
    // Without a territories element every reading starts sellable.
    ScopedDefaults defaults({{QStringLiteral("territoryId"), QVariant()}});
    EXPECT_TRUE(ZVCacheable::create<ZVRelease>(xml("<release id=\"1\"/>").rootElement(), false)
                    ->isValidTerritory());
}

TEST(Parsing, PerformerNamesAndTexts)
{
    // Makes a performer without an identifier; formatting needs only name and role.
    auto performer = [](const char *name, const char *ref) {
        auto p = std::make_shared<ZVPerformer>();
        p->setName(QString::fromUtf8(name));
        p->setRef(QString::fromUtf8(ref));
        return p;
    };
    const QList<ZVPerformerPtr> four = {performer("A", "Artist"), performer("B", "Remixer"),
                                        performer("C", "Artist"), performer("D", "Artist")};
    // Commas separate the names, with "and" before the last one. Two names need no comma and a
    // single name stands alone.
    EXPECT_EQ(ZVPerformer::formatPerformers(four, QString()), QStringLiteral("A, B, C and D"));
    EXPECT_EQ(ZVPerformer::formatPerformers(four.mid(0, 2), QString()), QStringLiteral("A and B"));
    EXPECT_EQ(ZVPerformer::formatPerformers(four.mid(0, 1), QString()), QStringLiteral("A"));
    EXPECT_EQ(ZVPerformer::formatPerformers({}, QString()), QString());
    // The role filter comes before the joining, so "and" stands between the last two names that
    // remain and not before the last of the whole list.
    EXPECT_EQ(ZVPerformer::formatPerformers(four, QStringLiteral("Artist")),
              QStringLiteral("A, C and D"));
    // A filter that nobody matches gives an empty text, with no separators left over.
    EXPECT_EQ(ZVPerformer::formatPerformers({performer("A", "Artist")}, QStringLiteral("Remixer")),
              QString());

    auto track = std::make_shared<ZVTrack>();
    track->setName(QStringLiteral("Tune"));
    track->setPerformers({four[3], four[1], four[0]});
    // They were set as D, B, A. The artists A and D come first, then the remixer B, and each name
    // is followed by a blank, including the last.
    EXPECT_EQ(track->sortablePerformersString(), QStringLiteral("A D B "));
    // "All" is no role of its own here: it selects every performer.
    EXPECT_EQ(track->performersForRef(QStringLiteral("All")).size(), 3);
    EXPECT_EQ(track->performersForRef(QStringLiteral("Remixer")).value(0)->name(),
              QStringLiteral("B"));
    // Without a mix name: the name and the performers; the link closes the anchor.
    EXPECT_EQ(track->copyText(), QStringLiteral("Tune - A, B and D"));
    EXPECT_TRUE(track->linkHTML().endsWith(QLatin1String("</a>")));
}

TEST(Parsing, LinksAndPasteboardTextsAreEscaped)
{
    ScopedDefaults defaults({{QStringLiteral("defaultUrl"), QStringLiteral("http://shop.test")},
                             {QStringLiteral("releaseUri"), QStringLiteral("/release")},
                             {QStringLiteral("chartUri"), QStringLiteral("/chart")},
                             {QStringLiteral("labelUri"), QStringLiteral("/label")}});
    auto release = std::make_shared<ZVRelease>();
    release->setIdentifier(42);
    release->setName(QStringLiteral("Rock & <Roll>"));
    EXPECT_EQ(release->linkURL(), QUrl(QStringLiteral("http://shop.test/release/42")));
    // The plain text for the pasteboard keeps the characters as they are; only the HTML form
    // escapes them.
    EXPECT_EQ(release->copyText(), QStringLiteral("Rock & <Roll>"));
    EXPECT_EQ(
        release->linkHTML(),
        QStringLiteral("<a href=\"http://shop.test/release/42\">Rock &amp; &lt;Roll&gt;</a>"));

    auto artist = std::make_shared<ZVPerformer>();
    artist->setName(QStringLiteral("DJ \"Q\""));
    release->setPerformers({artist});
    EXPECT_EQ(release->copyText(), QStringLiteral("Rock & <Roll> - DJ \"Q\""));
    // Quotes are escaped as well as the ampersand and the angle brackets, in performer names as in
    // the release's own name.
    EXPECT_EQ(release->linkHTML(), QStringLiteral("<a href=\"http://shop.test/release/42\">Rock "
                                                  "&amp; &lt;Roll&gt; - DJ &quot;Q&quot;</a>"));

    auto track = std::make_shared<ZVTrack>();
    track->setName(QStringLiteral("T"));
    track->setMixName(QStringLiteral("Dub"));
    track->setReleaseInfo(release);
    // A track has no page of its own and links to the page of its release.
    EXPECT_EQ(track->linkURL(), release->linkURL());
    // With a mix name, the text is the name with the mix in brackets.
    EXPECT_EQ(track->linkHTML(),
              QStringLiteral("<a href=\"http://shop.test/release/42\">T (Dub)</a>"));

    auto chart = std::make_shared<ZVChart>();
    chart->setIdentifier(7);
    chart->setName(QStringLiteral("Top"));
    // Charts get a fixed prefix in the copied text, and the link shows the same text.
    EXPECT_EQ(chart->copyText(), QStringLiteral("Trackmoor Chart - Top"));
    EXPECT_EQ(chart->linkHTML(),
              QStringLiteral("<a href=\"http://shop.test/chart/7\">Trackmoor Chart - Top</a>"));
    auto label = std::make_shared<ZVLabel>();
    label->setIdentifier(9);
    EXPECT_EQ(label->linkURL(), QUrl(QStringLiteral("http://shop.test/label/9")));
    // A URL setting with a quote cannot break out of the attribute.
    ScopedDefaults evil({{QStringLiteral("defaultUrl"), QStringLiteral("http://x\"onclick=\"y")}});
    // Looks for the quote directly before onclick, the sequence that would end the href attribute
    // early. Escaping it breaks that sequence up.
    EXPECT_FALSE(ZVObject().linkHTML().contains(QLatin1String("\"onclick")));
}

TEST(Parsing, LabelListsComeFromTheirPaths)
{
    const auto document = fixture(QStringLiteral("label_detail.xml"));
    const auto label = ZVCacheable::create<ZVLabel>(firstResult(document, "label"), true);
    // Fatal, as are the size checks below, because the entries are looked at right afterwards.
    ASSERT_EQ(label->topDownloads().size(), 2);
    EXPECT_EQ(label->topDownloads().value(1)->name(), QStringLiteral("Top Two"));
    // Tracks in a label's list are kept out of the shared cache even though the label was read
    // with the cache in use.
    EXPECT_EQ(ZVCache::sharedInstance().objectForIdentifier<ZVTrack>(2001), nullptr);
    ASSERT_EQ(label->featuredReleases().size(), 1);
    EXPECT_EQ(label->featuredReleases().value(0)->identifier(), 301);
    ASSERT_EQ(label->popularReleases().size(), 2);
    EXPECT_EQ(label->popularReleases().value(1)->identifier(), 303);
    // Releases do go through the cache: the entry in the list and the cached release 302 are the
    // same object.
    EXPECT_EQ(label->popularReleases().value(0),
              ZVCache::sharedInstance().objectForIdentifier<ZVRelease>(302));
    ASSERT_EQ(label->relatedArtists().size(), 1);
    EXPECT_EQ(label->relatedArtists().value(0)->name(), QStringLiteral("Related Artist"));
    EXPECT_TRUE(label->isComplete());
    EXPECT_EQ(label->type(), QStringLiteral("Label"));

    // A later answer without lists keeps the lists.
    label->validateForElement(xml("<label id=\"55\"><name>Renamed</name></label>").rootElement());
    EXPECT_EQ(label->name(), QStringLiteral("Renamed"));
    EXPECT_EQ(label->topDownloads().size(), 2);
    EXPECT_EQ(label->popularReleases().size(), 2);
    // A label copy is the plain object copy.
    EXPECT_TRUE(label->copy()->topDownloads().isEmpty());
}

TEST(Parsing, PerformerTopDownloadsAreNumberedByPosition)
{
    // Track 1002 is already in the cache with its own number.
    const auto held = ZVCache::sharedInstance().objectForElement<ZVTrack>(
        xml("<track id=\"1002\"><name>Blue Two</name><trackNumber>2</trackNumber></track>")
            .rootElement());
    ASSERT_TRUE(held);
    // Both ways of reading have to number the tracks alike.
    for (bool useCache : {true, false}) {
        const auto document = fixture(QStringLiteral("performer_detail.xml"));
        const auto performer
            = ZVCacheable::create<ZVPerformer>(firstResult(document, "performer"), useCache);
        const auto tracks = performer->topDownloads();
        ASSERT_EQ(tracks.size(), 3);
        // The numbers run from 1 by place in the list, whatever number a track has on its release.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(tracks[i]->trackNumber(), i + 1) << "cached " << useCache;
        // The numbering must be written to track objects that belong to the performer. Had it gone
        // into the cached track, its number on the release would be lost.
        EXPECT_EQ(held->trackNumber(), 2);
        EXPECT_EQ(performer->featuredReleases().size(), 1);
        EXPECT_EQ(performer->featuredReleases().value(0)->identifier(), 401);
        EXPECT_EQ(performer->ref(), QStringLiteral("Artist"));
        EXPECT_EQ(performer->type(), QStringLiteral("Artist"));
        EXPECT_TRUE(performer->isComplete());

        // Without list nodes the top downloads stay; the role once set stays too.
        performer->validateForElement(
            xml("<performer id=\"7\" ref=\"Remixer\"><name>Anna</name></performer>").rootElement());
        EXPECT_EQ(performer->topDownloads().size(), 3);
        // The second element says Remixer, but the role from the first reading stays.
        EXPECT_EQ(performer->ref(), QStringLiteral("Artist"));
    }
}

TEST(Parsing, ChartFeaturesAndGenres)
{
    ScopedDefaults defaults({{QStringLiteral("territoryId"), QStringLiteral("34")}});
    const auto document = fixture(QStringLiteral("chart_detail.xml"));
    const auto chart
        = ZVCache::sharedInstance().objectForElement<ZVChart>(firstResult(document, "chart"), true);
    ASSERT_TRUE(chart);
    // Null and empty are told apart: the chart has an information text, and it is empty.
    EXPECT_FALSE(chart->information().isNull());
    EXPECT_TRUE(chart->information().isEmpty());
    EXPECT_TRUE(chart->isValidTerritory());
    EXPECT_EQ(chart->numberOfTracks(), 2);
    EXPECT_EQ(chart->type(), QStringLiteral("Chart"));

    // Features of one type, at any depth, are merged into one.
    const auto genreDocument
        = xml("<genre id=\"9101\"><name>Techno</name>"
              "<feature type=\"Top\"><release id=\"9201\"/><chart id=\"9301\"/></feature>"
              "<box><feature type=\"Top\"><label id=\"9401\"/></feature></box>"
              "<feature type=\"New\"><release id=\"9202\"/></feature></genre>");
    const auto genre = ZVCacheable::create<ZVGenre>(genreDocument.rootElement(), true);
    const auto features = genre->features();
    // Three feature elements but only two types, Top and New.
    ASSERT_EQ(features.size(), 2);
    const auto top = features.value(QStringLiteral("Top"));
    // Release 9201 and chart 9301 come from the first Top element, label 9401 from the one inside
    // the box. They keep document order, and each child becomes an object of its own class.
    ASSERT_EQ(top->items().size(), 3);
    EXPECT_TRUE(std::dynamic_pointer_cast<ZVRelease>(top->items()[0]));
    EXPECT_TRUE(std::dynamic_pointer_cast<ZVChart>(top->items()[1]));
    EXPECT_TRUE(std::dynamic_pointer_cast<ZVLabel>(top->items()[2]));
    EXPECT_EQ(top->type(), QStringLiteral("Top"));
    EXPECT_TRUE(genre->isComplete());
    EXPECT_FALSE(genre->isHidden());
    genre->setIsHidden(true);
    // Unlike a label's lists, the hidden flag is part of a genre's copy.
    EXPECT_TRUE(genre->copy()->isHidden());
}

TEST(Parsing, CartAndDownloadRecords)
{
    const auto document = fixture(QStringLiteral("cart.xml"));
    const auto order = ZVCacheable::create<ZVOrder>(firstResult(document, "order"), false);
    EXPECT_EQ(order->tracks(), 3);
    // A kind that is not in the order counts as zero, as does everything in an order that was
    // never read.
    EXPECT_EQ(order->releases(), 0);
    EXPECT_EQ(order->charts(), 1);
    EXPECT_EQ(ZVOrder().tracks(), 0);

    const auto lines = results(document, QStringLiteral("orderItem"));
    // The lines are read by position, each with the class that fits it, so their order in the
    // fixture matters.
    ASSERT_EQ(lines.size(), 3);
    const auto trackLine = ZVCacheable::create<ZVTrackOrderItem>(lines[0], true);
    EXPECT_DOUBLE_EQ(trackLine->price(), 1.99);
    EXPECT_EQ(trackLine->format(), QStringLiteral("wav"));
    EXPECT_EQ(trackLine->name(), QStringLiteral("Blue One"));
    const auto releaseLine = ZVCacheable::create<ZVReleaseOrderItem>(lines[1], true);
    EXPECT_DOUBLE_EQ(releaseLine->price(), 0.0); // no currency sign is skipped here
    ASSERT_TRUE(releaseLine->releaseInfo());
    // The line was read with the cache in use, so its release is the shared object and changes
    // with it.
    EXPECT_EQ(releaseLine->releaseInfo(),
              ZVCache::sharedInstance().objectForIdentifier<ZVRelease>(123));
    EXPECT_EQ(releaseLine->name(), releaseLine->releaseInfo()->name());
    const auto chartLine = ZVCacheable::create<ZVChartOrderItem>(lines[2], false);
    EXPECT_DOUBLE_EQ(chartLine->price(), 12.0);
    EXPECT_EQ(chartLine->name(), QStringLiteral("Winter Chart"));

    // Puts track 1001 into the cache first. The download below contains the same track and must
    // not be given this object.
    const auto cachedTrack = ZVCache::sharedInstance().objectForElement<ZVTrack>(
        xml("<track id=\"1001\"><name>Blue One</name></track>").rootElement());
    const auto downloads = fixture(QStringLiteral("downloads.xml"));
    const auto download = ZVCacheable::create<ZVDownload>(firstResult(downloads, "download"), true);
    EXPECT_EQ(download->status(), 1);
    // Null rather than empty: nothing has been saved to disk yet.
    EXPECT_TRUE(download->localFile().isNull());
    EXPECT_TRUE(download->message().isNull());
    EXPECT_EQ(download->fileSize(), 12345678);
    EXPECT_EQ(download->format(), QStringLiteral("mp3"));
    EXPECT_EQ(download->receivedDate(), QDateTime(QDate(2009, 4, 1), QTime(12, 0), Qt::UTC));
    ASSERT_TRUE(download->track());
    // The download reads a track of its own although the cache was allowed.
    EXPECT_NE(download->track(), cachedTrack);
    EXPECT_EQ(download->track()->identifier(), 1001);

    // Sets every kind of state, so the copy below shows what it takes over and what it leaves
    // behind.
    download->setProgress(ZVDownload::Progress{5.0, 10.0, false});
    download->setStatus(3);
    download->setLocalFile(QStringLiteral("/music/blue.mp3"));
    download->setBytesReceived(10);
    const auto copy = download->copy();
    EXPECT_EQ(copy->url(), download->url());
    EXPECT_EQ(copy->localFile(), QStringLiteral("/music/blue.mp3"));
    // The copy shares the track object; it is not duplicated.
    EXPECT_EQ(copy->track(), download->track());
    // File, URL and track are carried over, but the state of a running transfer is not: progress
    // is unset, and status and byte count start at 0.
    EXPECT_FALSE(copy->progress());
    EXPECT_EQ(copy->status(), 0);
    EXPECT_EQ(copy->bytesReceived(), 0u);
}

TEST(Parsing, EqualityAndHashAgree)
{
    // Takes and returns the pointer in its own type, so one helper serves all the classes.
    auto make = [](auto object, qint64 id) {
        object->setIdentifier(id);
        return object;
    };
    const ZVObjectPtr release42 = make(std::make_shared<ZVRelease>(), 42);
    const ZVObjectPtr otherRelease42 = make(std::make_shared<ZVRelease>(), 42);
    const ZVObjectPtr track42 = make(std::make_shared<ZVTrack>(), 42);
    const ZVObjectPtr release43 = make(std::make_shared<ZVRelease>(), 43);
    // A plain container with the same identifier, used on both sides below, so that equality
    // cannot depend on which object is asked.
    const ZVObjectPtr container42 = make(std::make_shared<ZVTrackContainer>(), 42);
    const ZVObjectPtr anonymous = std::make_shared<ZVRelease>();
    const ZVObjectPtr anonymous2 = std::make_shared<ZVRelease>();
    // Objects are equal when class and identifier agree. Without an identifier an object equals
    // only itself, so two new releases differ. A null pointer equals no object.
    const struct
    {
        ZVObjectPtr a, b;
        bool equal;
    } cases[] = {
        {release42, otherRelease42, true}, {release42, track42, false},
        {release42, release43, false},     {container42, release42, false},
        {release42, container42, false},   {anonymous, anonymous2, false},
        {anonymous, anonymous, true},      {release42, nullptr, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ZVObject::isEqual(c.a, c.b), c.equal);
        if (c.equal) {
            // Checked for equal pairs only, since unequal objects are allowed to share a hash.
            EXPECT_EQ(c.a->hash(), c.b->hash());
        }
    }
    EXPECT_NE(release42->hash(), track42->hash());
    EXPECT_TRUE(release42->isEqualToObject(*track42)); // identifiers alone
}

TEST(Parsing, CachedImageForRefUsesOnlyTheURLCache)
{
    ZVRelease release;
    // A release without images gives a null picture and not a placeholder.
    EXPECT_TRUE(release.cachedImageForRef(ZVImageReleaseRef).isNull());

    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");

    // The release's own image has only a small URL, and that one is never put into the cache. This
    // forces the look-up on to the default image.
    auto small = std::make_shared<ZVImage>(ZVImageReleaseRef);
    small->setSmallUrl(QStringLiteral("http://media.test/small.png"));
    auto fallback = std::make_shared<ZVImage>(ZVImageDefaultRef);
    fallback->setLargeUrl(QStringLiteral("http://media.test/default.png"));
    release.setImages({{ZVImageReleaseRef, small}, {ZVImageDefaultRef, fallback}});
    // Neither URL is cached yet. The answer is null at once, as this call must not load anything.
    EXPECT_TRUE(release.cachedImageForRef(ZVImageReleaseRef).isNull());
    ZVURLCache::sharedCache().storeData(QStringLiteral("http://media.test/default.png"), png);
    // Now found through the default image, because the one asked for is still not cached.
    const QImage found = release.cachedImageForRef(ZVImageReleaseRef);
    ASSERT_FALSE(found.isNull());
    EXPECT_EQ(found.size(), QSize(4, 4));
    // The cache is shared by the whole program, so the entry is taken out again for later tests.
    ZVURLCache::sharedCache().removeData(QStringLiteral("http://media.test/default.png"));
}

TEST(Parsing, URLCacheIsBounded)
{
    // A cache of its own with room for 100 bytes, so the shared one stays untouched.
    ZVURLCache cache(100);
    cache.storeData(QStringLiteral("a"), QByteArray(60, 'a'));
    // Together 90 bytes, so both fit.
    cache.storeData(QStringLiteral("b"), QByteArray(30, 'b'));
    ASSERT_TRUE(cache.cachedData(QStringLiteral("a"))); // a is now the most recent
    // Would make 120 bytes, so the entry unused for longest has to go. That is b, because a was
    // just read, and 60 + 30 = 90 bytes remain.
    cache.storeData(QStringLiteral("c"), QByteArray(30, 'c'));
    EXPECT_FALSE(cache.cachedData(QStringLiteral("b")));
    EXPECT_TRUE(cache.cachedData(QStringLiteral("a")));
    EXPECT_LE(cache.currentSize(), 100);
    // One byte more than the whole cache holds, so it is not kept at all.
    cache.storeData(QStringLiteral("huge"), QByteArray(101, 'h'));
    EXPECT_FALSE(cache.cachedData(QStringLiteral("huge")));
}

namespace {
// Answers 2 for performers and the stored value for everything else, and adds 10 to whatever is
// set. The odd numbers make it plain whether a value has passed through the hook.
class TestHook : public ZVRelevanceHook
{
public:
    int relevance(const ZVObject &object) override
    {
        if (dynamic_cast<const ZVPerformer *>(&object))
            return 2;
        // Uses the stored value on purpose: relevance() would ask the hook again and never come
        // back.
        return object.storedRelevance();
    }
    void setRelevance(ZVObject &object, int relevance) override
    {
        ++sets;
        // Writes the stored value directly for the same reason; setRelevance() leads back here.
        object.setStoredRelevance(relevance + 10);
    }
    // Counts the calls, so a test can show that the hook was left alone.
    int sets = 0;
};
} // namespace

TEST(Parsing, RelevanceGoesThroughTheApplicationsHook)
{
    auto performer = std::make_shared<ZVPerformer>();
    EXPECT_EQ(performer->relevance(), 0);
    auto hook = std::make_shared<TestHook>();
    // The hook belongs to the class and not to one object, so it applies to all objects from here
    // on.
    ZVObject::setRelevanceHook(hook);
    // The hook's answer comes first; the stored value is still 0.
    EXPECT_EQ(performer->relevance(), 2);
    performer->setRelevance(1);
    EXPECT_EQ(hook->sets, 1);
    // The 1 went through the hook, which stored 1 + 10.
    EXPECT_EQ(performer->storedRelevance(), 11);
    // A copy takes the stored value without asking the hook (copies are made on worker
    // threads; the hook reads main-thread state).
    const auto copy = performer->copy();
    EXPECT_EQ(hook->sets, 1);
    EXPECT_EQ(copy->storedRelevance(), 11);
    // Has to be taken away again, or objects in later tests would go on asking it. It also lets
    // the last check see the copy's own value.
    ZVObject::setRelevanceHook(nullptr);
    EXPECT_EQ(copy->relevance(), 11);
}

TEST(Parsing, KeyPathsReachNestedObjectsAndLists)
{
    const auto document = fixture(QStringLiteral("release_detail.xml"));
    // Read without the cache, so values left in the shared release by earlier tests cannot show up
    // here.
    const auto release = ZVCacheable::create<ZVRelease>(firstResult(document, "release"), false);
    const ZVTrackPtr track = release->tracks().value(0);
    // The path is followed one part at a time, from the track to its release and from there to the
    // name.
    EXPECT_EQ(track->valueForKeyPath(QStringLiteral("releaseInfo.name")).toString(),
              QStringLiteral("Deep Blue EP"));
    EXPECT_EQ(release->valueForKeyPath(QStringLiteral("catalogNumber")).toString(),
              QStringLiteral("MOOR042"));
    EXPECT_EQ(release->valueForKeyPath(QStringLiteral("label.name")).toString(),
              QStringLiteral("Moor Records"));
    // On a list the rest of the path is applied to each entry and the results are gathered, in the
    // order of the list.
    EXPECT_EQ(release->valueForKeyPath(QStringLiteral("performers.name")).toStringList(),
              (QStringList{"Anna Artist", "Zed Remixer"}));
    EXPECT_EQ(track->valueForKey(QStringLiteral("trackNumber")).toInt(), 1);
    // An unknown key gives a null value and no error; in the middle of a path it makes the whole
    // result null.
    EXPECT_TRUE(track->valueForKey(QStringLiteral("noSuchKey")).isNull());
    EXPECT_TRUE(release->valueForKeyPath(QStringLiteral("label.noSuchKey.name")).isNull());
}
