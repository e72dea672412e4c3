#pragma once

#include "TestStoreModel.h"
#include "support/TestSupport.h"

#include "objectstore/ManagedObjectContext.h"
#include "objectstore/PersistentStoreCoordinator.h"

#include <gtest/gtest.h>

#include <memory>

namespace zv::test {

// A store file of the test model in a scratch folder, opened by a coordinator with one context.
class StoreFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestItem::registerClass();
        path = makeScratchFolder("store") + "/test.sqlite";
        model = makeTestModel();
        coordinator = open();
        context = std::make_unique<ManagedObjectContext>(coordinator);
    }

    // Another coordinator of the same file (another connection).
    PersistentStoreCoordinatorPtr open()
    {
        auto c = PersistentStoreCoordinator::create(model);
        Error error;
        EXPECT_TRUE(c->addPersistentStore(kSQLiteStoreType, path, &error))
            << error.localizedDescription().toStdString();
        return c;
    }

public:
    QString path;
    std::shared_ptr<ManagedObjectModel> model;
    PersistentStoreCoordinatorPtr coordinator;
    std::unique_ptr<ManagedObjectContext> context;
};

} // namespace zv::test
