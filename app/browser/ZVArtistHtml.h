#pragma once

#include "LFMArtist.h"
#include "LFMEvent.h"

#include <QString>
#include <QUrl>

// The artist pages' HTML: the templates "html/artist/info.html" and "bio.html" of the
// resources filled by the mustache engine (values HTML-escaped), and the biography, which
// enters the page through an allow-list: "a" links to artists, labels, http and https,
// "br", "p", "b", "i", "em" and "strong"; everything else shows as text.
//
// Artist and label links are written as "https://store-link.invalid/artist/NAME" (and
// ".../label/NAME", the name percent-escaped): a clicked link comes back as a URL with its
// path unchanged, where "artist://Name" would make the name a host, lower-cased and without
// its spaces. The host is a reserved name no server answers for.
namespace ZVArtistHtml {

inline constexpr QLatin1StringView kStoreLinkHost{"store-link.invalid"};
// Where the templates' style sheets and images resolve.
inline const QUrl kBaseUrl = QUrl(QStringLiteral("qrc:/html/artist/"));

QString infoPage(const LFMArtistPtr &artist, const LFMEventList &events,
                 const LFMArtistList &similarArtists);
QString bioPage(const LFMArtistPtr &artist);

// The biography made safe for the page.
QString sanitizedBio(const QString &bio);

// The name a store link of a biography names: the text after "artist://" or "label://" up
// to "/", "?" or "#", "+" as a space, percent-decoded. Empty for other links.
QString linkName(const QString &href, QString *kind = nullptr);
// The page's form of a store link, and back: the kind ("artist", "label") and the name of
// such a URL as a clicked link hands it back; empty for any other URL.
QString storeLink(const QString &kind, const QString &name);
QString storeLinkName(const QUrl &url, QString *kind);

} // namespace ZVArtistHtml
