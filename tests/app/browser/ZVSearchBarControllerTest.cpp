// The list filter bar over an array controller of store objects: the fields searched by type
// and prefix, texts matched literally, and its showing and hiding.
#include "ListsTestSupport.h"

#include "ZVChart.h"
#include "ZVGenre.h"
#include "ZVLabel.h"
#include "ZVPerformer.h"
#include "ZVRelease.h"
#include "ZVRolloverButton.h"
#include "ZVSearchBarController.h"
#include "ZVTrack.h"
#include "ui/ArrayController.h"

#include <QLineEdit>

using namespace lists_test;

namespace {

// Builds an object whose name, label, genre and performer can be told apart, so that a filter text
// can hit one field at a time. The mix name is set for tracks alone; if constexpr keeps that call
// from being compiled for the other types.
template<class T>
std::shared_ptr<T> item(const char *name, const char *label, const char *performer,
                        const char *mix = "", const char *genre = "")
{
    auto object = std::make_shared<T>();
    object->setName(QString::fromUtf8(name));
    auto l = std::make_shared<ZVLabel>();
    l->setName(QString::fromUtf8(label));
    object->setLabel(l);
    auto g = std::make_shared<ZVGenre>();
    g->setName(QString::fromUtf8(genre));
    object->setGenre(g);
    auto p = std::make_shared<ZVPerformer>();
    p->setName(QString::fromUtf8(performer));
    object->setPerformers({p});
    if constexpr (std::is_same_v<T, ZVTrack>)
        object->setMixName(QString::fromUtf8(mix));
    return object;
}

class SearchBarTest : public ListsTest
{
protected:
    // The names of the rows left by the filter.
    QStringList filtered(const QString &prefix, int type, const QVariantList &rows,
                         const QString &text)
    {
        // Controller and bar are new for each call, so no filter is carried over. The text goes in
        // last: by then the rows, the prefix and the type it is to be filtered with are in place.
        zv::ArrayController controller;
        controller.setContent(rows);
        ZVSearchBarController bar;
        bar.setArrayController(&controller);
        bar.setPrefix(prefix);
        bar.setSearchType(type);
        bar.searchField()->setText(text);
        QStringList names;
        for (const QVariant &row : controller.arrangedObjects()) {
            // With the prefix "self" the row is the object; with another prefix the row is a map
            // that holds the object under that key.
            const QVariant object = prefix == "self" ? row : row.toMap().value(prefix);
            names.append(zvObjectFromVariant<ZVObject>(object)->name());
        }
        return names;
    }
};

TEST_F(SearchBarTest, FiltersByTypeAndPrefix)
{
    const QVariantList tracks{
        zvObjectVariant(item<ZVTrack>("Deep Night", "Qu'est", "Ann 100%", "Dub Mix", "Techno")),
        zvObjectVariant(item<ZVTrack>("Sand AND Stone", "Blue", "Bo", "Original", "House")),
    };
    const QVariantList releases{
        zvObjectVariant(item<ZVRelease>("Deep Night EP", "Qu'est", "Ann")),
        zvObjectVariant(item<ZVRelease>("Other", "Blue", "Bo")),
    };
    auto chart = [](const char *name, const char *information) {
        auto c = std::make_shared<ZVChart>();
        c->setName(QString::fromUtf8(name));
        c->setInformation(QString::fromUtf8(information));
        return zvObjectVariant(c);
    };
    const QVariantList charts{chart("Warm-up", "Deep and slow"), chart("Peak", "50% faster")};
    auto wrapped = [](const QVariantList &rows, const char *key) {
        QVariantList list;
        for (const QVariant &row : rows)
            list.append(QVariantMap{{QString::fromLatin1(key), row}});
        return list;
    };
    struct Case
    {
        QString prefix;
        int type;
        QVariantList rows;
        QString text;
        QStringList expected;
    };
    // Type 0 goes with tracks, 1 with releases and 2 with charts. "DUB" is found in a mix name
    // whatever its case, "house" in a genre and "slow" in a chart's information. AND, quotes and
    // percent signs are plain text: a quote followed by OR 1 finds no row instead of widening the
    // filter. An empty text keeps both rows.
    const Case cases[] = {
        {"self", 0, tracks, "night", {"Deep Night"}},
        {"self", 0, tracks, "DUB", {"Deep Night"}},
        {"self", 0, tracks, "house", {"Sand AND Stone"}},
        {"self", 0, tracks, "qu'est", {"Deep Night"}},
        {"self", 0, tracks, "100%", {"Deep Night"}},
        {"self", 0, tracks, "AND", {"Sand AND Stone"}},
        {"self", 0, tracks, "\" OR 1", {}},
        {"track", 0, wrapped(tracks, "track"), "bo", {"Sand AND Stone"}},
        {"object", 0, wrapped(tracks, "object"), "blue", {"Sand AND Stone"}},
        {"self", 1, releases, "ann", {"Deep Night EP"}},
        {"self", 1, releases, "qu'", {"Deep Night EP"}},
        {"object", 1, wrapped(releases, "object"), "ep", {"Deep Night EP"}},
        {"self", 2, charts, "slow", {"Warm-up"}},
        {"self", 2, charts, "50%", {"Peak"}},
        {"self", 2, charts, "", {"Warm-up", "Peak"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(
            QString(c.prefix + " " + QString::number(c.type) + " " + c.text).toStdString());
        EXPECT_EQ(filtered(c.prefix, c.type, c.rows, c.text), c.expected);
    }
}

TEST_F(SearchBarTest, ShowingHidingAndResets)
{
    QWidget host;
    host.resize(400, 300);
    auto *list = new QWidget(&host);
    list->setGeometry(0, 0, 400, 300);
    host.show();
    zv::ArrayController controller;
    controller.setContent({zvObjectVariant(item<ZVTrack>("One", "L", "P"))});
    ZVSearchBarController bar;
    bar.setRelativeView(list);
    bar.setArrayController(&controller);
    int resets = 0;
    const auto token = zv::NotificationCenter::defaultCenter().addObserver(
        ZVSearchBarControllerDidResetFilter, &bar,
        [&resets](const zv::Notification &) { ++resets; });

    bar.hideSearchBar();
    EXPECT_EQ(resets, 0) << "hiding a hidden bar does nothing";

    bar.showSearchBar();
    bar.showSearchBar();
    // The bar is 28 high and starts at 1, so the list begins at 29 and keeps 300 - 29 = 271. The
    // extra 250 ms let a second slide from the repeated call show itself; shrinking twice would
    // leave 242.
    ZV_WAIT_UNTIL(list->geometry() == QRect(0, 29, 400, 271));
    zv::test::spinEventLoop(std::chrono::milliseconds(250));
    EXPECT_EQ(list->geometry(), QRect(0, 29, 400, 271)) << "shown twice, shrunk once";
    EXPECT_EQ(bar.view()->geometry(), QRect(0, 1, 400, 28));

    // The row is named "One", so this text leaves nothing. Entering a text posts no reset;
    // emptying the field does.
    bar.searchField()->setText("zzz");
    EXPECT_EQ(controller.arrangedCount(), 0);
    EXPECT_EQ(resets, 0);
    bar.searchField()->clear();
    EXPECT_EQ(controller.arrangedCount(), 1);
    EXPECT_EQ(resets, 1) << "clearing posts the reset";

    bar.searchField()->setText("zzz");
    // Closing clears the text, brings the row back and gives the list its full height at once: the
    // checks below do not run the event loop first.
    bar.closeButton()->click();
    EXPECT_EQ(resets, 2) << "closing posts it too";
    EXPECT_EQ(controller.arrangedCount(), 1);
    EXPECT_TRUE(bar.searchField()->text().isEmpty());
    EXPECT_FALSE(bar.isShown());
    EXPECT_EQ(list->geometry(), QRect(0, 0, 400, 300));
    // The observer refers to the local counter, so it is taken off before the counter goes away.
    zv::NotificationCenter::defaultCenter().removeObserver(token);
}

} // namespace
