// The archived values a start reads from the user defaults: the first byte says which, the
// rest is the stored data. 0: the catalogue's genres ("genres"), 1: the browser's saved tabs
// ("saveBrowserSession"), 2: the source list's selection (an index path), 3: a colour
// ("ofInterestHighlightColour").
#include "FuzzSupport.h"

#include "SourceListModel.h"
#include "ZVBrowserController.h"
#include "ZVCatalogueSourceItem.h"
#include "ZVModel.h"
#include "ZVTheme.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zv::fuzz::setUpOnce();
    if (size == 0)
        return 0;
    const QByteArray stored = zv::fuzz::bytes(data + 1, size - 1);
    switch (data[0] % 4) {
    case 0:
        if (const auto genres = ZVCatalogueSourceItem::genresFromArchive(stored)) {
            for (const ZVGenrePtr &genre : *genres) {
                if (!genre)
                    abort();
                (void)genre->isHidden();
            }
        }
        break;
    case 1:
        for (const ZVObjectPtr &tab : ZVBrowserController::sessionObjects(stored)) {
            if (!tab)
                abort();
            (void)tab->identifier();
        }
        break;
    case 2:
        if (const auto path = SourceListModel::unarchivedIndexPath(stored)) {
            // What it reads is written back the same.
            if (SourceListModel::unarchivedIndexPath(SourceListModel::archivedIndexPath(*path))
                != path)
                abort();
        }
        break;
    case 3: {
        const QColor colour = ZVTheme::colourFromData(stored);
        if (colour.isValid() && ZVTheme::colourFromData(ZVTheme::dataForColour(colour)) != colour)
            abort();
        break;
    }
    }
    return 0;
}
