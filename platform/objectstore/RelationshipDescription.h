#pragma once

#include <QString>

namespace zv {

enum class DeleteRule {
    Nullify, // the deleted object is taken out of the related objects' relationship
    Cascade, // the related objects are deleted too
    Deny,    // the save fails while related objects remain
    NoAction // nothing is done to the related objects
};

// A relationship of an entity. Every relationship has an inverse in its destination
// entity; a to-one is kept as a key column, a to-many whose inverse is a to-one needs
// no column, and a to-many whose inverse is a to-many (many-to-many) is kept in a
// link table.
struct RelationshipDescription
{
    QString name;
    QString destinationEntity;
    QString inverseName;
    bool toMany = false;
    DeleteRule deleteRule = DeleteRule::Nullify;
};

} // namespace zv
