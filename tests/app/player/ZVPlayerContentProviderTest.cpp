/*
 * Checks how a content provider picks what to play next from a list of rows. The rows pass through
 * its filter, its sort order and an optional prefix, and the lookups work on the arranged result,
 * not on the list as it was given. A table of cases asks for the content after a given item, where
 * null means the place to start from. A second test looks up the index of an identifier after
 * sorting. Rows are either plain items or stored entries that hold the item under a key.
 */
#include "ZVPlayerContentProvider.h"
#include "ZVKeyValue.h"
#include "ZVRelease.h"
#include "ZVTrack.h"

#include <gtest/gtest.h>

namespace {

ZVTrackPtr providerTrack(qint64 identifier)
{
    auto t = std::make_shared<ZVTrack>();
    t->setIdentifier(identifier);
    return t;
}

QVariantList rowsOf(const QList<ZVTrackPtr> &tracks)
{
    return zvObjectVariantList(tracks);
}

// A stored entry as a crate or of-interest list holds it: the store item under "object" and
// its identifier as the entry's own.
QVariant entry(const ZVTrackPtr &item)
{
    return QVariantMap{{QStringLiteral("object"), zvObjectVariant(item)},
                       {QStringLiteral("identifier"), item->identifier()}};
}

TEST(PlayerContentProviderTest, NextContentFollowsTheArrangedRows)
{
    zvInstallKeyPathAccessor();
    // The twin is a separate object with b's identifier, which tells a match by identifier from
    // one by pointer.
    const ZVTrackPtr a = providerTrack(1), b = providerTrack(2), c = providerTrack(3),
                     twin = providerTrack(2);
    const ZVTrackPtr gone = providerTrack(9);

    const struct
    {
        const char *name;
        // A function, not a finished provider, so each case builds its own and no filter, prefix
        // or selection carries over to the next.
        std::function<std::shared_ptr<ZVPlayerContentProvider>()> make;
        ZVTrackPtr after;
        ZVTrackPtr expected;
    } cases[] = {
        {"nil: the first selected",
         [&] {
             return ZVPlayerContentProvider::withContent(rowsOf({a, b, c}), zvObjectVariant(b));
         },
         nullptr, b},
        {"nil: the first row by default",
         [&] {
             return ZVPlayerContentProvider::withContent(rowsOf({a, b}));
         },
         nullptr, a},
        {"nil without a selection",
         [&] {
             auto p = ZVPlayerContentProvider::withContent(rowsOf({a, b}));
             // A provider starts out with its first row selected, as the case above shows. Once
             // that is cleared, null has no starting point and gives null.
             p->clearSelection();
             return p;
         },
         nullptr, nullptr},
        {"a middle row",
         [&] {
             return ZVPlayerContentProvider::withContent(rowsOf({a, b, c}));
         },
         b, c},
        {"the last row",
         [&] {
             return ZVPlayerContentProvider::withContent(rowsOf({a, b, c}));
         },
         c, nullptr},
        {"a row no longer there",
         [&] {
             return ZVPlayerContentProvider::withContent(rowsOf({a, b}));
         },
         gone, nullptr},
        {"a filtered row",
         [&] {
             auto p = ZVPlayerContentProvider::withContent(rowsOf({a, b, c}));
             // Hides b, so the arranged rows are a and c. Asked for what follows b, the provider
             // finds no such row and gives null instead of going on with c.
             p->setFilterPredicate(
                 [&](const QVariant &row) { return zvObjectFromVariant<ZVTrack>(row) != b; });
             return p;
         },
         b, nullptr},
        {"filtered rows are skipped",
         [&] {
             auto p = ZVPlayerContentProvider::withContent(rowsOf({a, b, c}));
             // The same arrangement seen from a: the next row is c, as b no longer counts.
             p->setFilterPredicate(
                 [&](const QVariant &row) { return zvObjectFromVariant<ZVTrack>(row) != b; });
             return p;
         },
         a, c},
        {"a duplicate identifier: the first occurrence",
         [&] {
             // The identifiers are 1, 2, 3, 2, 1. The twin's 2 is first found at index 1, so the
             // answer is index 2, c. A match on the later 2 at index 3 would give a.
             return ZVPlayerContentProvider::withContent(rowsOf({a, b, c, twin, a}));
         },
         twin, c},
        {"prefix object over stored entries",
         [&] {
             auto p = ZVPlayerContentProvider::withContent({entry(a), entry(b), entry(c)});
             // The prefix names the key under which each row holds its item. Both the search for a
             // and the answer go through it, so the result is the item b, not the entry around it.
             p->setPrefix(QStringLiteral("object"));
             return p;
         },
         a, b},
        {"prefix object, nil",
         [&] {
             // The selection is given as a whole row, here the entry, while the answer is still
             // the item inside it.
             auto p = ZVPlayerContentProvider::withContent({entry(a), entry(b)}, entry(b));
             p->setPrefix(QStringLiteral("object"));
             return p;
         },
         nullptr, b},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto provider = c.make();
        const ZVItemPtr next = provider->nextContentAfter(c.after);
        EXPECT_EQ(next, c.expected);
    }
}

TEST(PlayerContentProviderTest, IdentifiersAreLookedUpInArrangedOrder)
{
    zvInstallKeyPathAccessor();
    auto provider = ZVPlayerContentProvider::withContent(
        rowsOf({providerTrack(5), providerTrack(3), providerTrack(4)}));
    // Ascending order turns 5, 3, 4 into 3, 4, 5. So 3 is at index 0 and 5 at index 2, although 5
    // came first in the content; an identifier that is not there gives -1.
    provider->setSortDescriptors({{QStringLiteral("identifier"), true}});
    EXPECT_EQ(provider->indexOfItemForIdentifier(3), 0);
    EXPECT_EQ(provider->indexOfItemForIdentifier(5), 2);
    EXPECT_EQ(provider->indexOfItemForIdentifier(7), -1);
}

} // namespace
