// Saving a context: checks before the save, the rows written in one transaction under the
// store's optimistic locking, and what the context and its peers learn of the commit.
#include "ManagedObjectContext.h"

#include "ManagedObjectContextSupport.h"
#include "ObjectStoreLogging.h"

#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <vector>

namespace zv {

using namespace objectcontext;

// Saves a context's inserted, updated and deleted objects to SQLite in one transaction, then
// brings the objects in memory into line with the rows. save takes the coordinator's lock,
// validates, and runs writeChanges inside the transaction, where resolveConflict settles rows
// whose _opt column differs from the object's _version. After COMMIT, noteCommittedSave records
// the tables touched, and only then are change flags, versions and the context's lists settled, so
// a failed write leaves those lists for another try. The steps share per-attribute and
// per-relationship arrays indexed in the entity's order, and a _primaryKey of 0 stands for an
// object without a row.
bool ManagedObjectContext::validateForSave(Error *error)
{
    // Fails on the first mandatory attribute that is null and names it in the error. _values runs
    // parallel to the entity's attributes, so index i addresses both.
    auto checkMandatory = [&](const ManagedObjectPtr &object) {
        const auto &attributes = object->entity().attributes();
        for (int i = 0; i < attributes.size(); ++i) {
            if (!attributes[i].optional && object->_values[i].isNull()) {
                if (error)
                    *error = Error(kCocoaErrorDomain,
                                   ObjectStoreError::ValidationMissingMandatoryProperty,
                                   {{kLocalizedDescriptionKey,
                                     QStringLiteral("%1 is a required value of %2.")
                                         .arg(attributes[i].name, object->entityName())}});
                return false;
            }
        }
        return true;
    };
    // Objects are looked at only when some entity has a mandatory attribute.
    const bool anyMandatory = std::any_of(
        _model->entities().begin(), _model->entities().end(), [](const EntityDescription &e) {
            return std::any_of(e.attributes().begin(), e.attributes().end(),
                               [](const AttributeDescription &a) { return !a.optional; });
        });
    if (anyMandatory) {
        // Deleted objects are not checked for missing values, since no column of theirs is
        // written. Their Deny rules are checked below instead.
        for (const ManagedObjectPtr &object : std::as_const(_inserted))
            if (!checkMandatory(object))
                return false;
        for (const ManagedObjectPtr &object : updatedObjects())
            if (!checkMandatory(object))
                return false;
    }
    for (const ManagedObjectPtr &object : std::as_const(_deleted)) {
        const auto &relationships = object->entity().relationships();
        for (int i = 0; i < relationships.size(); ++i) {
            // Only Deny can stop a save here; relationships with another delete rule are passed
            // over.
            if (relationships[i].deleteRule != DeleteRule::Deny)
                continue;
            bool related = false;
            if (relationships[i].toMany)
                related = !object->objectsForKey(relationships[i].name).isEmpty();
            else if (ManagedObjectPtr target = toOneTarget(*object, i))
                related = !target->_deleted;
            if (related) {
                if (error)
                    *error = contextError(ObjectStoreError::ValidationRelationshipDenied,
                                          QStringLiteral("%1 cannot be deleted while its %2 "
                                                         "remain.")
                                              .arg(object->entityName(), relationships[i].name));
                return false;
            }
        }
    }
    return true;
}

// Tells whether a save has column values to write for the object. To-many relationships have no
// column in the object's own row, so a change to one of them alone gives false, and writeChanges
// then raises just the row's version. The answer depends on the change flags, so it has to be
// asked before save settles them.
bool ManagedObjectContext::changesColumns(const ManagedObject &object)
{
    const auto &relationships = object.entity().relationships();
    for (int i = 0; i < relationships.size(); ++i)
        if (!relationships[i].toMany && object._relations[i].changed)
            return true;
    return std::find(object._changed.begin(), object._changed.end(), true) != object._changed.end();
}

// Brings an object whose version no longer matches its row to a state that can be written. True
// means _version now equals the stored version and the caller may go on; false means the error is
// set and the whole save is rolled back. It reads the row through the coordinator while save holds
// the lock.
bool ManagedObjectContext::resolveConflict(ManagedObject &object, Error *error)
{
    const EntityDescription &entity = object.entity();
    StoreRow row;
    bool found = false;
    if (!_coordinator->fetchRow(entity, object._primaryKey, &row, &found, error))
        return false;
    // A missing row fails under every merge policy, because there is nothing left to update.
    if (!found) {
        if (error)
            *error = contextError(ObjectStoreError::MergeConflict,
                                  QStringLiteral("%1 was deleted from the store by another "
                                                 "context.")
                                      .arg(object.description()));
        return false;
    }
    if (row.version == object._version)
        return true;
    switch (_mergePolicy) {
    case MergePolicy::Error:
        if (error)
            *error = contextError(ObjectStoreError::MergeConflict,
                                  QStringLiteral("%1 was changed in the store by another "
                                                 "context.")
                                      .arg(object.description()));
        return false;
    // The merge goes value by value. Where the store moved away from this context's snapshot, the
    // stored value wins; where it did not, a local change stays flagged and is still written.
    case MergePolicy::StoreTrump: {
        // Walks the fetched row: first the attributes, then one key for each to-one relationship.
        // To-many relationships take no column, so the counter moves on only for to-ones.
        int column = 0;
        // The snapshot is read and overwritten by index below, so it must be held before the loop
        // starts.
        object.holdSnapshot();
        for (int i = 0; i < entity.attributes().size(); ++i, ++column) {
            const AttributeType type = entity.attributes()[i].type;
            const QVariant stored = fromStoredColumn(type, row.values.value(column));
            // With a snapshot of 5 and a local value of 8, a stored 5 leaves the 8 in place and
            // still flagged. A stored 7 replaces the 8 and clears the flag, so the UPDATE leaves
            // that column out.
            if (!sameStoredValue(type, stored, object._snapshot.at(i))) {
                object._values[i] = stored;
                object._changed[i] = false;
            }
            object._snapshot[i] = stored;
        }
        for (int i = 0; i < entity.relationships().size(); ++i) {
            const RelationshipDescription &relationship = entity.relationships()[i];
            auto &relation = object._relations[i];
            if (!relationship.toMany) {
                // A null key column converts to 0, the same value that stands for no target.
                const qint64 key = row.values.value(column++).toLongLong();
                if (key != relation.snapshotKey) {
                    // The store's key replaces the local one, and the loaded target is dropped
                    // with it. Otherwise targetKey would go on using the old target, because it
                    // prefers a loaded target to the key.
                    relation.key = key;
                    relation.loaded = false;
                    relation.target.reset();
                    relation.changed = false;
                }
                relation.snapshotKey = key;
            } else if (isManyToMany(entity, relationship) && relation.loaded) {
                QList<qint64> keys;
                if (!_coordinator->fetchLinkedKeys(entity, relationship, object._primaryKey,
                                                   keys, error))
                    return false;
                // Only the baseline is replaced; the members in memory stay as they are.
                // writeChanges then works out its link inserts and deletes against what the store
                // holds now.
                relation.snapshotMembers = keys;
            }
        }
        object._version = row.version;
        return true;
    }
    case MergePolicy::ObjectTrump:
        // Taking over the stored version is enough here. The change flags stay set, so the UPDATE
        // writes this context's changed columns over the stored ones and leaves the other columns
        // of the row alone.
        object._version = row.version;
        return true;
    }
    return true;
}

// Writes all rows and links in a fixed order: version checks, inserts, updates, links, deletes. It
// must run inside the transaction that save opened, since it returns false at the first failure
// and leaves the rollback to save. Keys given to new objects are reported through assignedKeys so
// that save can take them back.
bool ManagedObjectContext::writeChanges(SqliteConnection &db,
                                        const QList<ManagedObjectPtr> &updated,
                                        QList<ManagedObject *> &assignedKeys, Error *error)
{
    // Conflicts: rows saved by someone else since this context read them. The version is
    // read first (one cached statement per entity); the row only when it changed. A row whose
    // only change is its version is checked as its version goes up, below.
    QHash<const EntityDescription *, QString> versionQueries;
    for (const ManagedObjectPtr &object : updated) {
        if (!changesColumns(*object))
            continue;
        const EntityDescription &entity = object->entity();
        QString &versionOf = versionQueries[&entity];
        if (versionOf.isEmpty())
            versionOf = QStringLiteral("SELECT \"_opt\" FROM %1 WHERE \"_pk\" = ?")
                            .arg(PersistentStoreCoordinator::tableName(entity));
        // Stays -1 when the row is gone. That matches no version written here, as versions start
        // at 1 and go up, so resolveConflict is called and reports the deletion.
        qint64 version = -1;
        if (!db.queryRows(
                versionOf, {object->_primaryKey},
                [&version](const SqliteConnection::Row &row) {
                    version = row.integer(0);
                    return false;
                },
                error))
            return false;
        if (version != object->_version && !resolveConflict(*object, error))
            return false;
    }

    auto columnValue = [&](const ManagedObject &object, int attribute, Error *archiveError) {
        const AttributeDescription &description = object.entity().attributes()[attribute];
        if (description.type == AttributeType::Transformable)
            return archiveBytes(object._values[attribute], archiveError);
        return object._values[attribute];
    };
    // Gives the key to store for a to-one. A loaded target is asked for its own key, because
    // relation.key is not brought up to date until save settles the object. A key of 0 becomes a
    // null variant, so the column holds NULL and not a row number 0.
    auto targetKey = [](const ManagedObject::Relation &relation) -> QVariant {
        const qint64 key
            = relation.loaded ? (relation.target ? relation.target->_primaryKey : 0) : relation.key;
        return key ? QVariant(key) : QVariant();
    };

    // Inserts, then the keys of to-ones that point at other new objects. Each entity's
    // statement is prepared once and bound straight from the object's values; it is looked
    // up again only when the entity changes (nothing else is prepared in between).
    QHash<const EntityDescription *, QString> insertStatements;
    // New objects with a to-one target that had no key at insert time. They get a second statement
    // once all inserts are done.
    QSet<const ManagedObject *> pendingToOnes;
    const EntityDescription *statementEntity = nullptr;
    sqlite3_stmt *insert = nullptr;
    QVarLengthArray<QVariant, 16> bindings;
    assignedKeys.reserve(assignedKeys.size() + _inserted.size());
    for (const ManagedObjectPtr &object : std::as_const(_inserted)) {
        const EntityDescription &entity = object->entity();
        const auto &attributes = entity.attributes();
        if (&entity != statementEntity) {
            QString &sql = insertStatements[&entity];
            if (sql.isEmpty()) {
                // The version is the literal 1 and takes no binding. save sets _version to 1 after
                // the commit, and the two must agree or the object's next save would see a
                // conflict.
                QStringList columns{QStringLiteral("\"_opt\"")};
                QStringList marks{QStringLiteral("1")};
                for (const AttributeDescription &attribute : attributes) {
                    columns.append(quoted(attribute.name));
                    marks.append(QStringLiteral("?"));
                }
                // Columns are listed as attributes first, then to-ones, both in the entity's
                // order. The bindings built further down follow the same order, so a change to one
                // needs the same change to the other.
                for (const RelationshipDescription &relationship : entity.relationships()) {
                    if (relationship.toMany)
                        continue;
                    columns.append(quoted(relationship.name));
                    marks.append(QStringLiteral("?"));
                }
                sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(PersistentStoreCoordinator::tableName(entity),
                               columns.join(QStringLiteral(", ")),
                               marks.join(QStringLiteral(", ")));
            }
            insert = db.prepared(sql, error);
            if (!insert)
                return false;
            statementEntity = &entity;
        }
        const QVariant *values = object->_values;
        // If nothing needs converting and the entity has no to-one, the object's own value array
        // is bound directly without a copy.
        const QVariant *row = values;
        const auto &relationships = entity.relationships();
        // Keys of to-one targets already stored go into the insert; a target still without a
        // key (inserted later in this save) is set by the update pass below.
        bool adjusted = false;
        for (int i = 0; i < attributes.size(); ++i) {
            const AttributeType type = attributes[i].type;
            // Two kinds of value cannot be bound as they stand: a transformable has to be turned
            // into its archive, and an unset boolean is stored as 0.
            if (type == AttributeType::Transformable
                || (type == AttributeType::Boolean && isNullValue(values[i]))) {
                adjusted = true;
                break;
            }
        }
        int toOnes = 0;
        bool pendingTarget = false;
        for (int i = 0; i < relationships.size(); ++i) {
            if (relationships[i].toMany)
                continue;
            ++toOnes;
            const auto &relation = object->_relations[i];
            if (relation.loaded && relation.target) {
                adjusted = true;
                // If A points to B and B comes later in _inserted, B's key is still 0. A's row
                // then goes in with a null key and A is noted for the update pass. If B comes
                // first, its key goes straight into A's insert. An object that points to itself is
                // also pending.
                if (relation.target->_primaryKey == 0)
                    pendingTarget = true;
            }
        }
        if (toOnes > 0 && !adjusted) {
            // No target set: the values as they stand, the keys null.
            bindings.clear();
            bindings.append(values, attributes.size());
            // The added entries are empty variants, one for each to-one column, so the count
            // matches the statement's placeholders.
            bindings.resize(attributes.size() + toOnes);
            row = bindings.constData();
        } else if (adjusted) {
            // Archives and the stored form of unset booleans.
            bindings.clear();
            for (int i = 0; i < attributes.size(); ++i) {
                Error archiveError;
                QVariant value = columnValue(*object, i, &archiveError);
                if (archiveError) {
                    if (error)
                        *error = archiveError;
                    return false;
                }
                if (attributes[i].type == AttributeType::Boolean && value.isNull())
                    value = qint64(0);
                bindings.append(value);
            }
            for (int i = 0; i < relationships.size(); ++i)
                if (!relationships[i].toMany)
                    bindings.append(targetKey(object->_relations[i]));
            row = bindings.constData();
        }
        if (!db.execute(insert, row, attributes.size() + toOnes, error))
            return false;
        // The key is set at once so that objects inserted later, the update pass and the link rows
        // can refer to it. It holds only if the transaction commits, which is why the object is
        // also added to assignedKeys.
        object->_primaryKey = db.lastInsertRowId();
        assignedKeys.append(object.get());
        if (pendingTarget)
            pendingToOnes.insert(object.get());
    }
    // By this point all inserted objects have keys, so updated objects and link rows can point to
    // new ones. The _inserted flag on each object still tells the two groups apart.
    QList<ManagedObjectPtr> written = _inserted;
    written.append(updated);
    // Statements are looked up by their text each time: a prepare in between may have
    // emptied the connection's statement cache.
    QHash<const EntityDescription *, QString> versionBumps;
    for (const ManagedObjectPtr &object : std::as_const(written)) {
        const EntityDescription &entity = object->entity();
        // The insert already wrote the whole row of a new object with no pending target.
        if (object->_inserted && !pendingToOnes.contains(object.get()))
            continue;
        // The flags are tested again here because resolveConflict may have cleared them in favour
        // of the store. An object left without column changes then takes this path and still has
        // its version raised once, as save expects.
        if (!object->_inserted && !changesColumns(*object)) {
            // Only relationships stored elsewhere changed: the version goes up, in one
            // statement with the check that the row still has the version this context read.
            // A row changed since is resolved as above, then raised from the version it has.
            QString &bump = versionBumps[&entity];
            if (bump.isEmpty())
                bump = QStringLiteral("UPDATE %1 SET \"_opt\" = \"_opt\" + 1 WHERE \"_pk\" = ? "
                                      "AND \"_opt\" = ?")
                           .arg(PersistentStoreCoordinator::tableName(entity));
            // Suppose the object has version 3 and the row has 5. The first UPDATE matches
            // nothing, resolveConflict sets _version to 5 if the policy allows, and the second
            // attempt raises the row to 6. save then adds 1 to _version and also gets 6.
            for (int attempt = 0; attempt < 2; ++attempt) {
                const QVariant keyAndVersion[2] = {object->_primaryKey, object->_version};
                sqlite3_stmt *stmt = db.prepared(bump, error);
                if (!stmt || !db.execute(stmt, keyAndVersion, 2, error))
                    return false;
                // The count belongs to the statement just executed, so it has to be read before
                // anything else runs on the connection.
                if (db.changes() == 1)
                    break;
                if (attempt == 1) {
                    if (error)
                        *error = contextError(ObjectStoreError::MergeConflict,
                                              QStringLiteral("%1 could not be saved.")
                                                  .arg(object->description()));
                    return false;
                }
                if (!resolveConflict(*object, error))
                    return false;
            }
            continue;
        }
        QStringList assignments;
        QVariantList bindings;
        // An inserted object reaches this point only for its pending to-ones; its attributes are
        // already in the row.
        if (!object->_inserted) {
            for (int i = 0; i < entity.attributes().size(); ++i) {
                if (!object->_changed[i])
                    continue;
                Error archiveError;
                QVariant value = columnValue(*object, i, &archiveError);
                if (archiveError) {
                    if (error)
                        *error = archiveError;
                    return false;
                }
                if (entity.attributes()[i].type == AttributeType::Boolean && value.isNull())
                    value = qint64(0);
                assignments.append(quoted(entity.attributes()[i].name) + QStringLiteral(" = ?"));
                bindings.append(value);
            }
        }
        for (int i = 0; i < entity.relationships().size(); ++i) {
            const auto &relation = object->_relations[i];
            if (entity.relationships()[i].toMany)
                continue;
            // A new object rewrites the key of each loaded target, which also covers those already
            // stored by the insert. An existing object writes only the to-ones that changed.
            if (object->_inserted ? !(relation.loaded && relation.target) : !relation.changed)
                continue;
            assignments.append(quoted(entity.relationships()[i].name) + QStringLiteral(" = ?"));
            bindings.append(targetKey(relation));
        }
        // Only existing rows go up. A new row keeps version 1 even after this second statement, in
        // step with the 1 that save gives the object.
        if (!object->_inserted)
            assignments.append(QStringLiteral("\"_opt\" = \"_opt\" + 1"));
        if (assignments.isEmpty())
            continue;
        // The key is bound last because its placeholder stands in the WHERE clause, after the
        // assignments.
        bindings.append(object->_primaryKey);
        const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE \"_pk\" = ?")
                                .arg(PersistentStoreCoordinator::tableName(entity),
                                     assignments.join(QStringLiteral(", ")));
        if (!db.execute(sql, bindings, error))
            return false;
    }

