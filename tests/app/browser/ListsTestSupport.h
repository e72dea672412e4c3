#pragma once

#include "ZVCrateUtils.h"
#include "ZVCrateUtilsService.h"
#include "ZVItemState.h"
#include "ZVKeyValue.h"
#include "ZVModelTypes.h"
#include "ZVPlayedTransformer.h"
#include "ZVPlayerNotifications.h"
#include "ZVServices.h"
#include "ZVStoreStack.h"
#include "ZVValueTransformers.h"

#include "ZVAccessor.h"
#include "ZVChart.h"
#include "ZVChartAccessor.h"
#include "ZVRelease.h"
#include "ZVReleaseAccessor.h"
#include "ZVRequestBuilder.h"
#include "ZVTrack.h"

#include "foundation/NotificationCenter.h"
#include "foundation/OperationQueue.h"
#include "foundation/UserDefaults.h"
#include "objectstore/ManagedObject.h"
#include "objectstore/ManagedObjectContext.h"
#include "app/shell/ShellTestSupport.h"
#include "support/SampleStore.h"
#include "support/TestSupport.h"
#include "ui/Responder.h"

#include <QEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QSet>
#include <QWidget>

#include <chrono>

#include <gtest/gtest.h>

namespace lists_test {

inline zv::test::SampleStore &store()
{
    return zv::test::SampleStore::shared();
}

// Collects what a synchronous request delivers.
class Collector : public QObject, public ZVAccessorDelegate
{
public:
    void requestDidFinish(ZVAccessor *, const QVariant &result, const QString &) override
    {
        results.append(result);
    }
    // A failure leaves results empty, which fetchRelease() and fetchChart() turn into a null
    // pointer.
    void requestDidFail(ZVAccessor *, const zv::Error &e, const QString &) override { error = e; }
    QVariantList results;
    zv::Error error;
};

// The application's delegate in the responder chain: records the actions handed to it.
class ApplicationRecorder : public QObject, public zv::Responder
{
public:
    QObject *responderObject() override { return this; }
    // Claims every action and reports it as handled, so whatever reaches this end of the chain is
    // recorded.
    bool respondsToAction(const QString &) const override { return true; }
    bool performAction(const QString &action, QObject *) override
    {
        actions.append(action);
        return true;
    }
    QStringList actions;
};

// Records the regions painted in a widget.
class PaintRecorder : public QObject
{
public:
    explicit PaintRecorder(QWidget *widget)
        : _widget(widget)
    {
        // Recording starts here and ends when this object is destroyed, since Qt then drops the
        // filter by itself.
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Regions are united, so an area painted twice counts once. To look at one step alone, a
        // test can assign an empty region to painted beforehand.
        if (watched == _widget && event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        // Returning false passes the event on, so the widget still paints as usual.
        return false;
    }
    QRegion painted;

private:
    QWidget *_widget;
};

class ListsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(store().isRunning());
        store().reset();
        zvInstallKeyPathAccessor();
        zvRegisterKitValueTransformers();
        zv::ValueTransformer::setValueTransformer(std::make_shared<ZVPlayedTransformer>(),
                                                  QStringLiteral("ZVPlayedTransformer"));
        auto &defaults = zv::UserDefaults::standard();
        // All five addresses lead to the one store, so whichever of them a request is built from,
        // it ends up there.
        for (const char *key : {"apiUrl", "defaultUrl", "secureUrl", "dataUrl", "mediaUrl"})
            defaults.setString(store().baseUrl(), QString::fromLatin1(key));
        defaults.setString(QStringLiteral("42"), QStringLiteral("territoryId"));
        ZVRequestBuilder::setStoreWebSiteAddress(store().baseUrl());
        stack = std::make_unique<ZVStoreStack>();
        context = stack->managedObjectContext();
        ASSERT_TRUE(context);
        // A virtual call works here because SetUp runs after construction; made from the base
        // constructor, it would not reach a subclass's override.
        testApp = fixtureApplication();
        if (!testApp) {
            ownApplication = std::make_unique<TestAppController>();
            testApp = ownApplication.get();
        }
        // The item rules over the real store file; the player is a settable track.
        testApp->context = context;
        // The callbacks capture the fixture and read its context when called, so they are valid
        // only as long as the fixture and its stack.
        testApp->crateContains = [this](const ZVItem &item) {
            return ZVCrateUtils::crateContainsItem(item, *context);
        };
        testApp->purchased = [this](const ZVItem &item) {
            return ZVCrateUtils::hasItemAlreadyBeenPurchased(item, *context);
        };
        ZVItemState::install();
        ZVServices::setCrates(&crates);
        ZVServices::setBrowser(&releases);
        fixtures = store().catalogue();
    }
    void TearDown() override
    {
        // Requests a test left running answer on the library's queue and ask the item rules
        // about the store: let them end before the rules and the store go.
        ZVAccessor::defaultQueue().waitUntilAllOperationsAreFinished(std::chrono::seconds(10));
        ZVItemState::uninstall();
        // When the application was made here, testApp points at nothing valid after this line.
        ownApplication.reset();
        // The services were given the addresses of fixture members, so they are cleared before
        // those members are destroyed.
        ZVServices::setCrates(nullptr);
        ZVServices::setBrowser(nullptr);
        zv::ResponderChain::setApplicationDelegate(nullptr);
    }

