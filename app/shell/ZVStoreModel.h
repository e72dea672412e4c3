#pragma once

#include "objectstore/ManagedObjectModel.h"
#include "objectstore/ModelBundle.h"

// The model of the application's local store: its versions, fetch templates and the
// mappings between consecutive versions.
class ZVStoreModel
{
public:
    // Version 1.0: releases of interest have no relationships yet.
    static zv::ManagedObjectModelPtr modelVersion1_0();
    // Version 1.1, the current one: releases of interest link to the label, genre and
    // performers of interest they were found for.
    static zv::ManagedObjectModelPtr modelVersion1_1();
    static zv::MappingModelPtr mappingModel1_0To1_1();

    // Every version, oldest first, with the mappings: what the application carries.
    static zv::ModelBundle bundle();

    // The templates that take USER treat a missing USER as "*" (every account), and an
    // entry stored without account matches any account.
    static void addFetchTemplates(zv::ManagedObjectModel &model);
};
