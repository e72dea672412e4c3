#pragma once

#include "ZVAccessor.h"
#include "ZVModelTypes.h"

// Featured labels (one QVariantList of ZVLabel per page) and a label's details (each label
// separately; an answer without one fails with the request's code).
class ZVLabelAccessor : public ZVAccessor
{
public:
    ZVLabelAccessor(ZVAccessorDelegate *delegate = nullptr, bool async = true,
                    bool postOnMainThread = true);

    void featuredLabels();
    void featuredLabelsForGenre(const ZVGenrePtr &genre);
    void labelDetails(const ZVLabelPtr &label);

protected:
    std::shared_ptr<ZVAccessor> newInstance(ZVAccessorDelegate *delegate, bool async,
                                            bool postOnMainThread) const override;

private:
    void request(const QString &url, const QString &handler, const QString &operation,
                 int errorCode);
    void handleLabelsResponse();
    void handleLabelDetailsResponse();
};
