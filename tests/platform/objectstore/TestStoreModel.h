/*
 * Supplies the data model that the store tests share, in two versions, and a small object to
 * archive in it. TestItem writes itself to a keyed archive and is rebuilt from one through the
 * class name it registers. makeTestModel builds three linked entities and their fetch templates,
 * and secondVersion derives from it a model with one more attribute, which gives a migration
 * something to do.
 */
#pragma once

#include "foundation/Archivable.h"
#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"
#include "objectstore/ManagedObjectModel.h"

#include <memory>

namespace zv::test {

// A small archivable object, kept whole in transformable attributes.
class TestItem : public Archivable
{
public:
    TestItem(qint64 identifier, QString name)
        : _identifier(identifier)
        , _name(std::move(name))
    {}
    // Reads back what encodeWithCoder wrote, so the keys and the kind of each value must stay the
    // same in both.
    explicit TestItem(KeyedUnarchiver &coder)
        : _identifier(coder.decodeNumberForKey(QStringLiteral("identifier")).toLongLong())
        , _name(coder.decodeStringForKey(QStringLiteral("name")))
    {}

    // Must be the same text as in registerClass, since the archive knows the class by this name
    // and not by its C++ type.
    QString archiveClassName() const override { return QStringLiteral("TestItem"); }
    void encodeWithCoder(KeyedArchiver &coder) const override
    {
        coder.encodeNumber(_identifier, QStringLiteral("identifier"));
        coder.encodeString(_name, QStringLiteral("name"));
    }

    qint64 identifier() const { return _identifier; }
    QString name() const { return _name; }

    // The tests that store items call this before they open a store.
    static void registerClass() { ArchiveRegistry::registerClass<TestItem>("TestItem"); }

private:
    qint64 _identifier;
    QString _name;
};

// Crate (name, isDefault, created; entries cascade) -> Entry (identifier, user, object,
// seen; crate; tags many-to-many) <- Tag (name; entries).
inline std::shared_ptr<ManagedObjectModel> makeTestModel(const QString &version = "1")
{
    auto model = std::make_shared<ManagedObjectModel>(QStringLiteral("Test_") + version, version);
    // Each relationship names its inverse on the other entity, so a rename has to be made on both
    // sides: entries of Crate refers to crate of Entry, and the reverse.
    EntityDescription crate(QStringLiteral("Crate"));
    crate.addAttribute(QStringLiteral("name"), AttributeType::String)
        .addAttribute(QStringLiteral("isDefault"), AttributeType::Boolean, false)
        .addAttribute(QStringLiteral("created"), AttributeType::Date)
        .addToMany(QStringLiteral("entries"), QStringLiteral("Entry"), QStringLiteral("crate"),
                   DeleteRule::Cascade);
    EntityDescription entry(QStringLiteral("Entry"));
    entry.addAttribute(QStringLiteral("identifier"), AttributeType::Integer64, {}, true)
        .addAttribute(QStringLiteral("user"), AttributeType::String)
        .addAttribute(QStringLiteral("object"), AttributeType::Transformable)
        .addAttribute(QStringLiteral("seen"), AttributeType::Boolean, false)
        .addAttribute(QStringLiteral("score"), AttributeType::Double)
        .addToOne(QStringLiteral("crate"), QStringLiteral("Crate"), QStringLiteral("entries"))
        .addToMany(QStringLiteral("tags"), QStringLiteral("Tag"), QStringLiteral("entries"));
    EntityDescription tag(QStringLiteral("Tag"));
    tag.addAttribute(QStringLiteral("name"), AttributeType::String)
        .addToMany(QStringLiteral("entries"), QStringLiteral("Entry"), QStringLiteral("tags"));
    model->addEntity(crate).addEntity(entry).addEntity(tag);
    using Op = Predicate::Operator;
    // True in three cases: USER is "*", the entry's user equals USER, or the entry has no user.
    // With USER "ann" an entry of "bob" is left out, while one without a user still matches.
    const Predicate anyUser
        = Predicate::orPredicate({Predicate::comparison(Expression::variable("USER"), Op::Equal,
                                                        Expression::constant(QStringLiteral("*"))),
                                  Predicate::compareToVariable("user", Op::Equal, "USER"),
                                  Predicate::compare("user", Op::Equal, QVariant())});
    // The last field gives USER the value "*", for which the first branch of anyUser holds
    // whatever the entry's user is.
    model->setFetchRequestTemplate(
        {"entryForIdentifier",
         "Entry",
         Predicate::andPredicate(
             {Predicate::compareToVariable("identifier", Op::Equal, "IDENTIFIER"), anyUser}),
         {{"USER", QStringLiteral("*")}}});
    model->setFetchRequestTemplate(
        {"unseenEntries", "Entry", Predicate::compare("seen", Op::Equal, false), {}});
    model->setFetchRequestTemplate(
        {"crateForName", "Crate", Predicate::compareToVariable("name", Op::Equal, "NAME"), {}});
    return model;
}

inline std::shared_ptr<ManagedObjectModel> secondVersion()
{
    auto model = zv::test::makeTestModel("2");
    // Version 2 adds a note to entries.
    EntityDescription entry = *model->entity("Entry");
    // Takes over the entities alone; the fetch templates of makeTestModel are not carried into
    // this version.
    auto rebuilt = std::make_shared<ManagedObjectModel>("Test_2", "2");
    for (const EntityDescription &entity : model->entities()) {
        if (entity.name() != "Entry") {
            rebuilt->addEntity(entity);
            continue;
        }
        // The default gives the new attribute a value for entries that were never assigned one.
        entry.addAttribute("note", AttributeType::String, QStringLiteral("none"));
        rebuilt->addEntity(entry);
    }
    return rebuilt;
}

} // namespace zv::test
