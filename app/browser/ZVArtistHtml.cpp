/*
 * Turns Last.fm's data into the HTML of the information and biography pages. Both pages collect
 * their values through artistData and are filled by render. On that way sanitizedBio cuts the
 * biography into text, which escapedText escapes, and tags, which allowedTag rewrites or refuses.
 * Artist and label links in it are read by linkName and written by storeLink; when one is clicked,
 * storeLinkName turns the URL back into a kind and a name, so these two must agree on the form.
 */
#include "ZVArtistHtml.h"

#include "ArtistResources.h"

#include <QFile>
#include <QRegularExpression>

#include <kainjow/mustache.hpp>

namespace {

using Data = kainjow::mustache::data;

std::string utf8(const QString &text)
{
    return text.toStdString();
}

QString templateText(const QString &name)
{
    // The resources are initialised before the first read. A template that can't be opened gives
    // empty text, not an error.
    zvInitArtistResources();
    QFile file(QStringLiteral(":/html/artist/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The values come by copy because the style and the head are added to them here, for both pages
// alike.
QString render(const QString &name, Data data)
{
    // The style sheet goes inline: the page reads nothing outside itself.
    data.set("style", utf8(templateText(QStringLiteral("artist.css"))));
    // The pages' shared head; the line that names it ends it.
    data.set("head", kainjow::mustache::partial([] {
        QString head = templateText(QStringLiteral("head.html"));
        if (head.endsWith(QLatin1Char('\n')))
            head.chop(1);
        return utf8(head);
    }));
    kainjow::mustache::mustache engine(utf8(templateText(name)));
    const std::string text = engine.render(data);
    return QString::fromStdString(text);
}

Data artistData(const LFMArtistPtr &artist)
{
    Data data;
    // A null artist gives data without any values. The same function serves the page's artist and
    // each similar one.
    if (!artist)
        return data;
    data.set("name", utf8(artist->name()));
    data.set("mbid", utf8(artist->mbid()));
    data.set("url", utf8(artist->url()));
    // The biography is the one value here that holds markup, so it passes the allow-list before it
    // goes in.
    data.set("bio", utf8(ZVArtistHtml::sanitizedBio(artist->bio())));
    data.set("link", utf8(ZVArtistHtml::storeLink(QStringLiteral("artist"), artist->name())));
    return data;
}

// Text outside the allowed tags: markup characters escaped, character references kept.
QString escapedText(const QString &text)
{
    // Only a complete reference ending in a semicolon counts: "&#39;" and "&eacute;" stay, while
    // "R&B" becomes "R&amp;B". The pattern is anchored, as it is tried at each "&" in turn.
    static const QRegularExpression reference(
        QStringLiteral("^&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z][A-Za-z0-9]{1,31});"));
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('&')) {
            const auto match = reference.match(QStringView(text).mid(i));
            // Only the ampersand is written here; the rest of a reference follows as plain
            // characters in the next rounds.
            out += match.hasMatch() ? QStringLiteral("&") : QStringLiteral("&amp;");
        } else if (c == QLatin1Char('<')) {
            out += QLatin1String("&lt;");
        } else if (c == QLatin1Char('>')) {
            out += QLatin1String("&gt;");
        } else if (c == QLatin1Char('"')) {
            out += QLatin1String("&quot;");
        } else {
            out += c;
        }
    }
    return out;
}

QString decodedAttribute(QString value)
{
    // "&amp;" has to come last, so that each reference is decoded once: "&amp;lt;" becomes "&lt;",
    // whereas decoding the ampersand first would go on to give "<".
    value.replace(QLatin1String("&quot;"), QLatin1String("\""));
    value.replace(QLatin1String("&#39;"), QLatin1String("'"));
    value.replace(QLatin1String("&lt;"), QLatin1String("<"));
    value.replace(QLatin1String("&gt;"), QLatin1String(">"));
    value.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return value;
}

// The allowed form of one tag, or nothing when the tag is not allowed.
QString allowedTag(const QString &tag)
{
    // Takes only tags without attributes, so "<p class=x>" fails here and, not being an anchor,
    // ends up as text.
    static const QRegularExpression simple(
        QStringLiteral("^<\\s*(/?)\\s*(br|p|b|i|em|strong|a)\\s*(/?)\\s*>$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression anchor(
        QStringLiteral("^<\\s*a\\s+([^<>]*)>$"), QRegularExpression::CaseInsensitiveOption);
    // The value may be in double quotes, single quotes or bare. Start or white space must come
    // before "href", so "data-href" doesn't count.
    static const QRegularExpression href(
        QStringLiteral("(?:^|\\s)href\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+))"),
        QRegularExpression::CaseInsensitiveOption);

    if (const auto match = simple.match(tag); match.hasMatch()) {
        const QString name = match.captured(2).toLower();
        const bool closing = !match.captured(1).isEmpty();
        // An opening "a" without a target is refused; "</a>" passes.
        if (name == QLatin1String("a") && !closing)
            return {};
        if (name == QLatin1String("br"))
            return QStringLiteral("<br>");
        // The tag is written anew from its lower-cased name, so "<STRONG >" comes out as
        // "<strong>".
        return closing ? QStringLiteral("</%1>").arg(name) : QStringLiteral("<%1>").arg(name);
    }
    const auto match = anchor.match(tag);
    if (!match.hasMatch())
        return {};
    const auto link = href.match(match.captured(1));
    if (!link.hasMatch())
        return {};
    // A group that took no part in the match is null; that tells which of the three forms was
    // used.
    const QString value = decodedAttribute(
        !link.captured(1).isNull() ? link.captured(1)
                                   : (!link.captured(2).isNull() ? link.captured(2) : link.captured(3)));
    QString kind;
    const QString name = ZVArtistHtml::linkName(value, &kind);
    if (!name.isEmpty())
        return QStringLiteral("<a href=\"%1\">").arg(ZVArtistHtml::storeLink(kind, name).toHtmlEscaped());
    // Strict parsing rejects a malformed address instead of mending it. A relative address has no
    // scheme and is refused too. Of an accepted anchor only the target survives; its other
    // attributes are dropped.
    const QUrl url(value.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        return QStringLiteral("<a href=\"%1\">")
            .arg(QString::fromUtf8(url.toEncoded()).toHtmlEscaped());
    return {};
}

} // namespace

namespace ZVArtistHtml {

QString sanitizedBio(const QString &bio)
{
    QString out;
    qsizetype i = 0;
    while (i < bio.size()) {
        const qsizetype open = bio.indexOf(QLatin1Char('<'), i);
        if (open < 0) {
            out += escapedText(bio.mid(i));
            break;
        }
        out += escapedText(bio.mid(i, open - i));
        const qsizetype close = bio.indexOf(QLatin1Char('>'), open);
        const qsizetype nextOpen = bio.indexOf(QLatin1Char('<'), open + 1);
        // A "<" with no ">" before the next "<" is not a tag. In "a < b <i>c</i>" the first is
        // written as "&lt;" and the scan resumes just after it, finding "<i>" next. Each round
        // moves past the "<" it found, so the loop ends.
        if (close < 0 || (nextOpen >= 0 && nextOpen < close)) {
            out += QLatin1String("&lt;");
            i = open + 1;
            continue;
        }
        const QString tag = bio.mid(open, close - open + 1);
        const QString allowed = allowedTag(tag);
        // A refused tag is not lost but shown: "<script>" appears on the page as those very
        // characters.
        out += allowed.isEmpty() ? escapedText(tag) : allowed;
        i = close + 1;
    }
    return out;
}

QString linkName(const QString &href, QString *kind)
{
    const QString text = href.trimmed();
    QString found;
    qsizetype start = -1;
    for (const char *prefix : {"artist://", "label://"}) {
        if (text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive)) {
            // Dropping the three characters "://" from the prefix leaves the kind, "artist" or
            // "label".
            found = QString::fromLatin1(prefix).chopped(3);
            start = qsizetype(qstrlen(prefix));
            break;
        }
    }
    if (start < 0)
        return {};
    // The name ends at the earliest of the three stops, or at the end of the text if there is
    // none.
    qsizetype end = text.size();
    for (QChar stop : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = text.indexOf(stop, start);
        if (at >= 0 && at < end)
            end = at;
    }
    QString raw = text.mid(start, end - start);
    // Cutting and the change of "+" come before decoding, so escaped characters count as part of
    // the name: "AC%2FDC" becomes "AC/DC" and "%2B" stays a plus sign.
    raw.replace(QLatin1Char('+'), QLatin1Char(' '));
    const QString name = QUrl::fromPercentEncoding(raw.toUtf8());
    if (kind)
        *kind = found;
    return name;
}

QString storeLink(const QString &kind, const QString &name)
{
    // The escaping covers "/" as well, so "AC/DC" is written "AC%2FDC" and stays one part of the
    // path.
    return QStringLiteral("https://") + kStoreLinkHost + QLatin1Char('/') + kind + QLatin1Char('/')
           + QString::fromLatin1(QUrl::toPercentEncoding(name));
}

QString storeLinkName(const QUrl &url, QString *kind)
{
    if (url.scheme() != QLatin1String("https") || url.host() != kStoreLinkHost)
        return {};
    // The path is taken still encoded and decoded once below; a decoded path would turn a name's
    // own "%25" into something to decode again.
    const QString path = url.path(QUrl::FullyEncoded);
    for (const char *prefix : {"/artist/", "/label/"}) {
        if (path.startsWith(QLatin1String(prefix))) {
            // The kind is the prefix without its slashes: "/artist/" gives "artist". For other
            // URLs it is left untouched.
            if (kind)
                *kind = QString::fromLatin1(prefix).mid(1).chopped(1);
            return QUrl::fromPercentEncoding(path.mid(qstrlen(prefix)).toUtf8());
        }
    }
    return {};
}

QString infoPage(const LFMArtistPtr &artist, const LFMEventList &events,
                 const LFMArtistList &similarArtists)
{
    Data data;
    data.set("artist", artistData(artist));
    Data eventList{Data::type::list};
    for (const LFMEventPtr &event : events) {
        if (!event)
            continue;
        Data entry;
        entry.set("title", utf8(event->title()));
        entry.set("url", utf8(event->url()));
        // The day alone, in the default locale's long form; an event without a valid date gets
        // empty text.
        entry.set("date", utf8(event->date().isValid()
                                   ? QLocale().toString(event->date().date(), QLocale::LongFormat)
                                   : QString()));
        entry.set("venue", utf8(event->venue()));
        entry.set("country", utf8(event->country()));
        entry.set("location", utf8(event->location()));
        eventList.push_back(entry);
    }
    data.set("events", eventList);
    // A mustache section over the list repeats for each entry; the flag lets the template write
    // something once, such as a heading.
    data.set("hasEvents", events.isEmpty() ? Data(false) : Data(true));
    Data similarList{Data::type::list};
    for (const LFMArtistPtr &similar : similarArtists) {
        if (similar)
            similarList.push_back(artistData(similar));
    }
    data.set("similarArtists", similarList);
    data.set("hasSimilarArtists", similarArtists.isEmpty() ? Data(false) : Data(true));
    return render(QStringLiteral("info.html"), data);
}

QString bioPage(const LFMArtistPtr &artist)
{
    // Without an artist the page is still rendered, just with no values in it.
    Data data;
    data.set("artist", artistData(artist));
    return render(QStringLiteral("bio.html"), data);
}

} // namespace ZVArtistHtml
