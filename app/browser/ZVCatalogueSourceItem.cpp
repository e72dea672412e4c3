/*
 * Turns the genre list stored in the user defaults into rows, and makes the page of a row on
 * demand. A change of either default calls refresh(); countOfChildren() and children() then share
 * one decoded copy of the archive through currentGenres(). children() matches the stored genres
 * against the rows it already has, so their pages survive a re-read. storeGenres() writes the
 * archive that genresFromArchive() reads, so storing a changed list is what brings the rows up to
 * date.
 */
#include "ZVCatalogueSourceItem.h"

#include "ZVCatalogueGenreSourceItem.h"
#include "ZVController.h"
#include "ZVActions.h"

#include "ZVGenre.h"
#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include <algorithm>

ZVCatalogueSourceItem::ZVCatalogueSourceItem(const QString &name, PageFactory pageFactory)
    : _pageFactory(std::move(pageFactory))
{
    setName(name);
    setIsGroupItem(false);
    setIsLeaf(false);
    setIsExpandable(true);
    setShowsStatus(true);
    setIsEditable(false);

    // Genre rows run this constructor too, so they observe both defaults as well.
    zv::UserDefaults &defaults = zv::UserDefaults::standard();
    for (const QString &key : {kGenresKey, kShowHiddenGenresKey}) {
        _observerTokens.push_back(defaults.addObserver(
            key, [this](const QString &, const QVariant &) { refresh(); }, this));
    }
}

ZVCatalogueSourceItem::~ZVCatalogueSourceItem()
{
    // The callbacks capture this, so they must be unregistered before the item is gone.
    for (const zv::UserDefaults::ObserverToken token : _observerTokens)
        zv::UserDefaults::standard().removeObserver(token);
}

ZVController *ZVCatalogueSourceItem::controller() const
{
    // If the factory returns null, _page stays empty and the next call tries again. pageGenre() is
    // virtual and could not reach a genre row's override from the base constructor; here it can.
    if (!_page && _pageFactory) {
        _page.reset(_pageFactory(pageGenre()));
        if (_page) {
            // The page refers back to its row; the row is shared, so hand out the shared owner.
            auto self = std::const_pointer_cast<ZVCatalogueSourceItem>(weak_from_this().lock());
            // _page is already set at this point, so a call back into controller() returns this
            // page and does not make a second one.
            _page->setSourceItem(self);
        }
    }
    return _page.get();
}

QList<SourceItemPtr> ZVCatalogueSourceItem::children() const
{
    // A copy, so the loop keeps its list even if currentGenres() decodes a new archive meanwhile.
    const std::optional<QList<ZVGenrePtr>> genres = currentGenres();
    if (genres) {
        const bool showHidden = showsHiddenGenres();
        QList<std::shared_ptr<ZVCatalogueGenreSourceItem>> old = _genreItems;
        _genreItems.clear();
        // The genre rows are computed when read; they refer back to this (non-const) item.
        auto *self = const_cast<ZVCatalogueSourceItem *>(this);
        for (const ZVGenrePtr &genre : *genres) {
            if (genre->isHidden() && !showHidden)
                continue;
            std::shared_ptr<ZVCatalogueGenreSourceItem> child;
            // With rows A, B, C and a stored list C, A, D, the rows of C and A are reused in the
            // new order and D gets a fresh one. B's row stays behind in old and is let go on
            // return, and its page goes with it unless the row is held elsewhere.
            for (qsizetype i = 0; i < old.size(); ++i) {
                if (ZVObject::isEqual(old.at(i)->genre(), genre)) {
                    // Taken out, so a genre listed twice gets two rows.
                    child = old.takeAt(i);
                    break;
                }
            }
            if (child) {
                child->setGenre(genre);
            } else {
                child = std::make_shared<ZVCatalogueGenreSourceItem>(genre, _pageFactory);
                child->setCatalogueItem(self);
            }
            // Needed for reused rows too, as the genre may have been hidden or unhidden since the
            // last read.
            child->hide(genre->isHidden());
            _genreItems.append(child);
        }
    }
    return QList<SourceItemPtr>(_genreItems.cbegin(), _genreItems.cend());
}

