#pragma once

#include "ZVAccessor.h"
#include "ZVModelTypes.h"

// Fetches one genre's page of the store's content service.
class ZVGenreAccessor : public ZVAccessor
{
public:
    ZVGenreAccessor(ZVAccessorDelegate *delegate = nullptr, bool async = true,
                    bool postOnMainThread = true);

    // One ZVGenre per matching element; an answer without one fails with the request's code.
    void genreDetails(const ZVGenrePtr &genre);

protected:
    std::shared_ptr<ZVAccessor> newInstance(ZVAccessorDelegate *delegate, bool async,
                                            bool postOnMainThread) const override;

private:
    void handleGenreDetailsResponse();
};
