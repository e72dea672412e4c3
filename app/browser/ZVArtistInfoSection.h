#pragma once

#include "ZVController.h"

#include "LFMArtist.h"

// The artist page's "Info" section as the page sees it (made by ZVWebViews): the Last.fm
// artist it shows.
class ZVArtistInfoSection : public ZVController
{
    Q_OBJECT

public:
    using ZVController::ZVController;
    ~ZVArtistInfoSection() override;

    // The section for an artist page: it holds the artist, and the web module's information
    // component is made inside it when it first comes on screen (a page whose section is never
    // looked at loads no web engine). None when the web views are known to be unavailable.
    static ZVArtistInfoSection *create(QObject *parent);

    virtual LFMArtistPtr artist() const = 0;
    virtual void setArtist(const LFMArtistPtr &artist) = 0;
};
