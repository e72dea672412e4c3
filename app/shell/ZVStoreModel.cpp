/*
 * Describes the entities of the local store in two versions, the fetch templates used on them and
 * the mapping from the first version to the second. One builder makes both versions, with a flag
 * for the links between releases and watched entities, and adds the templates to each. The models
 * and the mapping are built on first use and then shared, and the bundle gathers them for the code
 * that opens and migrates the store.
 */
#include "ZVStoreModel.h"

#include "ZVReleaseOfInterestMigrationToV1_1.h"

using namespace zv;
using Op = Predicate::Operator;

namespace {

// An entity that keeps a catalogue object: its identifier (indexed), the object itself.
EntityDescription objectEntity(const QString &name)
{
    EntityDescription entity(name);
    entity.addAttribute("identifier", AttributeType::Integer64, {}, true)
        .addAttribute("object", AttributeType::Transformable);
    return entity;
}

EntityDescription crateEntry(const QString &name)
{
    EntityDescription entity = objectEntity(name);
    // The last argument names the crate's to-many relationship that holds this kind of entry:
    // "TrackInCrate" gives "tracks", and a name that is neither of the two tested gives "charts".
    // buildModel() declares the other side under the same names, so the two must change together.
    entity.addAttribute("audioFormat", AttributeType::String)
        .addAttribute("currencyId", AttributeType::String)
        .addAttribute("dateAddedToCrate", AttributeType::Date)
        .addAttribute("user", AttributeType::String)
        .addToOne("virtualCrate", "VirtualCrate",
                  name == "TrackInCrate"     ? "tracks"
                  : name == "ReleaseInCrate" ? "releases"
                                             : "charts");
    return entity;
}

EntityDescription itemOfInterest(const QString &name)
{
    EntityDescription entity = objectEntity(name);
    // Both flags start as false, so a new item is found by the unviewed and unplayed templates
    // until they are set.
    entity.addAttribute("dateAdded", AttributeType::Date)
        .addAttribute("user", AttributeType::String)
        .addAttribute("viewed", AttributeType::Boolean, false)
        .addAttribute("played", AttributeType::Boolean, false);
    return entity;
}

EntityDescription watched(const QString &name, bool withReleases)
{
    EntityDescription entity(name);
    entity.addAttribute("identifier", AttributeType::Integer64, {}, true)
        .addAttribute("name", AttributeType::String)
        .addAttribute("type", AttributeType::Integer64, qint64(0))
        .addAttribute("dateAdded", AttributeType::Date)
        .addAttribute("user", AttributeType::String)
        .addAttribute("ignore", AttributeType::Boolean, false);
    // The inverse differs in number between charts and releases: a chart has many labels, a
    // release one. For "LabelOfInterest" it is therefore "labels" here and "label" below.
    const QString inverse = name == "PerformerOfInterest" ? "performers"
                            : name == "LabelOfInterest"   ? "labels"
                                                          : "genres";
    entity.addToMany("charts", "ChartOfInterest", inverse);
    // The flag must agree with the one used for ReleaseOfInterest, or one side would name an
    // inverse that the other does not have.
    if (withReleases)
        entity.addToMany("releases", "ReleaseOfInterest",
                         name == "PerformerOfInterest" ? "performers"
                         : name == "LabelOfInterest"   ? "label"
                                                       : "genre");
    return entity;
}

// Apart from name and version text, the two versions differ just in the links controlled by
// withReleaseLinks. A change made outside that flag also alters the description of 1.0, the
// version that older stores are migrated from.
std::shared_ptr<ManagedObjectModel> buildModel(const QString &name, const QString &version,
                                               bool withReleaseLinks)
{
    auto model = std::make_shared<ManagedObjectModel>(name, version);
    // The cascade rule deletes the entries of a crate together with the crate.
    EntityDescription crate("VirtualCrate");
    crate.addAttribute("name", AttributeType::String)
        .addAttribute("default", AttributeType::Boolean, false)
        .addAttribute("dateCreated", AttributeType::Date)
        .addAttribute("locked", AttributeType::Boolean, false)
        .addAttribute("shareID", AttributeType::String)
        .addAttribute("shareURL", AttributeType::String)
        .addAttribute("shareValidUntil", AttributeType::Date)
        .addToMany("tracks", "TrackInCrate", "virtualCrate", DeleteRule::Cascade)
        .addToMany("releases", "ReleaseInCrate", "virtualCrate", DeleteRule::Cascade)
        .addToMany("charts", "ChartInCrate", "virtualCrate", DeleteRule::Cascade);
    model->addEntity(crate);
    for (const char *entry : {"TrackInCrate", "ReleaseInCrate", "ChartInCrate"})
        model->addEntity(crateEntry(entry));

    EntityDescription release = itemOfInterest("ReleaseOfInterest");
    if (withReleaseLinks)
        release.addToOne("label", "LabelOfInterest", "releases")
            .addToOne("genre", "GenreOfInterest", "releases")
            .addToMany("performers", "PerformerOfInterest", "releases");
    model->addEntity(release);
    EntityDescription chart = itemOfInterest("ChartOfInterest");
    chart.addToMany("genres", "GenreOfInterest", "charts")
        .addToMany("labels", "LabelOfInterest", "charts")
        .addToMany("performers", "PerformerOfInterest", "charts");
    model->addEntity(chart);
    for (const char *entity : {"PerformerOfInterest", "LabelOfInterest", "GenreOfInterest"})
        model->addEntity(watched(entity, withReleaseLinks));

    // Keeps no catalogue object, just the identifier and the account.
    EntityDescription purchased("Purchased");
    purchased.addAttribute("identifier", AttributeType::Integer64, {}, true)
        .addAttribute("user", AttributeType::String);
    model->addEntity(purchased);
    EntityDescription downloaded = objectEntity("Downloaded");
    downloaded.addAttribute("localFile", AttributeType::String)
        .addAttribute("receivedDate", AttributeType::Date)
        .addAttribute("user", AttributeType::String);
    model->addEntity(downloaded);
    // Each version gets the templates, and the release migration relies on it: it looks up watched
    // entities by template name in the destination context.
    ZVStoreModel::addFetchTemplates(*model);
    return model;
}

} // namespace