    // Links of many-to-many relationships, from both sides (idempotent). What each
    // relationship of an entity needs for that is worked out once per save.
    struct LinkTable
    {
        bool manyToMany = false;
        bool isSource = true;
        QString name;
        QString addLink;
    };
    QHash<const EntityDescription *, std::vector<LinkTable>> linkTables;
    // Builds an entity's entries on first use and returns the kept ones after that. The reference
    // points into the hash, and adding another entity may move its contents, so it should not be
    // held across a further call.
    const auto linkTablesOf
        = [&](const EntityDescription &entity) -> const std::vector<LinkTable> & {
        std::vector<LinkTable> &tables = linkTables[&entity];
        if (!tables.empty() || entity.relationships().isEmpty())
            return tables;
        tables.resize(size_t(entity.relationships().size()));
        for (int i = 0; i < entity.relationships().size(); ++i) {
            const RelationshipDescription &relationship = entity.relationships()[i];
            LinkTable &table = tables[size_t(i)];
            table.manyToMany = isManyToMany(entity, relationship);
            if (!table.manyToMany)
                continue;
            table.name = PersistentStoreCoordinator::linkTableName(*_model, entity, relationship,
                                                                   &table.isSource);
            // The column order is swapped with the side so that the object's own key is the first
            // binding either way. Object 7 linking to 9 from the source side and object 9 linking
            // to 7 from the other side both name the row src 7, dst 9.
            table.addLink = QStringLiteral("INSERT OR IGNORE INTO %1 %2 VALUES (?, ?)")
                                .arg(table.name, table.isSource ? QStringLiteral("(src, dst)")
                                                                : QStringLiteral("(dst, src)"));
        }
        return tables;
    };
    for (const ManagedObjectPtr &object : std::as_const(written)) {
        const EntityDescription &entity = object->entity();
        const std::vector<LinkTable> &entityLinks = linkTablesOf(entity);
        for (int i = 0; i < entity.relationships().size(); ++i) {
            const auto &relation = object->_relations[i];
            const LinkTable &table = entityLinks[size_t(i)];
            // An unloaded relationship has no member list to compare, so its links are left alone.
            if (!table.manyToMany || !relation.loaded || !(relation.changed || object->_inserted))
                continue;
            const bool isSource = table.isSource;
            const QString &link = table.name;
            const QString &addLink = table.addLink;
            QVariant pairValues[2] = {object->_primaryKey, qint64(0)};
            const auto addLinkTo = [&](qint64 key) {
                pairValues[1] = key;
                sqlite3_stmt *stmt = db.prepared(addLink, error);
                return stmt && db.execute(stmt, pairValues, 2, error);
            };
            if (relation.snapshotMembers.isEmpty()) {
                // Nothing was linked before (an inserted object, mostly): every member is
                // new; a member listed twice is ignored by the insert.
                for (const ManagedObjectPtr &member : relation.members)
                    if (!member->_deleted && member->_primaryKey != 0
                        && !addLinkTo(member->_primaryKey))
                        return false;
                continue;
            }
            // Deleted members are left out of the current set, so a link that existed to one of
            // them counts as removed.
            QSet<qint64> current;
            for (const ManagedObjectPtr &member : relation.members)
                if (!member->_deleted && member->_primaryKey != 0)
                    current.insert(member->_primaryKey);
            const QSet<qint64> before(relation.snapshotMembers.begin(),
                                      relation.snapshotMembers.end());
            // With links to 1, 2 and 3 before and members 2, 3 and 4 now, this adds 4 and the loop
            // below removes 1. Links present on both sides are not touched.
            for (qint64 key : current - before)
                if (!addLinkTo(key))
                    return false;
            const QString where = isSource ? QStringLiteral("src = ? AND dst = ?")
                                           : QStringLiteral("dst = ? AND src = ?");
            for (qint64 key : before - current)
                if (!db.execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(link, where),
                                {object->_primaryKey, key}, error))
                    return false;
        }
    }

    for (const ManagedObjectPtr &object : std::as_const(_deleted)) {
        const EntityDescription &entity = object->entity();
        if (!db.execute(QStringLiteral("DELETE FROM %1 WHERE \"_pk\" = ?")
                            .arg(PersistentStoreCoordinator::tableName(entity)),
                        {object->_primaryKey}, error))
            return false;
        // Link rows live in their own tables, so they are removed by the object's key on its side
        // of each relationship. This does not depend on the relationship being loaded.
        for (const RelationshipDescription &relationship : entity.relationships()) {
            if (!isManyToMany(entity, relationship))
                continue;
            bool isSource = true;
            const QString link = PersistentStoreCoordinator::linkTableName(*_model, entity,
                                                                           relationship, &isSource);
            if (!db.execute(
                    QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                        .arg(link, isSource ? QStringLiteral("src") : QStringLiteral("dst")),
                    {object->_primaryKey}, error))
                return false;
        }
    }
    return true;
}

