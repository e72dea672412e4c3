/*
 * Runs fetches, counts, inserts, deletions and saves on the one context taken from the store stack
 * at construction. That pointer may be null, so the fetches and the count begin with a ready-made
 * "no store" error and clear it only once a context is there; a missing store and a failed request
 * then leave through the same logging branch. Template fetches, removal by identifier and saving
 * go through ZVExtensions, while entity fetches ask the context directly. Inserting and plain
 * removal do not save, so the caller follows them with save().
 */
#include "ZVDataUtils.h"

#include "ZVExtensions.h"
#include "ZVStoreLogging.h"
#include "ZVStoreStack.h"

#include "foundation/ErrorDomains.h"
#include "foundation/Logging.h"

using namespace zv;

namespace {

Error noStoreError()
{
    return Error::withDescription(kCocoaErrorDomain, CocoaError::FileReadCorruptFile,
                                  QStringLiteral("The local store is not available."));
}

} // namespace

// The context pointer is read once, here. If the stack has none at this moment, later calls keep
// taking their no-store branch even if the stack gains one. The defaults are held by reference and
// must outlive this object.
ZVDataUtils::ZVDataUtils(ZVStoreStack &stack, UserDefaults &defaults)
    : _managedObjectContext(stack.managedObjectContext())
    , _managedObjectModel(stack.managedObjectModel())
    , _defaults(defaults)
{}

ManagedObjectPtr ZVDataUtils::fetchFirstFor(qint64 identifier, const QString &templateName)
{
    Error error = noStoreError();
    ManagedObjectPtr object;
    if (_managedObjectContext) {
        error = Error();
        object = ZVExtensions::fetchFirstUsingTemplate(*_managedObjectContext, templateName,
                                                       {{"IDENTIFIER", identifier}}, &error);
    }
    // A null result with no log line means that nothing matched; with one, the store was missing
    // or the request failed.
    if (error)
        qCWarning(lcStore).noquote()
            << QStringLiteral("[%1] (fetchFirstFor:usingTemplate:): %2 - %3")
                   .arg(className(), templateName, error.localizedDescription());
    return object;
}

qint64 ZVDataUtils::countFor(qint64 identifier, const QString &templateName)
{
    const QString user = _defaults.stringForKey("trackmoorUsername");
    // Tested before the context, so without an account the answer is 0 even when there is no
    // store. ZVExtensions::countFor asks for "*" in the same case.
    if (user.isEmpty())
        return 0;
    Error error = noStoreError();
    // Stays -1 when there is no context or the template gives no request, so the test below
    // catches both even if no error was filled in.
    qint64 count = -1;
    if (_managedObjectContext) {
        error = Error();
        auto request = _managedObjectContext->managedObjectModel().fetchRequestFromTemplate(
            templateName, {{"IDENTIFIER", identifier}, {"USER", user}}, &error);
        if (request)
            count = _managedObjectContext->countForFetchRequest(*request, &error);
    }
    if (error || count < 0) {
        qCWarning(lcStore).noquote()
            << QStringLiteral("[%1] (countFor:usingTemplate): %2 - %3")
                   .arg(className(), templateName, error.localizedDescription());
        return -1;
    }
    return count;
}

QList<ManagedObjectPtr> ZVDataUtils::fetchForEntity(const QString &entityName,
                                                    const Predicate &predicate)
{
    // Without a context the list stays empty, which a caller can tell from "no match" only by the
    // log.
    Error error = noStoreError();
    QList<ManagedObjectPtr> objects;
    if (_managedObjectContext) {
        error = Error();
        objects = _managedObjectContext->executeFetchRequest(
            FetchRequest::forEntity(entityName, predicate), &error);
    }
    if (error)
        qCWarning(lcStore).noquote()
            << QStringLiteral("[%1] (fetchForEntity:usingPredicate:): (%2) %3 - %4")
                   .arg(className(), entityName, predicate.description(),
                        error.localizedDescription());
    return objects;
}

QList<ManagedObjectPtr> ZVDataUtils::fetchAllForEntity(const QString &entityName)
{
    Error error = noStoreError();
    QList<ManagedObjectPtr> objects;
    if (_managedObjectContext) {
        error = Error();
        objects = _managedObjectContext->executeFetchRequest(FetchRequest::forEntity(entityName),
                                                             &error);
    }
    if (error)
        qCWarning(lcStore).noquote()
            << QStringLiteral("[%1] (fetchAllForEntity): %2 - %3")
                   .arg(className(), entityName, error.localizedDescription());
    return objects;
}

ManagedObjectPtr ZVDataUtils::managedObjectForEntity(const QString &entityName)
{
    // Null without a store, so callers must test the result before they fill it in.
    return _managedObjectContext ? _managedObjectContext->insertNewObjectForEntity(entityName)
                                 : nullptr;
}

void ZVDataUtils::removeManagedObject(const ManagedObjectPtr &object)
{
    if (_managedObjectContext)
        _managedObjectContext->deleteObject(object);
}

void ZVDataUtils::removeManagedObjects(const QList<ManagedObjectPtr> &objects)
{
    // Goes through the single removal for its null test on the context; without a store the loop
    // does nothing.
    for (const ManagedObjectPtr &object : objects)
        removeManagedObject(object);
}

bool ZVDataUtils::removeItemWithIdentifier(qint64 identifier, const QString &itemDescription,
                                           const QString &templateName)
{
    // The helper below takes the context by reference, so the null case has to end here.
    if (!_managedObjectContext) {
        qCWarning(lcStore).noquote()
            << QStringLiteral("[%1] (removeItem:usingTemplate:): %2 - %3")
                   .arg(className(), itemDescription, noStoreError().localizedDescription());
        return false;
    }
    // This saves as well as deletes, so changes already pending in the context are written along
    // with the removal.
    return ZVExtensions::removeItemWithIdentifier(*_managedObjectContext, identifier,
                                                  itemDescription, templateName);
}

bool ZVDataUtils::save()
{
    if (!_managedObjectContext) {
        const Error error = noStoreError();
        qCWarning(lcStore).noquote()
            << QStringLiteral("[%1] (save): %2").arg(className(), error.localizedDescription());
        // ZVExtensions::save presents its own failures but needs a context to run on, so the
        // missing store is presented from here.
        ZVExtensions::presentError(error);
        return false;
    }
    return ZVExtensions::save(*_managedObjectContext);
}
