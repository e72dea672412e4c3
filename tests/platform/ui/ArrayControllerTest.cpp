/*
 * Checks that the controller keeps content, filter, sort and selection consistent with each other.
 * Rows go in as variants or as a list of shared objects, pass through the filter and the sort
 * descriptors, and come out as arranged rows that still map back to content positions. Counting
 * accessors measure how many keys a sort reads, which pins down the caching as well as the order.
 * Selection is given as arranged indexes but follows the rows when they move.
 */
#include "ui/ArrayController.h"

#include <QObject>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace zv;

namespace {

// Without a valid rank the map gets no "rank" entry at all, so reading that key path yields an
// invalid value rather than a zero.
QVariant record(const QString &name, const QVariant &rank = {})
{
    QVariantMap row{{"name", name}};
    if (rank.isValid())
        row.insert("rank", rank);
    return row;
}

// Reads the name straight from the map instead of through the controller's accessor, so calling
// this does not add to a test's count of key reads.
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
    // Equal keys keep content order in both directions: "Alpha" stands before "alpha" in the
    // descending case too, so descending is not the ascending list reversed. In the last-but-one
    // case the tie is broken by rank, highest first, which puts "alpha" (3) before "Alpha" (1).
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
        // A new controller for each case keeps an earlier arrangement from influencing the next.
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
    // Several texts fold to the same key: the Kelvin sign folds to "k", and both capital sigma and
    // final sigma fold to the ordinary small one. The punctuation shows the direction of folding:
    // "[" lies between "Z" and "a", so "[bracket]" must come before "Abc", which folds to lower
    // case.
    const QStringList texts{"Zebra", "zebra", "@home", "[bracket]", "`tick", "{brace}", "Abc",
                            "abc", "ABD", "9 lives", "Émile", "émile", "Eve", "\u01C5ungla",
                            "\u01C6ungla", "\u212Aelvin", "kelvin", "ΣΑΣ", "σας", "", "a\u0301",
                            "MIXED case", "mixed CASE"};
    QVariantList rows;
    for (const QString &text : texts)
        rows.append(record(text));
    QStringList expected = texts;
    // The sort has to be stable here as well, since pairs such as "Zebra" and "zebra" compare
    // equal and are expected in content order.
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
    // Counts each read, then hands over to the built-in lookup so that the sort sees the usual
    // values.
    controller.setKeyPathAccessor([&](const QVariant &row, const QString &keyPath) {
        ++reads;
        return ArrayController::builtInValueForKeyPath(row, keyPath);
    });
    QVariantList rows;
    // 7919 shares no factor with 1000, so the names are the numbers 0 to 999, each once, in
    // scrambled order.
    for (int i = 0; i < 1000; ++i)
        rows.append(record(QString::number((i * 7919) % 1000), i));
    controller.setContent(rows);
    // With no descriptors set, arranging the content needs no keys.
    EXPECT_EQ(reads, 0);
    controller.setSortDescriptors({{"name"}, {"rank"}});
    // 1000 rows times two descriptors. The second key is read for each row although the names are
    // unique and no tie ever needs it.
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
    // The second row shown is "dd", which is the fourth in the content.
    EXPECT_EQ(controller.contentIndexOfArrangedObject(1), 3);
    // Index 0 counts among the filtered rows, so this removes "bb" from the content and leaves
    // "a", which is hidden at content index 0.
    controller.removeObjectsAtArrangedObjectIndexes({0});
    EXPECT_EQ(controller.content().size(), 3);
    EXPECT_EQ(names(controller), QStringList({"dd"}));
    // A null predicate lifts the filter, and the hidden rows return in content order.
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
    // Restarts the count, so that reads made while setting content and filter stay out of the
    // figure for the sort.
    reads = 0;
    controller.setSortDescriptors({{"rank", false}});
    EXPECT_EQ(reads, 4);
    EXPECT_EQ(names(controller), QStringList({"b1", "b2", "a1", "a2"}));
    // Rank 2 is held by content rows 0 and 3, rank 1 by rows 2 and 5; each pair stays in that
    // order under the descending sort.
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
    // The indexes come back sorted, with the duplicate 5 dropped and both 9 and -1 ignored, as
    // there are six rows.
    EXPECT_EQ(controller.selectionIndexes(), QList<qsizetype>({2, 5}));
    EXPECT_EQ(controller.selectionIndex(), 2);
    // Setting the same selection again reports no change and emits no signal, which is why the
    // counter stays at 1.
    EXPECT_FALSE(controller.setSelectionIndexes({2, 5}));
    EXPECT_EQ(changes, 1);

