// The web module missing or unusable: the views are unavailable, the reason is logged, and
// the artist page, which needs none of them, keeps its information section. This binary links neither the
// module nor exports what the module needs, as a program would that cannot take it.
#include "ZVWebViews.h"

#include "ZVArtistController.h"

#include "support/MessageCapture.h"

#include <QFile>

#include <gtest/gtest.h>

TEST(ZVWebViewsTest, ModulesThatCannotBeTakenGiveNoViewsAndSayWhy)
{
    struct Case
    {
        const char *what;
        QString path;
    };
    const Case cases[] = {
        {"missing", QStringLiteral("/nonexistent/libzvweb.so")},
        {"without the entry", QStringLiteral(ZV_LIBRARY_WITHOUT_ENTRY)},
        // Its symbols are the application's, which this program does not export.
        {"not fitting the program", QStringLiteral(ZV_WEB_MODULE)},
    };
    ASSERT_TRUE(QFile::exists(QStringLiteral(ZV_WEB_MODULE)));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        EXPECT_EQ(ZVWebViews::load(c.path, &error), nullptr);
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(ZVWebViewsTest, TheArtistPageWorksWithoutTheModule)
{
    zv::test::MessageCapture messages;
    EXPECT_EQ(ZVWebViews::shared(), nullptr);
    EXPECT_TRUE(messages.anyContains(QStringLiteral("The web views are unavailable")));
    ZVArtistController page;
    EXPECT_NE(page.infoController(), nullptr);
    EXPECT_EQ(page.bioController(), nullptr);
    page.clear();
}
