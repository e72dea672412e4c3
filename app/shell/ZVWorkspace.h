#pragma once

#include <QString>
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

    // The desktop's opener for the URL, without waiting for it; when nothing on this desktop
    // opens it (no browser, no mail program), the user is told, with the link to copy.
    static void launchURL(const QUrl &url);
    // Tells the user that nothing on this desktop did what was asked: the message, the
    // information, and the link or file path to copy in a field it can be selected from. The
    // alert comes once the caller's event has been handled.
    static void tellNotOpened(const QString &message, const QString &information,
                              const QString &copyable);
};