    qint64 fixture(const char *name) const
    {
        // A name the catalogue lacks gives 0, because an undefined JSON value converts to the
        // default.
        return fixtures.value(QLatin1String(name)).toInteger();
    }

    // The complete release or chart, from the store (and so in the shared cache).
    static ZVReleasePtr fetchRelease(qint64 identifier)
    {
        // The request is synchronous, so the collector is already filled when the accessor's call
        // returns and can be read without waiting.
        Collector collector;
        ZVReleaseAccessor accessor(&collector, false, false);
        accessor.releaseDetailsWithIdentifier(identifier);
        return collector.results.isEmpty()
                   ? nullptr
                   : zvObjectFromVariant<ZVRelease>(collector.results.first());
    }
    static ZVChartPtr fetchChart(qint64 identifier)
    {
        // The chart accessor takes a chart object instead of a number, so one holding only the
        // identifier is passed in.
        auto stub = std::make_shared<ZVChart>();
        stub->setIdentifier(identifier);
        Collector collector;
        ZVChartAccessor accessor(&collector, false, false);
        accessor.chartDetails(stub);
        return collector.results.isEmpty()
                   ? nullptr
                   : zvObjectFromVariant<ZVChart>(collector.results.first());
    }

    // A crate entry of the entity holding the item, saved (the change is posted afterwards).
    zv::ManagedObjectPtr insertEntry(const QString &entity, const ZVItemPtr &item)
    {
        zv::ManagedObjectPtr entry = context->insertNewObjectForEntity(entity);
        // The identifier is stored next to the object itself, as an attribute of its own.
        entry->setValue(item->identifier(), QStringLiteral("identifier"));
        entry->setValue(zvObjectVariant(item), QStringLiteral("object"));
        EXPECT_TRUE(context->save());
        return entry;
    }
    void removeEntry(const zv::ManagedObjectPtr &entry)
    {
        context->deleteObject(entry);
        EXPECT_TRUE(context->save());
    }

    static void post(const QString &name, const void *object = nullptr)
    {
        zv::NotificationCenter::defaultCenter().post(name, object);
    }

    // Provides the context below, which is a plain pointer and so must not be used once the stack
    // is gone.
    std::unique_ptr<ZVStoreStack> stack;
    zv::ManagedObjectContext *context = nullptr;
    // The application the lists work in: the fixture's own, or one made here.
    virtual TestAppController *fixtureApplication() { return nullptr; }
    TestAppController *testApp = nullptr;
    std::unique_ptr<TestAppController> ownApplication;
    // The lists reach the real crates; a plain buy click is recorded.
    struct Crates : ZVCrateUtilsService
    {
        explicit Crates(QList<ZVItemPtr> &items)
            : items(items)
        {}
        void addItemToDefaultCrate(const ZVItemPtr &item, bool notify) override
        {
            items.append(item);
            EXPECT_TRUE(notify) << "a plain buy click tells the user which crate took it";
        }
        QList<ZVItemPtr> &items;
    };
    // The browser records the releases it is asked to open.
    struct Releases : QObject, ZVBrowserService
    {
        explicit Releases(QList<ZVReleasePtr> &opened)
            : opened(opened)
        {}
        // These three calls are accepted and dropped; only releases are recorded, without the
        // track or the flag.
        void showObject(const ZVObjectPtr &, bool) override {}
        void showPerformer(const ZVPerformerPtr &, bool) override {}
        void searchForAllMatching(const QString &) override {}
        void showRelease(const ZVReleasePtr &release, const ZVTrackPtr &, bool) override
        {
            opened.append(release);
        }
        QList<ZVReleasePtr> &opened;
    };
    QJsonObject fixtures;
    // Both lists are declared before the services that hold references to them, so they are
    // destroyed after those services.
    QList<ZVReleasePtr> openedReleases;
    QList<ZVItemPtr> defaultCrateItems;
    Crates crates{defaultCrateItems};
    Releases releases{openedReleases};
};

} // namespace lists_test
