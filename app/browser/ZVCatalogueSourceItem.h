#pragma once

#include "SourceItem.h"

#include "ZVModelTypes.h"
#include "foundation/UserDefaults.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class ZVCatalogueGenreSourceItem;

// A catalogue row of the store group ("Top Downloads", "Featured", ...): it makes its page
// the first time it is asked for its controller, and lists one ZVCatalogueGenreSourceItem
// per genre of the user default "genres" (a keyed archive of an array of ZVGenre), leaving
// out hidden genres unless "showHiddenGenres" is set. Genre rows are kept across re-reads
// while their genre stays listed, so each genre keeps its page.
//
// The item refreshes (the source list reads its children again) whenever either default
// changes. Items must be owned by a std::shared_ptr: the page refers back to its item.
// Main thread only.
class ZVCatalogueSourceItem : public SourceItem,
                              public std::enable_shared_from_this<ZVCatalogueSourceItem>
{
    Q_OBJECT

public:
    // Makes the page of an item: for a genre row with that genre, for a catalogue row with
    // a null genre. The item takes the page over.
    using PageFactory = std::function<ZVController *(const ZVGenrePtr &genre)>;

    static inline const QString kGenresKey = QStringLiteral("genres");
    static inline const QString kShowHiddenGenresKey = QStringLiteral("showHiddenGenres");

    ZVCatalogueSourceItem(const QString &name, PageFactory pageFactory);
    ~ZVCatalogueSourceItem() override;

    PageFactory pageFactory() const { return _pageFactory; }

    // The page, made on first use with this item as its source item.
    ZVController *controller() const override;
    // The genre rows as the stored genres say; the current rows when no list is stored.
    QList<SourceItemPtr> children() const override;
    // 0 without a stored list, else the number of genres listed.
    int countOfChildren() const override;
    // One entry whose data is this item, sent to the page: "Show Hidden Genres" or, while
    // hidden genres are shown, "Hide Hidden Genres".
    QMenu *contextMenu() override;

    // The genres stored under "genres"; none when nothing (or no array of genres) is stored.
    static std::optional<QList<ZVGenrePtr>> storedGenres();
    // Stores the genres under "genres" as a keyed archive; false (and the stored list kept)
    // when they cannot be archived.
    static bool storeGenres(const QList<ZVGenrePtr> &genres, zv::Error *error = nullptr);
    // The genres of a keyed archive as storeGenres writes it; none for an empty archive or one
    // that holds no array.
    static std::optional<QList<ZVGenrePtr>> genresFromArchive(const QByteArray &data);
    static bool showsHiddenGenres();

protected:
    // The genre the page is made for: none for a catalogue row.
    virtual ZVGenrePtr pageGenre() const;
    // The item's menu with one entry sending the action to the page (when there is one).
    QMenu *menuWithAction(const QString &title, const QString &action, ZVController *target);

private:
    // The stored genres, decoded again only when the stored archive has changed since the last
    // reading. Nothing changes the genres handed out in place: a change is stored anew.
    const std::optional<QList<ZVGenrePtr>> &currentGenres() const;

    PageFactory _pageFactory;
    // Made on demand by the const readers.
    mutable std::unique_ptr<ZVController> _page;
    mutable QList<std::shared_ptr<ZVCatalogueGenreSourceItem>> _genreItems;
    // The genres last decoded and the stored archive they came from: the list's model reads
    // the count and the rows several times for each change of the list.
    mutable QByteArray _decodedArchive;
    mutable std::optional<QList<ZVGenrePtr>> _decodedGenres;
    mutable bool _hasDecoded = false;
    std::vector<zv::UserDefaults::ObserverToken> _observerTokens;
};
