// The scope bar over a list of the kit's item table, drawn by a real X server.
#include "ListsTestSupport.h"
#include "support/Screenshots.h"

#include "ZVScopeBarController.h"
#include "ZVTableView.h"

#include "ZVGenre.h"
#include "ZVLabel.h"
#include "ZVPerformer.h"
#include "ZVTrack.h"
#include "ui/ArrayController.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

ZVTrackPtr track(qint64 id, const char *name, const char *mix, const char *label,
                 const char *genre, const char *performer)
{
    auto t = std::make_shared<ZVTrack>();
    t->setIdentifier(id);
    t->setName(QString::fromUtf8(name));
    t->setMixName(QString::fromUtf8(mix));
    auto l = std::make_shared<ZVLabel>();
    l->setName(QString::fromUtf8(label));
    t->setLabel(l);
    auto g = std::make_shared<ZVGenre>();
    g->setName(QString::fromUtf8(genre));
    t->setGenre(g);
    auto p = std::make_shared<ZVPerformer>();
    p->setName(QString::fromUtf8(performer));
    t->setPerformers({p});
    return t;
}

QStringList names(const zv::ArrayController &controller)
{
    QStringList list;
    for (const QVariant &row : controller.arrangedObjects())
        list.append(zvObjectFromVariant<ZVTrack>(row)->name());
    return list;
}

class ScopeBarTest : public lists_test::ListsTest
{
};

TEST_F(ScopeBarTest, FiltersByGenreAndTextAndShowsAllAgainWhenClosed)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    zv::ArrayController controller;
    auto *table = new ZVTableView;
    table->setController(&controller);
    table->addColumn(ZVTableColumn(QStringLiteral("Track"), QStringLiteral("Track"),
                                   QStringLiteral("name")));
    table->addColumn(ZVTableColumn(QStringLiteral("Genre"), QStringLiteral("Genre"),
                                   QStringLiteral("genre.name")));
    layout->addWidget(table);
    controller.setContent(zvObjectVariantList(QList<ZVTrackPtr>{
        track(1, "Night Drive", "Original Mix", "Low Orbit", "Techno", "Ana"),
        track(2, "Day Break", "Dub", "Kinetic", "House", "Bo"),
        track(3, "50% Off", "Club Mix", "Low Orbit", "House", "Cy*"),
        track(4, "Quote \"it\"", "Edit", "North", "Techno", "Dee"),
    }));
    window.resize(760, 260);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    ZVScopeBarController bar;
    bar.setRelativeView(table);
    bar.setArrayController(&controller);
    bar.setFilterType(ZVScopeBarController::Tracks);
    bar.showScopeBar();
    ASSERT_TRUE(bar.isShown());
    EXPECT_EQ(bar.numberOfGroups(), 1);
    EXPECT_EQ(bar.labelForGroup(0), "Genres:");
    EXPECT_EQ(bar.itemsForGroup(0), (QStringList{"All", "House", "Techno"}));

    struct Case
    {
        const char *text;
        const char *genre;
        QStringList expected;
    };
    const Case cases[] = {
        {"night", "All", {"Night Drive"}},      // name, any case
        {"DUB", "All", {"Day Break"}},           // mix name
        {"low orbit", "All", {"Night Drive", "50% Off"}}, // label
        {"bo", "All", {"Day Break"}},            // performer
        {"%", "All", {"50% Off"}},               // taken literally
        {"\"", "All", {"Quote \"it\""}},
        {"", "House", {"Day Break", "50% Off"}},
        {"mix", "House", {"50% Off"}},           // both combined
        {"", "Hous*", {}},                       // no wildcards
        {"", "All", {"Night Drive", "Day Break", "50% Off", "Quote \"it\""}},
    };
    for (const Case &c : cases) {
        bar.searchField()->setText(QString::fromUtf8(c.text));
        bar.selectItem(0, QString::fromUtf8(c.genre));
        EXPECT_EQ(names(controller), c.expected) << c.text << " / " << c.genre;
    }
    // While text is typed the genres are those of the matching rows.
    bar.searchField()->setText(QStringLiteral("night"));
    bar.doSearch();
    EXPECT_EQ(bar.itemsForGroup(0), (QStringList{"All", "Techno"}));

    bar.searchField()->clear();
    bar.selectItem(0, QStringLiteral("House"));
    zv::test::spinEventLoop(std::chrono::milliseconds(200));
    const QString folder = zv::test::screenshotFolder();
    EXPECT_TRUE(window.grab().save(folder + QStringLiteral("/scope-bar.png")));

    bar.closeButton()->click();
    EXPECT_FALSE(bar.isShown());
    EXPECT_EQ(controller.arrangedObjects().size(), 4);
    EXPECT_EQ(bar.genreFilter(), "All");
}

} // namespace
