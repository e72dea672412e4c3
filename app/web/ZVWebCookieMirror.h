#pragma once

class QWebEngineProfile;

// The web views' cookies are the system's shared cookie store: every cookie a web view's
// profile gains or drops is mirrored into zv::HttpCookieStore::sharedStore() (converted with
// cookies/NetworkCookies.h), so that a log-in on a store web page gives the store client its
// session. Main thread only.
namespace ZVWebCookieMirror {

// Mirrors the profile's cookie store from now on (once per profile; the profile must live
// as long as the process or the mirror goes with it).
void install(QWebEngineProfile *profile);

// The profile every hosted web page uses, mirrored.
QWebEngineProfile *sharedProfile();

} // namespace ZVWebCookieMirror