    // "c" and "f" stay selected where the sort moves them.
    controller.setSortDescriptors({{"name"}});
    // The indexes look untouched only because "c" and "f" have the same places in ascending order
    // as in the content. The descending sort below is the one that moves them, to 3 and 0.
    EXPECT_EQ(controller.selectionIndexes(), QList<qsizetype>({2, 5}));
    controller.setSortDescriptors({{"name", false}});
    EXPECT_EQ(controller.selectionIndexes(), QList<qsizetype>({0, 3}));
    QStringList selected;
    for (const QVariant &row : controller.selectedObjects())
        selected.append(row.toMap().value("name").toString());
    EXPECT_EQ(selected, QStringList({"f", "c"}));

    controller.selectAll();
    EXPECT_EQ(controller.selectionIndexes().size(), 6);
    // The only new row matches none of the selected ones, so nothing carries over, even though
    // index 0 was selected and still exists.
    controller.setContent({record("x")});
    EXPECT_TRUE(controller.selectionIndexes().isEmpty());
}

TEST(ArrayController, RowsHeldByPointerAreFoundByIdentity)
{
    // Both objects have the same name, so a lookup that compared values would return 0 for the
    // second one. They are declared before the controller and so outlive the pointers it holds.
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
    // For a row held as a QObject pointer, the key path reads the object's property.
    EXPECT_EQ(controller.valueForKeyPath(QVariant::fromValue(&first), "name").toString(), "same");

    // Records by value; a nested path goes through maps.
    controller.setContent({record("a"), QVariantMap{{"inner", QVariantMap{{"name", "deep"}}}}});
    // The record passed in is a newly built map, so finding it shows that maps are matched by
    // their contents.
    EXPECT_EQ(controller.indexOfContentObject(record("a")), 0);
    EXPECT_EQ(controller.valueForKeyPath(controller.arrangedObjectAt(1), "inner.name"), "deep");
    EXPECT_FALSE(controller.valueForKeyPath(controller.arrangedObjectAt(1), "inner.none").isValid());
}

namespace {

// A store-like object for lists given as one list of pointers.
class Named : public Archivable
{
public:
    // The parameter hides the member of the same name: the initialiser moves the parameter into
    // the member.
    explicit Named(QString name)
        : name(std::move(name))
    {}
    QString archiveClassName() const override { return QStringLiteral("Named"); }
    // Writes nothing, since these tests keep the objects in memory and never archive them.
    void encodeWithCoder(KeyedArchiver &) const override {}
    QString name;
};

using NamedPtr = std::shared_ptr<Named>;

// Gives a null string when the row holds no Named, so a wrong row shows up as a failed comparison
// and not as a crash.
QString nameOf(const QVariant &row)
{
    const NamedPtr named = archivableCast<Named>(row);
    return named ? named->name : QString();
}

// Supplies "name" for Named rows and leaves every other key path to the built-in lookup.
QVariant nameOfRow(const QVariant &row, const QString &keyPath)
{
    if (keyPath == QLatin1String("name"))
        return nameOf(row);
    return ArrayController::builtInValueForKeyPath(row, keyPath);
}

} // namespace

