// The browser's tab strip drawn by a real X server (Xvfb) and saved under screenshots/ for
// a person to look at.
#include "ZVBrowserController.h"
#include "app/shell/ShellTestSupport.h"

#include "SourceItem.h"
#include "ZVBrowserControls.h"
#include "ZVBrowserItem.h"
#include "ZVBrowserSpacerView.h"

#include "ZVChart.h"
#include "ZVKeyValue.h"
#include "ZVLabel.h"
#include "ZVPerformer.h"
#include "ZVPlayedTransformer.h"
#include "ZVRelease.h"
#include "ZVRequestBuilder.h"
#include "ZVTrack.h"
#include "ZVValueTransformers.h"
#include "ZVView.h"

#include "foundation/UserDefaults.h"
#include "support/SampleStore.h"
#include "support/TestSupport.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

template<class T>
std::shared_ptr<T> object(qint64 identifier, const QString &name)
{
    auto made = std::make_shared<T>();
    made->setIdentifier(identifier);
    made->setName(name);
    return made;
}

zv::test::SampleStore &store()
{
    return zv::test::SampleStore::shared();
}

class BrowserWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(store().isRunning());
        store().reset();
        // The key paths and transformers the lists' columns are bound through, as the
        // application registers them at start.
        zvInstallKeyPathAccessor();
        zvRegisterKitValueTransformers();
        zv::ValueTransformer::setValueTransformer(std::make_shared<ZVPlayedTransformer>(),
                                                  QStringLiteral("ZVPlayedTransformer"));
        auto &defaults = zv::UserDefaults::standard();
        for (const char *key : {"apiUrl", "defaultUrl", "secureUrl", "dataUrl"})
            defaults.setString(store().baseUrl(), QString::fromLatin1(key));
        ZVRequestBuilder::setStoreWebSiteAddress(store().baseUrl());
        defaults.setBool(true, QStringLiteral("switchToNewTabImmediately"));

        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(browser().view());
        window.resize(1000, 360);
        window.show();
        ASSERT_TRUE(zv::test::waitUntil([this] { return window.isVisible(); }));
    }

    void TearDown() override
    {
        browser().closeAllTabs(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        browser().view()->setParent(nullptr);
    }

    static ZVBrowserController &browser() { return ZVBrowserController::sharedInstance(); }

    TestAppController app;
    QWidget window;
};

} // namespace

TEST_F(BrowserWindowTest, DrawsTheTabStripForAPerson)
{
    auto track = object<ZVTrack>(1000005, QStringLiteral("Static Meadow"));
    browser().showRelease(object<ZVRelease>(300145, QStringLiteral("Endless Current EP")), true);
    browser().showChart(object<ZVChart>(500003, QStringLiteral("Peak Time Picks")), false);
    browser().showPerformer(object<ZVPerformer>(200145, QStringLiteral("Mote Ronar")), false);
    browser().showLabel(object<ZVLabel>(100007, QStringLiteral("Krilo Sound")), false);
    zv::test::SampleStoreSwitch held;
    held.path = QStringLiteral("/catalog/tracks/similar");
    held.delay = 5;
    ASSERT_TRUE(store().addSwitch(held));
    browser().showEchofindForTrack(track, false);
    browser().searchForAllMatching(QStringLiteral("deep house"));
    for (int i = 1; i <= 5; ++i)
        browser().showRelease(object<ZVRelease>(300200 + i, QStringLiteral("Release %1").arg(i)),
                              false);
    // The first tab in front; the Echofind tab busy; some tabs in the overflow menu.
    browser().tabControl()->selectTab(0);
    EXPECT_TRUE(browser().items().at(4)->isProcessing());
    EXPECT_TRUE(browser().tabControl()->hasOverflow());

    auto *spacer = new ZVBrowserSpacerView(browser().selectedController()->view());
    spacer->setGeometry(0, 0, 1000, 8);
    spacer->show();
    zv::test::spinEventLoop(200ms);
    const QImage shot = window.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QString folder = zv::test::screenshotFolder();
    EXPECT_TRUE(shot.save(folder + QStringLiteral("/browser-tabs.png")));

    // The controls area at the strip's right end is the light panel with the return button.
    auto *controls = qobject_cast<ZVBrowserControls *>(browser().controlsView());
    ASSERT_NE(controls, nullptr);
    ASSERT_TRUE(controls->isVisible());
    const QRect area(controls->mapTo(&window, QPoint(0, 0)), controls->size());
    EXPECT_GE(area.right(), window.width() - 2) << "at the strip's right end";
    const QImage panel = shot.copy(area);
    EXPECT_TRUE(panel.scaled(panel.size() * 4).save(folder + QStringLiteral("/browser-controls.png")));
    // Light grey inside, the grey outline along the top, the darker band along the bottom.
    const QColor inside = panel.pixelColor(panel.width() - 4, panel.height() / 2);
    EXPECT_GT(inside.lightnessF(), 0.7);
    EXPECT_LT(panel.pixelColor(panel.width() / 2, panel.height() - 1).lightnessF(),
              inside.lightnessF());
    auto *returnButton = controls->findChild<QToolButton *>();
    ASSERT_NE(returnButton, nullptr);
    EXPECT_EQ(returnButton->toolTip(), QStringLiteral("Return to previous view"));
    EXPECT_TRUE(area.contains(returnButton->mapTo(&window, returnButton->rect().center())));
    // A click on it goes back to the row the browser was opened from.
    auto previous = std::make_shared<SourceItem>();
    browser().setReturnSourceItem(previous);
    app.selected.clear();
    QTest::mouseClick(returnButton, Qt::LeftButton);
    EXPECT_EQ(app.selected, QList<SourceItem *>{previous.get()});
    store().clearSwitches();
}