// Tells the coordinator which tables this commit wrote and updates the context's own record of
// them. It must run while _inserted, _deleted and the change flags are still in place, so save
// calls it right after COMMIT and before settling anything.
void ManagedObjectContext::noteCommittedSave(const QList<ManagedObjectPtr> &updated)
{
    // The tables written, each with whether rows came or went or columns changed.
    QList<const EntityDescription *> entities;
    QList<bool> rowsChanged;
    const auto note = [&](const ManagedObject &object, bool changesRows) {
        const EntityDescription *entity = &object.entity();
        // The two lists run in parallel with one entry per entity. A later object can turn the
        // flag to true but never back, so one changed row is enough to mark the table.
        const qsizetype at = entities.indexOf(entity);
        if (at < 0) {
            entities.append(entity);
            rowsChanged.append(changesRows);
        } else if (changesRows) {
            rowsChanged[at] = true;
        }
    };
    for (const ManagedObjectPtr &object : std::as_const(_inserted))
        note(*object, true);
    for (const ManagedObjectPtr &object : std::as_const(_deleted))
        note(*object, true);
    for (const ManagedObjectPtr &object : updated)
        note(*object, changesColumns(*object));
    QList<quint64> before;
    const quint64 commit = _coordinator->noteCommit(entities, before);
    for (qsizetype i = 0; i < entities.size(); ++i) {
        TableWrites &writes = _tableWrites[entities[i]];
        // If this context knew commit 5, before is also 5 and only versions went up, the start of
        // its version-only span stays where it was. If before is 6, another commit came in
        // between, and the span starts again at this one. Changed rows or columns restart it too.
        if (rowsChanged[i] || writes.known != before[i])
            writes.onlyOwnVersionsSince = commit;
        writes.known = commit;
    }
}