void ZVStoreModel::addFetchTemplates(ManagedObjectModel &model)
{
    const QVariantMap anyUser{{"USER", QStringLiteral("*")}};
    // One of three conditions is enough: USER is "*", the entry's user equals USER, or the entry
    // has no user. With USER "u1", entries of "u1" and entries without a user match, while one of
    // "u2" does not.
    const Predicate userMatches
        = Predicate::orPredicate({Predicate::comparison(Expression::variable("USER"), Op::Equal,
                                                        Expression::constant(QStringLiteral("*"))),
                                  Predicate::compareToVariable("user", Op::Equal, "USER"),
                                  Predicate::compare("user", Op::Equal, QVariant())});
    const Predicate identifier
        = Predicate::compareToVariable("identifier", Op::Equal, "IDENTIFIER");
    const Predicate identifierForUser = Predicate::andPredicate({identifier, userMatches});

    model.setFetchRequestTemplate({"defaultVirtualCrate",
                                   "VirtualCrate",
                                   Predicate::compare("default", Op::Equal, true),
                                   {}});
    model.setFetchRequestTemplate({"crateForName",
                                   "VirtualCrate",
                                   Predicate::compareToVariable("name", Op::Equal, "NAME"),
                                   {}});
    // Crate entries are looked up by identifier alone. Their "user" attribute plays no part, so an
    // entry added under another account is found too.
    model.setFetchRequestTemplate({"trackInCrateForIdentifier", "TrackInCrate", identifier, {}});
    model.setFetchRequestTemplate(
        {"releaseInCrateForIdentifier", "ReleaseInCrate", identifier, {}});
    model.setFetchRequestTemplate({"chartInCrateForIdentifier", "ChartInCrate", identifier, {}});
    model.setFetchRequestTemplate(
        {"purchasedForIdentifier", "Purchased", identifierForUser, anyUser});
    model.setFetchRequestTemplate(
        {"downloadForIdentifier", "Downloaded", identifierForUser, anyUser});
    model.setFetchRequestTemplate(
        {"releaseOfInterestForIdentifier", "ReleaseOfInterest", identifierForUser, anyUser});
    model.setFetchRequestTemplate(
        {"chartOfInterestForIdentifier", "ChartOfInterest", identifierForUser, anyUser});
    // Despite the plural names of the templates that use it, this needs an IDENTIFIER as well: it
    // finds one watched entity, provided it is not ignored. An ignored one is still found through
    // the template listed under "all".
    const Predicate visible = Predicate::andPredicate(
        {identifier, Predicate::compare("ignore", Op::Equal, false), userMatches});
    const struct
    {
        const char *entity;
        const char *all;
        const char *shown;
    } watchedTemplates[] = {
        {"PerformerOfInterest", "performerOfInterestForIdentifier", "visiblePerformersOfInterest"},
        {"LabelOfInterest", "labelOfInterestForIdentifier", "visibleLabelsOfInterest"},
        {"GenreOfInterest", "genreOfInterestForIdentifier", "visibleGenresOfInterest"},
    };
    for (const auto &t : watchedTemplates) {
        model.setFetchRequestTemplate({t.all, t.entity, identifierForUser, anyUser});
        model.setFetchRequestTemplate({t.shown, t.entity, visible, anyUser});
    }
    // This template and the three after it take no variables, so they select the entries of every
    // account.
    model.setFetchRequestTemplate({"unviewedReleasesOfInterest",
                                   "ReleaseOfInterest",
                                   Predicate::compare("viewed", Op::Equal, false),
                                   {}});
    model.setFetchRequestTemplate({"unplayedReleasesOfInterest",
                                   "ReleaseOfInterest",
                                   Predicate::compare("played", Op::Equal, false),
                                   {}});
    model.setFetchRequestTemplate({"unviewedChartsOfInterest",
                                   "ChartOfInterest",
                                   Predicate::compare("viewed", Op::Equal, false),
                                   {}});
    model.setFetchRequestTemplate({"unplayedChartsOfInterest",
                                   "ChartOfInterest",
                                   Predicate::compare("played", Op::Equal, false),
                                   {}});
}

