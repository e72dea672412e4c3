/*
 * Gives each model object its store identifier, its access time and the base steps of reading,
 * copying and archiving that subclasses extend. Reading runs through initWithElement, which takes
 * over what create() has already set and reads the rest from the element. Copying runs through
 * copyObject, which asks the subclass for an empty object and then for its fields. The identifier
 * is guarded by the object's lock, while the access time is atomic and comes from one clock shared
 * by the whole process.
 */
#include "ZVCacheable.h"

#include "ZVStringAdditions.h"

#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"

#include <QDateTime>

namespace {

qint64 systemClock()
{
    return QDateTime::currentSecsSinceEpoch();
}

std::atomic<ZVCacheable::Clock> &clockSlot()
{
    static std::atomic<ZVCacheable::Clock> clock{&systemClock};
    return clock;
}

} // namespace

ZVCacheable::ZVCacheable()
    : _lastAccessedTime(now())
{}

ZVCacheable::ZVCacheable(zv::KeyedUnarchiver &)
    : _lastAccessedTime(0)
{}

ZVCacheable::~ZVCacheable() = default;

std::optional<qint64> ZVCacheable::identifierOfElement(const zv::XmlNode &element)
{
    std::string_view text;
    switch (element.attributeInPlace("id", &text)) {
    case zv::XmlNode::InPlace::Text:
        if (const std::optional<qint64> identifier = ZVText::leadingIntegerInPlace(text))
            return identifier;
        // Text that gives no integer in place is not a final answer: it goes on to the QString
        // reading below, like a value that cannot be read in place.
        break;
    case zv::XmlNode::InPlace::Missing:
        return std::nullopt;
    case zv::XmlNode::InPlace::Other:
        break;
    }
    const QString identifierText = element.attribute("id");
    if (identifierText.isNull())
        return std::nullopt;
    return ZVText::leadingInteger(identifierText);
}

void ZVCacheable::initWithElement(const zv::XmlNode &element, bool useCache)
{
    // The two marks left by create() are used once and cleared, so a second initWithElement on the
    // same object reads the identifier and the clock again. An element without an identifier
    // leaves the present one as it was.
    if (_identifierRead) {
        _identifierRead = false;
    } else if (const std::optional<qint64> identifier = identifierOfElement(element)) {
        QMutexLocker locker(fieldLock());
        _identifier = identifier;
    }
    setUseCache(useCache);
    if (_accessTimeSet)
        _accessTimeSet = false;
    else
        setLastAccessedTime(now());
}

qint64 ZVCacheable::identifier() const
{
    QMutexLocker locker(fieldLock());
    return _identifier.value_or(0);
}

bool ZVCacheable::hasIdentifier() const
{
    QMutexLocker locker(fieldLock());
    return _identifier.has_value();
}

std::optional<qint64> ZVCacheable::identifierValue() const
{
    QMutexLocker locker(fieldLock());
    return _identifier;
}

void ZVCacheable::setIdentifier(qint64 identifier)
{
    QMutexLocker locker(fieldLock());
    _identifier = identifier;
}

void ZVCacheable::setIdentifierValue(std::optional<qint64> identifier)
{
    QMutexLocker locker(fieldLock());
    _identifier = identifier;
}

void ZVCacheable::validateForElement(const zv::XmlNode &) {}

bool ZVCacheable::isComplete() const
{
    return true;
}

ZVCacheablePtr ZVCacheable::copyObject() const
{
    // makeEmpty must answer the receiver's own class, because overrides of copyFieldsTo cast the
    // copy to that class.
    ZVCacheablePtr copy = makeEmpty();
    copyFieldsTo(*copy);
    return copy;
}

void ZVCacheable::visitReferences(ZVReferenceVisitor &visitor) const
{
    QMutexLocker locker(fieldLock());
    visitReferencesLocked(visitor);
}

void ZVCacheable::visitReferencesLocked(ZVReferenceVisitor &) const {}

void ZVCacheable::dropReferences() {}

ZVCacheablePtr ZVCacheable::makeEmpty() const
{
    return std::make_shared<ZVCacheable>();
}

void ZVCacheable::copyFieldsTo(ZVCacheable &copy) const
{
    copy.setIdentifierValue(identifierValue());
    copy.setLastAccessedTime(now());
}

void ZVCacheable::setClock(Clock clock)
{
    // A null clock brings the system clock back.
    clockSlot().store(clock ? clock : &systemClock);
}

qint64 ZVCacheable::now()
{
    return clockSlot().load()();
}

QString ZVCacheable::archiveClassName() const
{
    return QStringLiteral("ZVCacheable");
}

QStringList ZVCacheable::archiveClassHierarchy() const
{
    static const QStringList hierarchy{QStringLiteral("ZVCacheable"), QStringLiteral("NSObject")};
    return hierarchy;
}

void ZVCacheable::encodeWithCoder(zv::KeyedArchiver &) const {}
