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

    virtual LFMArtistPtr artist() const = 0;
    virtual void setArtist(const LFMArtistPtr &artist) = 0;
};