// Runs an ordinary save with _deferSync set, which save passes to a guard on the connection for
// the length of the transaction. The flag is cleared again whether the save succeeded or not, so
// later saves are not affected.
bool ManagedObjectContext::saveDeferringSync(Error *error)
{
    _deferSync = true;
    const bool ok = save(error);
    _deferSync = false;
    return ok;
}

// Returns true without touching the store when there is nothing to save. On failure the error is
// filled in and the context keeps its pending changes. It must be called on the context's own
// thread.
bool ManagedObjectContext::save(Error *error)
{
    Q_ASSERT(QThread::currentThread() == _thread);
    // Has to come before hasChanges, so that changes still waiting to be processed count towards
    // this save.
    processPendingChanges();
    if (!hasChanges())
        return true;
    // Held until the function returns, so it covers the validation, the transaction, the settling
    // of the objects and the posting of the notification.
    std::lock_guard lock(*_coordinator);
    if (!_coordinator->hasStore()) {
        if (error)
            *error = contextError(ObjectStoreError::PersistentStoreSave,
                                  QStringLiteral("The coordinator has no store."));
        return false;
    }
    if (!validateForSave(error))
        return false;
    // Taken once, so that writing, noting the commit and settling all work on the same objects. A
    // different list after the commit would put _version out of step with the rows.
    const QList<ManagedObjectPtr> updated = updatedObjects();
    QList<ManagedObject *> assignedKeys;
    Error saveError;
    const QString path = _coordinator->storePath();
    const bool ok = _coordinator->withConnection([&](SqliteConnection &db) {
        // Nothing more goes on top of a damaged file.
        if (db.isDamaged()) {
            saveError = PersistentStoreCoordinator::damagedStoreError(
                path, QStringLiteral("nothing more is saved into it"));
            return false;
        }
        const SqliteConnection::DeferredSync deferSync(db, _deferSync);
        // IMMEDIATE takes SQLite's write lock at the start. No other connection can then change a
        // row between the version check in writeChanges and the UPDATE that relies on it.
        if (db.exec(QStringLiteral("BEGIN IMMEDIATE"), &saveError)) {
            if (writeChanges(db, updated, assignedKeys, &saveError)
                && db.exec(QStringLiteral("COMMIT"), &saveError)) {
                noteCommittedSave(updated);
                return true;
            }
            // Passes no error pointer, so the reason for the failure stays in saveError.
            db.exec(QStringLiteral("ROLLBACK"), nullptr);
        }
        // Damage may first show up during the write. The error is then replaced by the
        // damaged-store one, which carries the original description along.
        if (db.isDamaged())
            saveError = PersistentStoreCoordinator::damagedStoreError(
                path, saveError.localizedDescription());
        return false;
    });
    if (!ok) {
        // The rows were rolled back, so their keys mean nothing any more. With 0 restored, the
        // objects count as having no row and a later save can insert them afresh.
        for (ManagedObject *object : std::as_const(assignedKeys))
            object->_primaryKey = 0;
        qCWarning(lcObjectStore).noquote() << "Save failed:" << saveError.localizedDescription();
        if (error)
            *error = saveError;
        return false;
    }

    QList<ManagedObjectID> insertedIDs;
    QList<ManagedObjectID> updatedIDs;
    QList<ManagedObjectID> deletedIDs;
    // Makes the state just saved the new baseline of an object. It relies on all inserted objects
    // having their keys, because to-one keys and member lists are taken from the related objects.
    auto settle = [&](ManagedObject &object) {
        object.dropSnapshot();
        std::fill(object._changed.begin(), object._changed.end(), false);
        const EntityDescription &entity = object.entity();
        for (int i = 0; i < entity.relationships().size(); ++i) {
            auto &relation = object._relations[i];
            relation.changed = false;
            if (!entity.relationships()[i].toMany) {
                if (relation.loaded)
                    relation.key = relation.target ? relation.target->_primaryKey : 0;
                relation.snapshotKey = relation.key;
            } else if (relation.loaded && isManyToMany(entity, entity.relationships()[i])) {
                relation.snapshotMembers.clear();
                for (const ManagedObjectPtr &member : std::as_const(relation.members))
                    if (!member->_deleted)
                        relation.snapshotMembers.append(member->_primaryKey);
            }
        }
    };
    // The IDs are gathered only for a notification someone receives.
    const bool announce = NotificationCenter::defaultCenter().hasObservers(
        kManagedObjectContextDidSaveNotification, this);
    if (announce) {
        insertedIDs.reserve(_inserted.size());
        updatedIDs.reserve(updated.size());
        deletedIDs.reserve(_deleted.size());
    }
    _registered.reserve(_registered.size() + _inserted.size());
    // Each new key's slot is fetched into the cache a few objects ahead of its turn.
    constexpr qsizetype registerAhead = 16;
    for (qsizetype i = 0; i < _inserted.size(); ++i) {
        // Looks 16 objects ahead and stops near the end of the list, so the last 16 objects get no
        // prefetch. This affects speed only; the insert below does the actual registering.
        if (i + registerAhead < _inserted.size()) {
            const ManagedObject &next = *_inserted.at(i + registerAhead);
            _registered.prefetch(next._entity, next._primaryKey);
        }
        const ManagedObjectPtr &object = _inserted.at(i);
        object->_inserted = false;
        object->_version = 1;
        // New objects can be registered only now, because the entry is keyed by the primary key
        // and that is final only after the commit.
        _registered.insert(&object->entity(), object->_primaryKey, object);
        if (announce)
            insertedIDs.append(object->objectID());
        settle(*object);
    }
    for (const ManagedObjectPtr &object : updated) {
        // Mirrors the single raise of _opt in the database, whether by the full UPDATE or by the
        // version-only one. After a conflict, resolveConflict had already set _version to the
        // stored number, so adding 1 is right there too.
        object->_version += 1;
        settle(*object);
        if (announce)
            updatedIDs.append(object->objectID());
    }
    // Works on a copy, so the loop does not depend on what forgetObject does to the context's own
    // lists. Each ID is taken before its object is forgotten.
    const QList<ManagedObjectPtr> deleted = _deleted;
    for (const ManagedObjectPtr &object : deleted) {
        if (announce)
            deletedIDs.append(object->objectID());
        forgetObject(*object);
    }
    _inserted.clear();
    _insertedCounts.clear();
    _deleted.clear();
    // The _tracked flag goes together with membership in _changed, so both are cleared here. A
    // flag left set would no longer match the empty list.
    for (const ManagedObjectPtr &object : std::as_const(_changed))
        object->_tracked = false;
    _changed.clear();
    // Posted last, when the lists are empty and the versions settled, so a receiver that looks at
    // the context finds the state after the save. The notification carries object IDs and not the
    // objects themselves.
    if (announce)
        NotificationCenter::defaultCenter().post(kManagedObjectContextDidSaveNotification, this,
                                                 {{kInsertedObjectsKey, variantList(insertedIDs)},
                                                  {kUpdatedObjectsKey, variantList(updatedIDs)},
                                                  {kDeletedObjectsKey, variantList(deletedIDs)}});
    return true;
}

} // namespace zv
