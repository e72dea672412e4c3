#pragma once

#include "ZVAccessor.h"
#include "ZVModelTypes.h"

// The store's home page and its feature groups, from the content service: each object
// separately (a ZVContainer per home, a ZVFeature per feature); an answer without one fails
// with the request's code.
class ZVTrackmoorAccessor : public ZVAccessor
{
public:
    ZVTrackmoorAccessor(ZVAccessorDelegate *delegate = nullptr, bool async = true,
                        bool postOnMainThread = true);

    void homeDetails();
    void featureDetails(const ZVFeaturePtr &feature);

protected:
    std::shared_ptr<ZVAccessor> newInstance(ZVAccessorDelegate *delegate, bool async,
                                            bool postOnMainThread) const override;

private:
    void handleHomeDetailsResponse();
    void handleFeatureDetailsResponse();
    void failWithoutResult();
};
