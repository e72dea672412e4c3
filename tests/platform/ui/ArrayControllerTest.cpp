#include "ui/ArrayController.h"

#include <QObject>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace zv;

namespace {

QVariant record(const QString &name, const QVariant &rank = {})
{
    QVariantMap row{{"name", name}};
    if (rank.isValid())
        row.insert("rank", rank);
    return row;
}

QStringList names(const ArrayController &controller)
{
    QStringList list;
    for (const QVariant &row : controller.arrangedObjects())
        list.append(row.toMap().value("name").toString());
    return list;
}

} // namespace

TEST(ArrayController, SortsByKeyPathWithEachComparison)
{
    struct Case
    {
        const char *label;
        QList<SortDescriptor> descriptors;
        QStringList expected;
    };
    const QVariantList rows{record("beta", 2), record("Alpha", 1), record("alpha", 3),
                            record("Gamma"), record("b", 2.5)};
    const std::vector<Case> cases{
        {"code points", {{"name", true, SortComparison::Compare}},
         {"Alpha", "Gamma", "alpha", "b", "beta"}},
        {"case folded, stable for equals", {{"name", true, SortComparison::CaseInsensitiveCompare}},
         {"Alpha", "alpha", "b", "beta", "Gamma"}},
        {"descending", {{"name", false, SortComparison::CaseInsensitiveCompare}},
         {"Gamma", "beta", "b", "Alpha", "alpha"}},
        {"locale", {{"name", true, SortComparison::LocalizedCaseInsensitiveCompare}},
         {"Alpha", "alpha", "b", "beta", "Gamma"}},
        // Integers and reals compare by value; the row without a rank comes first.
        {"numbers, null first", {{"rank", true}}, {"Gamma", "Alpha", "beta", "b", "alpha"}},
        {"second level breaks ties",
         {{"name", true, SortComparison::CaseInsensitiveCompare}, {"rank", false}},
         {"alpha", "Alpha", "b", "beta", "Gamma"}},
        {"no descriptors keeps the content order", {}, {"beta", "Alpha", "alpha", "Gamma", "b"}},
    };
    for (const Case &c : cases) {
        ArrayController controller;
        controller.setContent(rows);
        controller.setSortDescriptors(c.descriptors);
        EXPECT_EQ(names(controller), c.expected) << c.label;
    }
}

// The case-folded order is that of QString::toCaseFolded(), for plain ASCII names as for the
// rest: the letters next to A-Z, digits, accents, a title-case digraph, the Kelvin sign.
TEST(ArrayController, CaseFoldedSortFollowsUnicodeCaseFolding)
{
    const QStringList texts{"Zebra", "zebra", "@home", "[bracket]", "`tick", "{brace}", "Abc",
                            "abc", "ABD", "9 lives", "Émile", "émile", "Eve", "\u01C5ungla",
                            "\u01C6ungla", "\u212Aelvin", "kelvin", "ΣΑΣ", "σας", "", "a\u0301",
                            "MIXED case", "mixed CASE"};
    QVariantList rows;
    for (const QString &text : texts)
        rows.append(record(text));
    QStringList expected = texts;
    std::stable_sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) {
        return QString::compare(a.toCaseFolded(), b.toCaseFolded(), Qt::CaseSensitive) < 0;
    });
    ArrayController controller;
    controller.setContent(rows);
    controller.setSortDescriptors({{"name", true, SortComparison::CaseInsensitiveCompare}});
    EXPECT_EQ(names(controller), expected);
}

TEST(ArrayController, SortReadsEachRowsKeyOnce)
{
    int reads = 0;
    ArrayController controller;
    controller.setKeyPathAccessor([&](const QVariant &row, const QString &keyPath) {
        ++reads;
        return ArrayController::builtInValueForKeyPath(row, keyPath);
    });
    QVariantList rows;
    for (int i = 0; i < 1000; ++i)
        rows.append(record(QString::number((i * 7919) % 1000), i));
    controller.setContent(rows);
    EXPECT_EQ(reads, 0);
    controller.setSortDescriptors({{"name"}, {"rank"}});
    EXPECT_EQ(reads, 2000);
    EXPECT_EQ(names(controller).first(), "0");
}

TEST(ArrayController, FilterHookAndPositions)
{
    ArrayController controller;
    controller.setContent({record("a"), record("bb"), record("c"), record("dd")});
    controller.setFilterPredicate(
        [](const QVariant &row) { return row.toMap().value("name").toString().size() == 2; });
    EXPECT_EQ(names(controller), QStringList({"bb", "dd"}));
    EXPECT_EQ(controller.contentIndexOfArrangedObject(1), 3);
    controller.removeObjectsAtArrangedObjectIndexes({0});
    EXPECT_EQ(controller.content().size(), 3);
    EXPECT_EQ(names(controller), QStringList({"dd"}));
    controller.setFilterPredicate(nullptr);
    EXPECT_EQ(names(controller), QStringList({"a", "c", "dd"}));
}

