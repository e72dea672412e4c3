#pragma once

// A real store file with the crate rules installed over it: the main context, the item rules
// asking the crates, alerts answered from a script, and helpers that make store items,
// crates and purchase records.
#include "AppControllerInterface.h"
#include "app/shell/ShellTestSupport.h"
#include "ZVCrateUtils.h"
#include "ZVExtensions.h"
#include "ZVItemState.h"
#include "ZVStoreStack.h"

#include "ZVChart.h"
#include "ZVRelease.h"
#include "ZVTrack.h"

#include "foundation/UserDefaults.h"
#include "objectstore/ManagedObjectContext.h"
#include "ui/Alert.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>

namespace zv::test {

// An alert as it was shown.
struct ShownAlert
{
    QString message;
    QString informative;
    QStringList buttons;
    QString suppression; // the box's title; empty without a box
};

// An answer to the next alert: the button (by position) and whether the box is ticked.
struct AlertAnswer
{
    int button = 0;
    bool ticked = false;
};

class CrateFixture : public ::testing::Test
{
protected:
    static inline const QStringList kKeys{
        QStringLiteral("addAlreadyPurchasedItems"),
        QStringLiteral("supressAlreadyPurchasedWarning"),
        QStringLiteral("supressCrateReplaceTracksInfo"),
        QStringLiteral("clearTrackmoorCrateAlertSuppress"),
        QStringLiteral("clearTrackmoorCrate"),
        QStringLiteral("defaultAudioFormat"),
        QStringLiteral("currencyId"),
    };

    void SetUp() override
    {
        stack = std::make_unique<ZVStoreStack>();
        stack->setSavesAfterEachChange(false);
        context = stack->managedObjectContext();
        ASSERT_TRUE(context);
        installEnvironment();
        ZVItemState::install();
        defaults().setString(QStringLiteral("dj"), QStringLiteral("trackmoorUsername"));
        for (const QString &key : kKeys)
            defaults().removeObjectForKey(key);
        defaults().setBool(false, QStringLiteral("addAlreadyPurchasedItems"));
        defaults().setString(QStringLiteral("mp3"), QStringLiteral("defaultAudioFormat"));
        defaults().setString(QStringLiteral("1"), QStringLiteral("currencyId"));
        alertPresenter.emplace([this](zv::Alert &alert, QWidget *) {
            alerts.push_back(
                {alert.messageText(), alert.informativeText(), alert.buttonTitles(),
                 alert.showsSuppressionButton() ? alert.suppressionButtonTitle() : QString()});
            AlertAnswer answer;
            if (!answers.empty()) {
                answer = answers.front();
                answers.pop_front();
            }
            alert.setSuppressionChecked(answer.ticked);
            return zv::Alert::FirstButton + answer.button;
        });
    }

    void TearDown() override
    {
        alertPresenter.reset();
        ZVItemState::uninstall();
        application.reset();
        for (const char *entity :
             {"VirtualCrate", "TrackInCrate", "ReleaseInCrate", "ChartInCrate", "Purchased"}) {
            for (const auto &object :
                 ZVExtensions::fetchAllForEntity(*context, QString::fromLatin1(entity)))
                context->deleteObject(object);
        }
        context->save();
        for (const QString &key : kKeys)
            defaults().removeObjectForKey(key);
        defaults().removeObjectForKey(QStringLiteral("trackmoorUsername"));
    }

    // The application the crates work in: the main context, the crate and purchase questions
    // asked of the store file (nothing plays), and what a fixture adds.
    virtual void installEnvironment()
    {
        application = std::make_unique<TestAppController>();
        application->context = context;
        application->crateContains = [this](const ZVItem &item) {
            return ZVCrateUtils::crateContainsItem(item, *context);
        };
        application->purchased = [this](const ZVItem &item) {
            return ZVCrateUtils::hasItemAlreadyBeenPurchased(item, *context);
        };
    }

    static zv::UserDefaults &defaults() { return zv::UserDefaults::standard(); }

    // Answers the alerts in place of a person.
    std::optional<zv::AlertPresenter> alertPresenter;
    std::unique_ptr<TestAppController> application;

    zv::ManagedObjectPtr crate(const QString &name, bool locked = false, bool isDefault = false)
    {
        zv::ManagedObjectPtr made
            = context->insertNewObjectForEntity(QStringLiteral("VirtualCrate"));
        made->setValue(name, QStringLiteral("name"));
        made->setValue(locked, QStringLiteral("locked"));
        made->setValue(isDefault, QStringLiteral("default"));
        EXPECT_TRUE(context->save());
        return made;
    }

    void bought(qint64 trackIdentifier)
    {
        zv::ManagedObjectPtr record
            = context->insertNewObjectForEntity(QStringLiteral("Purchased"));
        record->setValue(trackIdentifier, QStringLiteral("identifier"));
        record->setValue(QStringLiteral("dj"), QStringLiteral("user"));
        EXPECT_TRUE(context->save());
    }

    template<class T>
    static std::shared_ptr<T> item(qint64 identifier, const QString &name = {})
    {
        auto made = std::make_shared<T>();
        made->setIdentifier(identifier);
        made->setName(name.isNull() ? QStringLiteral("item %1").arg(identifier) : name);
        made->setIsValidTerritory(true);
        return made;
    }

    // A release with tracks of the given identifiers, each knowing its release (a copy without
    // tracks, as the store's answers give it, so that nothing holds itself).
    static ZVReleasePtr release(qint64 identifier, const QList<qint64> &trackIdentifiers)
    {
        ZVReleasePtr made = item<ZVRelease>(identifier);
        const ZVReleasePtr reference = item<ZVRelease>(identifier);
        QList<ZVTrackPtr> tracks;
        for (qint64 t : trackIdentifiers) {
            ZVTrackPtr track = item<ZVTrack>(t);
            track->setReleaseInfo(reference);
            tracks.append(track);
        }
        made->setTracks(tracks);
        made->setNumberOfTracks(int(tracks.size()));
        return made;
    }

    QList<zv::ManagedObjectPtr> all(const char *entity)
    {
        return ZVExtensions::fetchAllForEntity(*context, QString::fromLatin1(entity));
    }

    std::unique_ptr<ZVStoreStack> stack;
    zv::ManagedObjectContext *context = nullptr;
    std::vector<ShownAlert> alerts;
    std::deque<AlertAnswer> answers;
};

} // namespace zv::test
