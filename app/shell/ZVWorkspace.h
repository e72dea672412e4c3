#pragma once

#include <QUrl>

#include <functional>

// Hands URLs to the desktop's default opener (the user's web browser). Only http and https
// URLs go out; anything else is refused with a log line. Main thread only.
class ZVWorkspace
{
public:
    // False when the URL was refused or the desktop could not open it.
    static bool openURL(const QUrl &url);
    // A link a person clicked in a page: http, https and mailto URLs go out.
    static bool openLinkURL(const QUrl &url);

    // Tests put their own opener in place (nullptr restores the desktop's).
    using Opener = std::function<bool(const QUrl &)>;
    static void setOpener(Opener opener);
};
