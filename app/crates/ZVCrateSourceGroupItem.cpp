/*
 * Turns the stored crates into rows of the source list and seeds an empty store with a first
 * crate. The constructor does the seeding; after that children() fetches the crates, matches them
 * with the rows it already has and replaces both caches with the result. The two lookups work on
 * these caches without touching the store: one searches the last reading, the other can also add a
 * row ahead of the next one. The caches are mutable because the const reading methods fill them.
 */
#include "ZVCrateSourceGroupItem.h"

#include "CratesLogging.h"
#include "ZVCrateController.h"
#include "AppControllerInterface.h"
#include "ZVCrateEntities.h"
#include "ZVCrateSourceItem.h"

#include "foundation/Logging.h"
#include "foundation/UserDefaults.h"
#include "objectstore/FetchRequest.h"
#include "objectstore/ManagedObjectContext.h"
#include "objectstore/PersistentStoreCoordinator.h"

#include <QCoreApplication>
#include <QDateTime>

namespace {

constexpr QLatin1StringView kCrateSourceGroupClassName{"ZVCrateSourceGroupItem"};
constexpr QLatin1StringView kCrateEntity{"VirtualCrate"};

} // namespace

ZVCrateSourceGroupItem::ZVCrateSourceGroupItem(ZVCrateController *controller)
    : _crateController(controller)
{
    setName(QStringLiteral("CRATES"));
    setIsGroupItem(true);
    setIsLeaf(false);
    setController(controller);
    createDefaultCrate();
}

ZVCrateSourceGroupItem::~ZVCrateSourceGroupItem() = default;

ZVController *ZVCrateSourceGroupItem::controller() const
{
    return _crateController;
}

void ZVCrateSourceGroupItem::createDefaultCrate()
{
    zv::ManagedObjectContext *context = ZVApplication::context();
    if (!context || !insertDefaultCrate(*context))
        return;
    // The outcome is not examined: a failed save keeps the crate for the next one.
    const zv::PersistentStoreCoordinatorPtr coordinator = context->persistentStoreCoordinator();
    // The coordinator stays locked for the whole save; a return added between lock and unlock
    // would leave it locked.
    coordinator->lock();
    context->save();
    coordinator->unlock();
}

bool ZVCrateSourceGroupItem::insertDefaultCrate(zv::ManagedObjectContext &context)
{
    zv::Error error;
    const QList<zv::ManagedObjectPtr> crates
        = context.executeFetchRequest(zv::FetchRequest::forEntity(kCrateEntity), &error);
    // The error is tested as well as the list, since an empty list after a failed fetch does not
    // prove that the store is empty; a second default crate could otherwise join existing ones.
    if (error || !crates.isEmpty())
        return false;
    zv::ManagedObjectPtr crate = context.insertNewObjectForEntity(kCrateEntity);
    ZVVirtualCrate::setName(*crate, QCoreApplication::translate("ZVCrates", "My Crate 1"));
    ZVVirtualCrate::setDefault(*crate, true);
    ZVVirtualCrate::setDateCreated(*crate, QDateTime::currentDateTimeUtc());
    return true;
}

// Asks the store and not the cached rows, so the number can differ from the last list until
// children() is read again.
int ZVCrateSourceGroupItem::countOfChildren() const
{
    zv::ManagedObjectContext *context = ZVApplication::context();
    if (!context)
        return 0;
    zv::Error error;
    const qint64 count
        = context->countForFetchRequest(zv::FetchRequest::forEntity(kCrateEntity), &error);
    return error.isNull() && count > 0 ? int(count) : 0;
}

QList<SourceItemPtr> ZVCrateSourceGroupItem::children() const
{
    zv::ManagedObjectContext *context = ZVApplication::context();
    QList<zv::ManagedObjectPtr> crates;
    if (context) {
        zv::FetchRequest request = zv::FetchRequest::forEntity(kCrateEntity);
        const int order
            = int(zv::UserDefaults::standard().integerForKey(QStringLiteral("crateSortOrder")));
        request.sortDescriptors
            = {{order == ZVCrateSourceItem::kSortByName ? QStringLiteral("name")
                                                        : QStringLiteral("dateCreated"),
                true}};
        zv::Error error;
        crates = context->executeFetchRequest(request, &error);
        if (!error.isNull()) {
            ZV_LOG_CLASS(lcCrates, kCrateSourceGroupClassName, QStringLiteral("children"),
                         error.localizedDescription());
            crates.clear();
        }
    }
    // Both caches are rebuilt from this reading. With rows cached for crates A and B and a fetch
    // that returns B and C, B keeps its row, C gets a new one and A's is dropped.
    QHash<const zv::ManagedObject *, std::shared_ptr<ZVCrateSourceItem>> kept;
    QList<SourceItemPtr> rows;
    rows.reserve(crates.size());
    for (const zv::ManagedObjectPtr &crate : std::as_const(crates)) {
        // The lookup goes by object address, so a row is reused only when the fetch hands back the
        // very same object.
        std::shared_ptr<ZVCrateSourceItem> row = _rowsByCrate.value(crate.get());
        if (!row)
            row = std::make_shared<ZVCrateSourceItem>(crate, _crateController);
        kept.insert(crate.get(), row);
        rows.append(row);
    }
    _rowsByCrate = kept;
    _rows = rows;
    return rows;
}

// Searches the rows of the last children() call; a row made since then by makeSourceItemForCrate()
// is not found yet.
std::shared_ptr<ZVCrateSourceItem>
ZVCrateSourceGroupItem::sourceItemForCrate(const zv::ManagedObjectPtr &crate) const
{
    if (!crate)
        return nullptr;
    for (const SourceItemPtr &row : std::as_const(_rows)) {
        // The static cast holds because children() puts nothing but crate rows into the list;
        // another row type there would break it.
        auto crateRow = std::static_pointer_cast<ZVCrateSourceItem>(row);
        if (crateRow->object() == crate)
            return crateRow;
    }
    return nullptr;
}

// The new row goes into the map but not into the ordered list. The next children() call places it
// if its crate is fetched and lets it go otherwise.
std::shared_ptr<ZVCrateSourceItem>
ZVCrateSourceGroupItem::makeSourceItemForCrate(const zv::ManagedObjectPtr &crate) const
{
    if (!crate)
        return nullptr;
    std::shared_ptr<ZVCrateSourceItem> row = _rowsByCrate.value(crate.get());
    if (!row) {
        row = std::make_shared<ZVCrateSourceItem>(crate, _crateController);
        _rowsByCrate.insert(crate.get(), row);
    }
    return row;
}
