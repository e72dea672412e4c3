#pragma once

#include "ZVController.h"

#include "LFMArtist.h"

// The artist page's "Info" section as the page sees it: the Last.fm artist it shows.
class ZVArtistInfoSection : public ZVController
{
    Q_OBJECT

public:
    using ZVController::ZVController;
    ~ZVArtistInfoSection() override;

    // The section for an artist page: it holds the artist, and the information component
    // (ZVArtistInfoController) is made inside it when it first comes on screen, so that a page
    // whose section is never looked at asks Last.fm nothing for it.
    static ZVArtistInfoSection *create(QObject *parent);

    virtual LFMArtistPtr artist() const = 0;
    virtual void setArtist(const LFMArtistPtr &artist) = 0;
};