ManagedObjectModelPtr ZVStoreModel::modelVersion1_0()
{
    // A local static is initialised once, even when several threads arrive together, which matters
    // because the store can be opened on a background thread.
    static const ManagedObjectModelPtr model = buildModel("Zarvel", "1.0", false);
    return model;
}

ManagedObjectModelPtr ZVStoreModel::modelVersion1_1()
{
    static const ManagedObjectModelPtr model = buildModel("Zarvel_1.1", "1.1", true);
    return model;
}

MappingModelPtr ZVStoreModel::mappingModel1_0To1_1()
{
    static const MappingModelPtr mapping = [] {
        auto m = std::make_shared<MappingModel>(
            MappingModel::inferred(modelVersion1_0(), modelVersion1_1()));
        // The release links of 1.1 have no counterpart in 1.0 to copy from, so this policy fills
        // them in from the archived object. The other entities keep the inferred mapping.
        m->setPolicyForDestinationEntity("ReleaseOfInterest", [] {
            return std::make_unique<ZVReleaseOfInterestMigrationToV1_1>();
        });
        return MappingModelPtr(m);
    }();
    return mapping;
}

ModelBundle ZVStoreModel::bundle()
{
    // A newer version added here needs a mapping from its predecessor too, since the store is
    // moved forward along the mappings found in the bundle.
    ModelBundle bundle;
    bundle.addModel(modelVersion1_0());
    bundle.addModel(modelVersion1_1());
    bundle.addMappingModel(mappingModel1_0To1_1());
    return bundle;
}
