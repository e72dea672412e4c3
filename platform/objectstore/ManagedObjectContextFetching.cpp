// Fetches and counts of a context: the store's rows merged with the context's unsaved changes,
// and the fetch repeated per batch that reads as little as it can.
#include "ManagedObjectContext.h"

#include "ManagedObjectContextSupport.h"

#include <QSet>

#include <algorithm>

namespace zv {

using namespace objectcontext;

// Each fetch and count here starts with this check, so an unknown entity, a bad predicate or a bad
// sort key is refused before the store is asked for rows. On false the outputs may be partly
// filled: with a bad sort key, the entity, clause and bindings are already set.
bool ManagedObjectContext::validateFetch(const FetchRequest &request,
                                         const EntityDescription **entity, QString *where,
                                         QVariantList *bindings, Error *error) const
{
    *entity = _model->entity(request.entityName);
    if (!*entity) {
        if (error)
            *error = contextError(ObjectStoreError::Fetch,
                                  QStringLiteral("No entity named %1").arg(request.entityName));
        return false;
    }
    // Checked while its bindings are gathered (one walk over the tree).
    *where = request.predicate.validatedSql(**entity, *bindings, error);
    // Null, not merely empty, marks a refused predicate; an empty clause that is not null passes.
    // The error was handed down, so none is set here.
    if (where->isNull())
        return false;
    for (const FetchSortDescriptor &sort : request.sortDescriptors) {
        const AttributeDescription *attribute = (*entity)->attribute(sort.key);
        // Callers put the sort key into the ORDER BY text, so it must name an attribute of the
        // entity. A relationship name finds no attribute and is refused too.
        if (!attribute || attribute->type == AttributeType::Transformable) {
            if (error)
                *error = contextError(
                    ObjectStoreError::Fetch,
                    QStringLiteral("Cannot sort %1 by %2").arg(request.entityName, sort.key));
            return false;
        }
    }
    return true;
}

// Decides whether the store alone can answer for the entity. When this is false, fetches and
// counts leave filtering, ordering and limiting to SQL; when true, they merge unsaved state in
// memory.
bool ManagedObjectContext::hasLocalChangesFor(const EntityDescription &entity) const
{
    auto any = [&](const QList<ManagedObjectPtr> &objects) {
        for (const ManagedObjectPtr &object : objects)
            if (&object->entity() == &entity)
                return true;
        return false;
    };
    if (_insertedCounts.contains(&entity) || any(_deleted))
        return true;
    // An object changed only in its relationships does not count, so it alone leaves the fetch on
    // the path that reads just the store.
    for (const ManagedObjectPtr &object : _changed)
        if (&object->entity() == &entity && object->hasAttributeChanges())
            return true;
    return false;
}

// In-memory counterpart of the SQL clause from validateFetch, for objects whose current values the
// store does not have yet.
bool ManagedObjectContext::evaluate(const Predicate &predicate, const ManagedObject &object) const
{
    return predicate.evaluate(object.entity(),
                              [&](const QString &key) { return object.storedValueForKey(key); });
}

void ManagedObjectContext::sortObjects(QList<ManagedObjectPtr> &objects,
                                       const QList<FetchSortDescriptor> &sort) const
{
    if (sort.isEmpty())
        return;
    // The sort is stable, so objects equal under every descriptor keep the order they were
    // gathered in. A later descriptor is consulted only on a tie: sorting by name, then by age
    // descending, two equal names give 0, and ages 30 and 20 then put 30 first.
    std::stable_sort(
        objects.begin(), objects.end(), [&](const ManagedObjectPtr &a, const ManagedObjectPtr &b) {
            for (const FetchSortDescriptor &descriptor : sort) {
                const int c = compareStoredValues(a->storedValueForKey(descriptor.key),
                                                  b->storedValueForKey(descriptor.key));
                if (c != 0)
                    return descriptor.ascending ? c < 0 : c > 0;
            }
            // Full ties must answer false both ways, as std::stable_sort requires a strict
            // ordering.
            return false;
        });
}

// Takes one of two routes: with nothing unsaved to consider, SQL does all the work; otherwise the
// matching rows are corrected by the context's changes, then sorted and cut here. An empty list
// can mean no match or a failure, which only the error tells apart.
QList<ManagedObjectPtr> ManagedObjectContext::executeFetchRequest(const FetchRequest &request,
                                                                  Error *error)
{
    Q_ASSERT(QThread::currentThread() == _thread);
    const EntityDescription *entity = nullptr;
    QString where;
    QVariantList bindings;
    if (!validateFetch(request, &entity, &where, &bindings, error))
        return {};
    QList<ManagedObjectPtr> results;
    if (!request.includesPendingChanges || !hasLocalChangesFor(*entity)) {
        QString order = contextPrimaryKeyOrder();
        if (!request.sortDescriptors.isEmpty()) {
            QStringList keys;
            for (const FetchSortDescriptor &sort : request.sortDescriptors)
                keys.append(quoted(sort.key)
                            + (sort.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC")));
            // The primary key comes last to break ties, so rows with equal sort values come in a
            // fixed order and a limit cuts at the same place each time.
            keys.append(order);
            order = keys.join(QStringLiteral(", "));
        }
        if (!_coordinator->visitRows(
                *entity, where, bindings, order, request.fetchLimit,
                [&](qint64 primaryKey, qint64 version, const SqliteConnection::Row &row) {
                    results.append(objectForReadRow(*entity, primaryKey, version, row));
                    return true;
                },
                error))
            return {};
        return results;
    }
    QList<ManagedObjectPtr> stored;
    // Read without limit or requested order, because unsaved changes can still remove or add
    // results. With a limit of 2, rows 1, 2 and 3 matching and 1 deleted here, a limit in SQL
    // would yield only 2, although 3 belongs in the answer as well.
    if (!_coordinator->visitRows(
            *entity, where, bindings, contextPrimaryKeyOrder(), 0,
            [&](qint64 primaryKey, qint64 version, const SqliteConnection::Row &row) {
                stored.append(objectForReadRow(*entity, primaryKey, version, row));
                return true;
            },
            error))
        return {};
    QSet<const ManagedObject *> included;
    for (const ManagedObjectPtr &object : std::as_const(stored)) {
        // SQL matched the stored values. An object updated here must match again with its current
        // ones, while an unchanged object needs no second test.
        if (object->_deleted || (object->isUpdated() && !evaluate(request.predicate, *object)))
            continue;
        included.insert(object.get());
        results.append(object);
    }
    // The opposite case: the stored row did not match but the unsaved values do. The included set
    // keeps out objects already taken from the rows.
    for (const ManagedObjectPtr &object : std::as_const(_changed))
        if (&object->entity() == entity && object->isUpdated() && !included.contains(object.get())
            && evaluate(request.predicate, *object))
            results.append(object);
    for (const ManagedObjectPtr &object : std::as_const(_inserted))
        if (&object->entity() == entity && evaluate(request.predicate, *object))
            results.append(object);
    sortObjects(results, request.sortDescriptors);
    // Cut only after sorting, so that the objects kept are the first in the requested order.
    if (request.fetchLimit > 0 && results.size() > request.fetchLimit)
        results.resize(request.fetchLimit);
    return results;
}

// Refreshes an answer the caller keeps between calls, by the cheapest way that holds: no query if
// nothing relevant was written, then keys and versions only, then the full fetch. On failure the
// answer is cleared, so no old objects remain beside an error.
bool ManagedObjectContext::executeRepeatedFetchRequest(const FetchRequest &request,
                                                       RepeatedFetchAnswer &answer, Error *error)
{
    Q_ASSERT(QThread::currentThread() == _thread);
    QList<ManagedObjectPtr> &objects = answer.objects;
    std::vector<qint64> &versions = answer.versions;
    const auto fail = [&] {
        answer.clear();
        return false;
    };
    const EntityDescription *entity = nullptr;
    QString where;
    QVariantList bindings;
    if (!validateFetch(request, &entity, &where, &bindings, error))
        return fail();
    QStringList orderKeys;
    for (const FetchSortDescriptor &sort : request.sortDescriptors)
        orderKeys.append(quoted(sort.key)
                         + (sort.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC")));
    orderKeys.append(QStringLiteral("\"_pk\""));
    const QString order = orderKeys.join(QStringLiteral(", "));
    // The old answer can stand in without a query only if it came from the store alone and every
    // part that shapes the SQL is equal, bindings and limit included.
    const bool sameRequest = answer._readFromStore && answer._entity == entity
                             && answer._limit == request.fetchLimit && answer._where == where
                             && answer._order == order && answer._bindings == bindings;
    // Cleared up front and set again only by answered(). An answer from the full fetch therefore
    // never qualifies for the shortcut without a query on the next call.
    answer._readFromStore = false;
    if (!hasLocalChangesFor(*entity)) {
        // Read first: a write after it shows as a newer write next time.
        const quint64 lastWrite = _coordinator->lastWrite(*entity);
        TableWrites &writes = _tableWrites[entity];
        const auto answered = [&] {
            // A write number this context had not accounted for restarts the span in which only
            // its own versions changed. With known 5 and a last write of 8, both fields become 8,
            // and an answer read at 6 no longer qualifies for reuse.
            if (writes.known != lastWrite) {
                writes.known = lastWrite;
                writes.onlyOwnVersionsSince = lastWrite;
            }
            answer._entity = entity;
            answer._where = where;
            answer._bindings = bindings;
            answer._order = order;
            answer._limit = request.fetchLimit;
            answer._readAt = lastWrite;
            answer._readFromStore = true;
            return true;
        };
        // Both tests are needed. If another request has already moved known and
        // onlyOwnVersionsSince to 9, known equals the last write again, but an answer read at 8
        // predates that write and must be checked against the store.
        if (sameRequest && writes.known == lastWrite
            && answer._readAt >= writes.onlyOwnVersionsSince) {
            // No row came or went and no column changed: the same objects, at the versions
            // this context's saves gave them.
            for (qsizetype i = 0; i < objects.size(); ++i)
                versions[size_t(i)] = objects.at(i)->_version;
            return answered();
        }
        // Each row is matched first against the previous answer's object at its place (a
        // repeated fetch mostly answers the same objects), then against the identity map.
        // An object leaves the map only through forgetObject, which clears its context.
        const qsizetype previous = objects.size();
        qsizetype count = 0;
        bool held = true;
        const bool read = _coordinator->fetchRowVersions(
            *entity, where, bindings, order, request.fetchLimit,
            [&](qint64 primaryKey, qint64 version) {
                const ManagedObject *hint = count < previous ? objects.at(count).get() : nullptr;
                // The context is compared because a forgotten object may still be held by the old
                // answer. The version must match too, or the object's values would be older than
                // the row.
                if (!(hint && hint->_context == this && hint->_entity == entity
                      && hint->_primaryKey == primaryKey && hint->_version == version
                      && !hint->_inserted)) {
                    const ManagedObjectPtr *found = _registered.find(entity, primaryKey);
                    // This query brings only keys and versions, so a row with no registered object
                    // at that version cannot be answered from memory. Returning false stops the
                    // reading, and held tells this stop apart from a failed read.
                    if (!found || (*found)->_version != version) {
                        held = false;
                        return false;
                    }
                    if (count < previous)
                        objects[count] = *found;
                    else
                        objects.append(*found);
                }
                if (size_t(count) < versions.size())
                    versions[size_t(count)] = version;
                else
                    versions.push_back(version);
                ++count;
                return true;
            },
            error);
        if (!read)
            return fail();
        if (held) {
            // Drops what is left of a longer previous answer: after 5 objects and now 3 rows,
            // entries 4 and 5 go.
            objects.resize(count);
            versions.resize(size_t(count));
            return answered();
        }
    }
    // Rows read for the first time, saved elsewhere since, or unsaved changes: the full fetch.
    Error fetchError;
    objects = executeFetchRequest(request, &fetchError);
    if (fetchError) {
        if (error)
            *error = fetchError;
        return fail();
    }
    versions.resize(size_t(objects.size()));
    for (qsizetype i = 0; i < objects.size(); ++i) {
        const ManagedObject &object = *objects.at(i);
        // Unsaved state has no stored version of its own, so -1 is given in place of the version
        // the object was read at.
        versions[size_t(i)] = object._inserted || object.hasChanges() ? -1 : object._version;
    }
    return true;
}

// Counts without building objects for the matching rows, and returns -1 on failure. With unsaved
// changes it starts from the matching stored keys and corrects the number object by object.
qint64 ManagedObjectContext::countForFetchRequest(const FetchRequest &request, Error *error)
{
    Q_ASSERT(QThread::currentThread() == _thread);
    const EntityDescription *entity = nullptr;
    QString where;
    QVariantList bindings;
    if (!validateFetch(request, &entity, &where, &bindings, error))
        return -1;
    qint64 count = 0;
    if (!hasLocalChangesFor(*entity)) {
        count = _coordinator->countRows(*entity, where, bindings, error);
    } else {
        QSet<qint64> keys;
        // The keys are needed rather than a number, to know for each changed object whether its
        // row was already counted.
        if (!_coordinator->fetchPrimaryKeys(*entity, where, bindings, keys, error))
            return -1;
        count = keys.size();
        auto adjust = [&](const QList<ManagedObjectPtr> &objects) {
            for (const ManagedObjectPtr &object : objects) {
                // Without a primary key there is no row to correct for; inserted objects are
                // counted in their own loop below.
                if (&object->entity() != entity || object->_primaryKey == 0)
                    continue;
                const bool stored = keys.contains(object->_primaryKey);
                const bool matches
                    = !object->_deleted
                      && (!object->isUpdated() ? stored : evaluate(request.predicate, *object));
                // Adds the difference between now and the store: a stored match that no longer
                // matches or is deleted gives 0 - 1 = -1, a new match gives 1 - 0 = +1, and an
                // unchanged verdict gives 0.
                count += int(matches) - int(stored);
            }
        };
        QList<ManagedObjectPtr> touched = _changed;
        // Only untracked deleted objects are added, since one that is also in the changed list
        // would have its row subtracted twice.
        for (const ManagedObjectPtr &object : std::as_const(_deleted))
            if (!object->_tracked)
                touched.append(object);
        adjust(touched);
        for (const ManagedObjectPtr &object : std::as_const(_inserted))
            if (&object->entity() == entity && evaluate(request.predicate, *object))
                ++count;
    }
    // The limit comes after all corrections, so the count agrees with the size of the fetched
    // list: 12 matches with a limit of 10 give 10. A negative count is a failure and passes
    // through.
    if (count >= 0 && request.fetchLimit > 0)
        count = std::min<qint64>(count, request.fetchLimit);
    return count;
}

} // namespace zv
