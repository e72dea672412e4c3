#pragma once

#include "ZVAccessor.h"
#include "ZVModelTypes.h"

// A performer's details from the store's content service: each performer separately; an
// answer without one fails with the request's code.
class ZVArtistAccessor : public ZVAccessor
{
public:
    ZVArtistAccessor(ZVAccessorDelegate *delegate = nullptr, bool async = true,
                     bool postOnMainThread = true);

    void performerDetails(const ZVPerformerPtr &performer);

protected:
    std::shared_ptr<ZVAccessor> newInstance(ZVAccessorDelegate *delegate, bool async,
                                            bool postOnMainThread) const override;

private:
    void handlePerformerDetailsResponse();
};
