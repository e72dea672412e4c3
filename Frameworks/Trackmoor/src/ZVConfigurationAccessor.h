#pragma once

#include "ZVAccessor.h"

// Fetches the store's configuration (the secure and data roots of the web site, the store's
// currency and territory, written into the user defaults) and its list of genres.
class ZVConfigurationAccessor : public ZVAccessor
{
public:
    ZVConfigurationAccessor(ZVAccessorDelegate *delegate = nullptr, bool async = true,
                            bool postOnMainThread = true);

    // Delivers true when the document held all four settings and they were stored, false
    // otherwise (a normal result). A rejected document leaves the stored settings as they
    // were: they are written together only once the whole document has been read.
    void configuration();
    // One QVariantList of new ZVGenre objects per page (never through the cache).
    void genres();

protected:
    std::shared_ptr<ZVAccessor> newInstance(ZVAccessorDelegate *delegate, bool async,
                                            bool postOnMainThread) const override;

private:
    void handleConfigurationResponse();
    void handleGenresResponse();
};
