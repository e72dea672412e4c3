#pragma once

#include "ZVModelTypes.h"

#include <QString>
#include <QUrl>

// What a URL of the application's own scheme or a store web link names.
//
// Under the scheme "x-com-quillfen-zarvel" the host is the kind ("release", "chart",
// "artist", "label"), "crate" or "search", and the path after it holds the identifier:
// x-com-quillfen-zarvel://release/123, ...://crate/<share identifier>, ...://search?q=..&type=..
// A web link (http or https) counts when its host is the store web site's (in any case,
// with or without "www.") and its path begins "/en-US/html/content/<kind>/detail/<digits>".
// URLs are parsed, never searched: "search?q=release/5" is a search.

inline constexpr QLatin1StringView kZVZarvelURLScheme{"x-com-quillfen-zarvel"};

// The host: "crate", "search", a kind word or a web host (lower case).
QString representedComponent(const QUrl &url);
// Everything in the path after the host and its slash, percent-decoded ("abc/def" of
// ...://crate/abc/def; the query and the fragment are not part of it), or a null string when
// the path is empty. A store object's identifier is the first segment of it.
QString representedCompontentIdentifier(const QUrl &url);
// The store object the URL names: the cached one of that class and identifier, else an
// empty placeholder named "..." that is cached from now on. Null for anything else.
ZVObjectPtr representedItem(const QUrl &url);

// The search kind of a "type" word: release 1, track 2, chart 3, artist 4, label 5, else 0.
int searchTypeForKindWord(const QString &word);
// Whether a URL may be handed to the desktop's opener: http and https only.
bool isOpenableWebURL(const QUrl &url);