int ZVCatalogueSourceItem::countOfChildren() const
{
    const std::optional<QList<ZVGenrePtr>> &genres = currentGenres();
    if (!genres)
        return 0;
    // Of 5 stored genres with 2 hidden, this gives 5 while hidden ones are shown and 3 otherwise,
    // in step with the filter in children().
    if (showsHiddenGenres())
        return int(genres->size());
    return int(std::count_if(genres->cbegin(), genres->cend(),
                             [](const ZVGenrePtr &genre) { return !genre->isHidden(); }));
}

const std::optional<QList<ZVGenrePtr>> &ZVCatalogueSourceItem::currentGenres() const
{
    const QByteArray archive = zv::UserDefaults::standard().dataForKey(kGenresKey);
    if (!_hasDecoded || archive != _decodedArchive) {
        _decodedGenres = genresFromArchive(archive);
        _decodedArchive = archive;
        _hasDecoded = true;
    }
    // The reference is to the cached member, so a later call may change what it refers to.
    return _decodedGenres;
}

QMenu *ZVCatalogueSourceItem::contextMenu()
{
    if (showsHiddenGenres()) {
        return menuWithAction(
            QCoreApplication::translate("ZVCatalogueSourceItem", "Hide Hidden Genres"),
            zv::actions::hideHiddenGenres, controller());
    }
    return menuWithAction(
        QCoreApplication::translate("ZVCatalogueSourceItem", "Show Hidden Genres"),
        zv::actions::showHiddenGenres, controller());
}

QMenu *ZVCatalogueSourceItem::menuWithAction(const QString &title, const QString &action,
                                             ZVController *target)
{
    QMenu *menu = newContextMenu();
    QAction *entry = menu->addAction(title);
    // The variant holds a SourceItem pointer, so a reader must ask for that type and not for the
    // subclass.
    entry->setData(QVariant::fromValue<SourceItem *>(this));
    entry->setObjectName(action);
    // The page may be deleted before the entry is chosen; the QPointer is then null and nothing is
    // sent. With the entry as context object, the connection ends when the entry does.
    QPointer<ZVController> page = target;
    connect(entry, &QAction::triggered, entry, [page, action, entry] {
        if (page)
            page->performAction(action, entry);
    });
    return menu;
}

ZVGenrePtr ZVCatalogueSourceItem::pageGenre() const
{
    return nullptr;
}

std::optional<QList<ZVGenrePtr>> ZVCatalogueSourceItem::storedGenres()
{
    return genresFromArchive(zv::UserDefaults::standard().dataForKey(kGenresKey));
}

std::optional<QList<ZVGenrePtr>> ZVCatalogueSourceItem::genresFromArchive(const QByteArray &data)
{
    if (data.isEmpty())
        return std::nullopt;
    const QVariant root = zv::KeyedUnarchiver::unarchiveObjectWithData(data);
    // An archived empty array passes this test and gives an empty list, which clears the rows;
    // nullopt leaves the rows as they are.
    if (root.metaType() != QMetaType::fromType<QVariantList>())
        return std::nullopt;
    QList<ZVGenrePtr> genres;
    for (const QVariant &entry : root.toList()) {
        // Entries that are not genres are skipped, so one odd entry does not lose the rest of the
        // list.
        if (ZVGenrePtr genre = zvObjectFromVariant<ZVGenre>(entry))
            genres.append(genre);
    }
    return genres;
}

bool ZVCatalogueSourceItem::storeGenres(const QList<ZVGenrePtr> &genres, zv::Error *error)
{
    const QByteArray archive = zv::KeyedArchiver::archivedDataWithRootObject(
        zvObjectVariantList(genres), zv::PropertyListFormat::Binary, error);
    // A list that cannot be written leaves the stored one as it is.
    if (archive.isEmpty())
        return false;
    zv::UserDefaults::standard().setObject(archive, kGenresKey);
    return true;
}

bool ZVCatalogueSourceItem::showsHiddenGenres()
{
    return zv::UserDefaults::standard().boolForKey(kShowHiddenGenresKey);
}
