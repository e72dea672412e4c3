#pragma once

#include <QUrl>

// Hands URLs to the application's opener (the desktop's: the user's web browser). Only http
// and https URLs go out; anything else is refused with a log line. Main thread only.
class ZVWorkspace
{
public:
    // False when the URL was refused or it could not be opened.
    static bool openURL(const QUrl &url);
    // A link a person clicked in a page: http, https and mailto URLs go out.
    static bool openLinkURL(const QUrl &url);
};
