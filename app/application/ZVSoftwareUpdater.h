#pragma once

#include <QUrl>

// The software-update check. It only ever reads the feed and tells the user, with a link to
// the download page; it never downloads or runs anything.
class ZVSoftwareUpdater
{
public:
    QUrl feedURL() const { return _feedURL; }
    // Only http and https feeds are kept; anything else leaves no feed.
    void setFeedURL(const QUrl &url);

private:
    QUrl _feedURL;
};