// A list given as one list of objects answers as the same list given row by row: rows,
// identities (a null object is no row; an object held twice is found first where it
// first is), sorting, selection, and changes after it.
TEST(ArrayController, ContentGivenAsObjectsActsAsTheSameRows)
{
    QList<NamedPtr> objects;
    // 37 shares no factor with 200, so each number from 0 to 199 occurs once. Padding to three
    // digits makes text order match number order: "n037" sorts before "n100".
    for (int i = 0; i < 200; ++i)
        objects.append(std::make_shared<Named>(QStringLiteral("n%1").arg((i * 37) % 200, 3,
                                                                         10, QLatin1Char('0'))));
    QList<NamedPtr> given = objects;
    // The null is dropped and later rows close up, so objects.at(3) is still row 3. The count is
    // 200 objects plus the repeated one, 201, and the repeat lands at row 200.
    given.insert(3, nullptr);
    given.append(objects.at(150)); // held twice

    ArrayController controller;
    controller.setKeyPathAccessor(&nameOfRow);
    controller.setContentObjects(given);
    ASSERT_EQ(controller.arrangedCount(), 201);
    EXPECT_EQ(nameOf(controller.arrangedObjectAt(3)), objects.at(3)->name);
    // With 201 rows, 201 is the first index past the end; it gives an invalid variant, just as a
    // negative index does.
    EXPECT_FALSE(controller.arrangedObjectAt(201).isValid());
    EXPECT_FALSE(controller.arrangedObjectAt(-1).isValid());
    // Found near the top without an index, further down with it, first where held twice.
    for (int i : {0, 5, 63, 64, 150, 199})
        EXPECT_EQ(controller.indexOfContentObject(archivableVariant(objects.at(i))), i) << i;
    EXPECT_EQ(controller.indexOfContentObject(archivableVariant(std::make_shared<Named>("x"))),
              -1);

    // Only the first of object 150's two rows is selected here. The sort carries the selection
    // over by object, so both of them are selected afterwards.
    controller.setSelectionIndexes({10, 150});
    controller.setSortDescriptors({{"name", false}});
    QStringList selected;
    for (const QVariant &row : controller.selectedObjects())
        selected.append(nameOf(row));
    // objects 10 and 150, and 150's second row.
    EXPECT_EQ(selected.size(), 3);
    EXPECT_TRUE(selected.contains(objects.at(10)->name));
    EXPECT_EQ(selected.count(objects.at(150)->name), 2);
    EXPECT_EQ(nameOf(controller.arrangedObjects().first()), "n199");
    EXPECT_EQ(controller.arrangedObjects().size(), 201);

    // The whole content as a list, then changed like any other.
    controller.setSortDescriptors({});
    ASSERT_EQ(controller.content().size(), 201);
    EXPECT_EQ(nameOf(controller.content().at(200)), objects.at(150)->name);
    // With the sort removed, the new row goes at the end, after the 201 existing ones.
    controller.addObject(archivableVariant(std::make_shared<Named>("last")));
    EXPECT_EQ(nameOf(controller.arrangedObjectAt(201)), "last");
    // Takes out objects.at(0), so the second object moves up to row 0 and the count returns to
    // 201.
    controller.removeObjectsAtArrangedObjectIndexes({0});
    EXPECT_EQ(nameOf(controller.arrangedObjectAt(0)), objects.at(1)->name);
    EXPECT_EQ(controller.arrangedCount(), 201);

    // New content with fewer rows than the selection reached: the rows still there stay selected.
    controller.setSortDescriptors({{"name", true}});
    controller.selectAll();
    // Objects 1 and 2 were both selected before. Their names, "n037" and "n074", already stand in
    // ascending order, so they take rows 0 and 1.
    controller.setContentObjects(objects.mid(1, 2));
    EXPECT_EQ(controller.selectionIndexes(), QList<qsizetype>({0, 1}));
    controller.setContent({});
    EXPECT_TRUE(controller.selectionIndexes().isEmpty());
}

// A second sort by the same texts (the other direction) reads no key again; new content,
// rearrangeObjects() (the rows' values changed) and a filter that drops rows make it read.
TEST(ArrayController, ResortingTheOtherWayReusesTheTextsUntilTheRowsChange)
{
    int reads = 0;
    QVariantList rows;
    // 13 shares no factor with 100, so the names run from "r00" to "r99", each once, in scrambled
    // order.
    for (int i = 0; i < 100; ++i)
        rows.append(record(QStringLiteral("r%1").arg((i * 13) % 100, 2, 10, QLatin1Char('0'))));
    ArrayController controller;
    controller.setKeyPathAccessor([&](const QVariant &row, const QString &keyPath) {
        ++reads;
        return ArrayController::builtInValueForKeyPath(row, keyPath);
    });
    controller.setContent(rows);
    const SortDescriptor up{"name", true, SortComparison::CaseInsensitiveCompare};
    SortDescriptor down = up;
    down.ascending = false;

    // One change to the controller, with the number of key reads it may cause and the name
    // expected in the first row afterwards.
    struct Step
    {
        const char *label;
        std::function<void()> change;
        int reads;
        QString first;
    };
    // The steps share one controller and build on each other, so their order matters: "other way"
    // costs no reads only because "first sort" has just read the same texts.
    const std::vector<Step> steps{
        {"first sort", [&] { controller.setSortDescriptors({up}); }, 100, "r00"},
        {"other way", [&] { controller.setSortDescriptors({down}); }, 0, "r99"},
        {"back", [&] { controller.setSortDescriptors({up}); }, 0, "r00"},
        {"another comparison",
         [&] { controller.setSortDescriptors({{"name", false, SortComparison::Compare}}); }, 100,
         "r99"},
        {"new content",
         [&] {
             // The first arranged row is "r99" under the descending sort. Renamed to "a first" it
             // drops to the bottom, which leaves "r98" on top.
             rows[rows.indexOf(controller.arrangedObjectAt(0))] = record("a first");
             controller.setContent(rows);
         },
         100, "r98"},
        {"rearranged", [&] { controller.rearrangeObjects(); }, 100, "r98"},
        {"filter drops rows",
         [&] {
             // Dropping one of 100 rows has the remaining 99 read again and makes "r97" the first.
             controller.setFilterPredicate([](const QVariant &row) {
                 return row.toMap().value("name").toString() != "r98";
             });
         },
         99, "r97"},
    };
    for (const Step &step : steps) {
        // Reset before each step, so that the count covers that change alone.
        reads = 0;
        step.change();
        EXPECT_EQ(reads, step.reads) << step.label;
        EXPECT_EQ(names(controller).first(), step.first) << step.label;
    }
}
