#pragma once

#include "AttributeDescription.h"
#include "RelationshipDescription.h"

#include <QList>
#include <QString>

namespace zv {

// An entity: its attributes and relationships. Names must be plain identifiers
// (letters, digits, underscore; not starting with an underscore or digit): they are
// the only text of ours that reaches SQL.
class EntityDescription
{
public:
    EntityDescription() = default;
    explicit EntityDescription(QString name)
        : _name(std::move(name))
    {}

    const QString &name() const { return _name; }

    EntityDescription &addAttribute(const AttributeDescription &attribute);
    EntityDescription &addAttribute(const QString &name, AttributeType type,
                                    const QVariant &defaultValue = {}, bool indexed = false);
    EntityDescription &addRelationship(const RelationshipDescription &relationship);
    EntityDescription &addToOne(const QString &name, const QString &destination,
                                const QString &inverse, DeleteRule rule = DeleteRule::Nullify);
    EntityDescription &addToMany(const QString &name, const QString &destination,
                                 const QString &inverse, DeleteRule rule = DeleteRule::Nullify);

    const QList<AttributeDescription> &attributes() const { return _attributes; }
    const QList<RelationshipDescription> &relationships() const { return _relationships; }

    // Index into attributes() / relationships(), or -1.
    int attributeIndex(const QString &name) const;
    int relationshipIndex(const QString &name) const;
    const AttributeDescription *attribute(const QString &name) const;
    const RelationshipDescription *relationship(const QString &name) const;

private:
    QString _name;
    QList<AttributeDescription> _attributes;
    QList<RelationshipDescription> _relationships;
};

} // namespace zv
