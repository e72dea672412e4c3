/*
 * Builds up the attributes and relationships of one entity and finds them again by name. The add
 * methods append to two lists and return the object itself, so that an entity can be written as
 * one chained expression; the shorter forms fill in a description and pass it to the full one.
 * Lookups scan the list from the front, and an entry keeps the index it got when it was added.
 */
#include "EntityDescription.h"

namespace zv {

EntityDescription &EntityDescription::addAttribute(const AttributeDescription &attribute)
{
    _attributes.append(attribute);
    return *this;
}

EntityDescription &EntityDescription::addAttribute(const QString &name, AttributeType type,
                                                   const QVariant &defaultValue, bool indexed)
{
    AttributeDescription attribute;
    attribute.name = name;
    attribute.type = type;
    attribute.defaultValue = defaultValue;
    attribute.indexed = indexed;
    // A boolean is stored NOT NULL, so a missing default becomes false here, while a given one is
    // kept.
    if (type == AttributeType::Boolean && !defaultValue.isValid())
        attribute.defaultValue = false;
    return addAttribute(attribute);
}

EntityDescription &EntityDescription::addRelationship(const RelationshipDescription &relationship)
{
    _relationships.append(relationship);
    return *this;
}

EntityDescription &EntityDescription::addToOne(const QString &name, const QString &destination,
                                               const QString &inverse, DeleteRule rule)
{
    return addRelationship({name, destination, inverse, false, rule});
}

EntityDescription &EntityDescription::addToMany(const QString &name, const QString &destination,
                                                const QString &inverse, DeleteRule rule)
{
    return addRelationship({name, destination, inverse, true, rule});
}

int EntityDescription::attributeIndex(const QString &name) const
{
    for (int i = 0; i < _attributes.size(); ++i)
        if (_attributes[i].name == name)
            return i;
    return -1;
}

int EntityDescription::relationshipIndex(const QString &name) const
{
    for (int i = 0; i < _relationships.size(); ++i)
        if (_relationships[i].name == name)
            return i;
    return -1;
}

// Null for an unknown name. The pointer leads into _attributes, so adding another attribute may
// move the list and invalidate it.
const AttributeDescription *EntityDescription::attribute(const QString &name) const
{
    const int i = attributeIndex(name);
    return i < 0 ? nullptr : &_attributes[i];
}

const RelationshipDescription *EntityDescription::relationship(const QString &name) const
{
    const int i = relationshipIndex(name);
    return i < 0 ? nullptr : &_relationships[i];
}

} // namespace zv