// Filtered and sorted: only the kept rows' keys are read, equal keys keep content order, and
// each arranged row still knows its place in the content.
TEST(ArrayController, FilteredSortReadsKeptRowsOnlyAndStaysStable)
{
    int reads = 0;
    ArrayController controller;
    controller.setKeyPathAccessor([&](const QVariant &row, const QString &keyPath) {
        ++reads;
        return ArrayController::builtInValueForKeyPath(row, keyPath);
    });
    controller.setContent({record("b1", 2), record("x", 1), record("a1", 1), record("b2", 2),
                           record("y", 0), record("a2", 1)});
    controller.setFilterPredicate(
        [](const QVariant &row) { return row.toMap().value("name").toString().size() == 2; });
    reads = 0;
    controller.setSortDescriptors({{"rank", false}});
    EXPECT_EQ(reads, 4);
    EXPECT_EQ(names(controller), QStringList({"b1", "b2", "a1", "a2"}));
    const QList<qsizetype> places{0, 3, 2, 5};
    for (qsizetype i = 0; i < places.size(); ++i)
        EXPECT_EQ(controller.contentIndexOfArrangedObject(i), places[i]) << i;
}

TEST(ArrayController, SelectionComesInRowOrderAndFollowsTheRows)
{
    ArrayController controller;
    QVariantList rows;
    for (const char *name : {"e", "d", "c", "b", "a", "f"})
        rows.append(record(name));
    controller.setContent(rows);

    int changes = 0;
    QObject::connect(&controller, &ArrayController::selectionIndexesChanged, [&] { ++changes; });
    // Picked as 5, then 2 (and one out of range, one twice): kept as 2, 5.
    EXPECT_TRUE(controller.setSelectionIndexes({5, 2, 9, 5, -1}));
    EXPECT_EQ(controller.selectionIndexes(), QList<qsizetype>({2, 5}));
    EXPECT_EQ(controller.selectionIndex(), 2);
    EXPECT_FALSE(controller.setSelectionIndexes({2, 5}));
    EXPECT_EQ(changes, 1);

    // "c" and "f" stay selected where the sort moves them.
    controller.setSortDescriptors({{"name"}});
    EXPECT_EQ(controller.selectionIndexes(), QList<qsizetype>({2, 5}));
    controller.setSortDescriptors({{"name", false}});
    EXPECT_EQ(controller.selectionIndexes(), QList<qsizetype>({0, 3}));
    QStringList selected;
    for (const QVariant &row : controller.selectedObjects())
        selected.append(row.toMap().value("name").toString());
    EXPECT_EQ(selected, QStringList({"f", "c"}));

    controller.selectAll();
    EXPECT_EQ(controller.selectionIndexes().size(), 6);
    controller.setContent({record("x")});
    EXPECT_TRUE(controller.selectionIndexes().isEmpty());
}

TEST(ArrayController, RowsHeldByPointerAreFoundByIdentity)
{
    QObject first, second;
    first.setProperty("name", "same");
    second.setProperty("name", "same");
    ArrayController controller;
    controller.setContent({QVariant::fromValue(&first), QVariant::fromValue(&second)});
    EXPECT_EQ(controller.indexOfContentObject(QVariant::fromValue(&second)), 1);
    QObject stranger;
    EXPECT_EQ(controller.indexOfContentObject(QVariant::fromValue(&stranger)), -1);
    // A row held twice is found at its first position.
    controller.setContent({QVariant::fromValue(&first), QVariant::fromValue(&second),
                           QVariant::fromValue(&first)});
    EXPECT_EQ(controller.indexOfContentObject(QVariant::fromValue(&first)), 0);
    EXPECT_EQ(controller.valueForKeyPath(QVariant::fromValue(&first), "name").toString(), "same");

    // Records by value; a nested path goes through maps.
    controller.setContent({record("a"), QVariantMap{{"inner", QVariantMap{{"name", "deep"}}}}});
    EXPECT_EQ(controller.indexOfContentObject(record("a")), 0);
    EXPECT_EQ(controller.valueForKeyPath(controller.arrangedObjectAt(1), "inner.name"), "deep");
    EXPECT_FALSE(controller.valueForKeyPath(controller.arrangedObjectAt(1), "inner.none").isValid());
}
