#pragma once

#include "SourceItem.h"

// The "Artwork Tagging" row of the utilities group; its controller is the artwork tagger
// (made on first request). The tagger makes the one row: take it from
// ZVArtworkTaggerController::sharedInstance().sourceItem().
class ZVArtworkTaggerSourceItem : public SourceItem
{
    Q_OBJECT

public:
    ZVArtworkTaggerSourceItem();

    ZVController *controller() const override;
};
