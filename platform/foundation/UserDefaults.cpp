/*
 * Keeps two layers of settings, the user's values over registered defaults, and answers each typed
 * getter from the merged lookup. A change updates the map and a generation counter under the
 * values lock, asks the writer thread for a write, then calls observers with that lock released.
 * The writer copies the map, replaces the file and records which generation it wrote, so a write
 * with nothing new does nothing. Locks nest in one order, the write lock before the values lock.
 * Once finishWriting() has run, changes are written on the thread that makes them.
 */
#include "UserDefaults.h"

#include "ErrorDomains.h"
#include "Folders.h"
#include "Logging.h"
#include "PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <cstdlib>

namespace zv {

namespace {

constexpr QLatin1StringView kClassName{"UserDefaults"};

// Counts just these three type ids. A plain Int would not pass, so the getters depend on values
// being normalized before they are stored.
bool isNumber(const QVariant &value)
{
    const int id = value.metaType().id();
    return id == QMetaType::LongLong || id == QMetaType::Double || id == QMetaType::Bool;
}

} // namespace

UserDefaults &UserDefaults::standard()
{
    // Made on first use and never destroyed, as objects destroyed at exit may still use it.
    static UserDefaults *instance = [] {
        Error error;
        const QString folder = applicationConfigFolder(&error);
        if (folder.isEmpty()) {
            ZV_LOG_CLASS(lcFoundation, kClassName, QStringLiteral("standard"),
                         QStringLiteral("no configuration folder, keeping settings in memory: %1")
                             .arg(error.localizedDescription()));
            // With an empty path there is no file to write, so this store needs neither of the
            // exit hooks set below.
            return new UserDefaults(QString());
        }
        auto *defaults = new UserDefaults(folder + QStringLiteral("/Zarvel.plist"));
        // What is unwritten is written when the application object goes, while everything a
        // run set up still exists, or else when the process ends. The category a failed write
        // logs to is made first, so that it outlives the exit handler.
        lcFoundation();
        qAddPostRoutine([] { instance->finishWriting(); });
        // Both hooks may run: the second finds no writer thread left and writes just what changed
        // since the first.
        std::atexit([] { instance->finishWriting(); });
        return defaults;
    }();
    return *instance;
}

UserDefaults::UserDefaults(const QString &filePath)
    : _filePath(filePath)
{
    readFile();
}

UserDefaults::~UserDefaults()
{
    // Joins the writer thread before the members go; destroying a std::thread that is still
    // joinable would terminate the program.
    finishWriting();
}

void UserDefaults::readFile()
{
    // Changes not yet written go to the file first, so that reading it loses none of them;
    // and while the write lock is held, no write replaces the file being read. Same lock
    // order as writeIfNeeded: the write lock, then the values.
    QMutexLocker writeLocker(&_writeMutex);
    // Does nothing when called from the constructor, as both generations are still 0.
    writeIfNeededLocked(nullptr);
    // Stays empty when the file is missing or unreadable, so the store then starts with registered
    // defaults alone.
    QVariantMap values;
    if (!_filePath.isEmpty() && QFileInfo::exists(_filePath)) {
        Error error;
        const QVariant plist = PropertyListSerialization::readFile(_filePath, &error);
        if (!error && plist.metaType().id() == QMetaType::QVariantMap) {
            values = plist.toMap();
        } else {
            // Keep the unreadable file beside the new one instead of overwriting it unseen.
            const QString aside = keepUnreadableFileAside(_filePath);
            ZV_LOG_CLASS(lcFoundation, kClassName, QStringLiteral("readFile"),
                         QStringLiteral("unreadable settings file %1 kept as %2: %3")
                             .arg(_filePath, aside,
                                  error ? error.localizedDescription()
                                        : QStringLiteral("not a dictionary")));
        }
    }
    // Taken just for the swap, so other threads can go on reading the old values while the file is
    // parsed.
    QMutexLocker locker(&_mutex);
    _values = values;
    // What was just read is what the file holds.
    ++_generation;
    _writtenGeneration = _generation;
}

QVariant UserDefaults::effectiveValue(const QString &key) const
{
    const auto it = _values.constFind(key);
    if (it != _values.cend())
        return it.value();
    return _registered.value(key);
}

void UserDefaults::registerDefaults(const QVariantMap &defaults)
{
    std::vector<Change> changes;
    {
        QMutexLocker locker(&_mutex);
        for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
            bool ok = true;
            const QVariant value = PropertyListSerialization::normalized(it.value(), &ok);
            if (!ok) {
                ZV_LOG_CLASS(lcFoundation, kClassName, QStringLiteral("registerDefaults"),
                             QStringLiteral("%1 is not a property-list value").arg(it.key()));
                // A bad entry is skipped by itself; the remaining defaults are still registered.
                continue;
            }
            // Compares what a reader would see before and after. If the user has 3 and the default
            // goes from 5 to 7, the effective value stays 3 and no observer is called.
            const QVariant before = effectiveValue(it.key());
            _registered.insert(it.key(), value);
            const QVariant after = effectiveValue(it.key());
            if (before != after)
                changes.push_back({it.key(), after});
        }
    }
    notify(changes);
}

bool UserDefaults::registerDefaultsFromResource(const QString &path, Error *error)
{
    Error readError;
    const QVariant plist = PropertyListSerialization::readFile(path, &readError);
    if (readError || plist.metaType().id() != QMetaType::QVariantMap) {
        // The file was read without error but its top level is something other than a dictionary,
        // so an error has to be made here.
        if (!readError) {
            readError
                = Error::withDescription(kCocoaErrorDomain, CocoaError::PropertyListReadCorrupt,
                                         QStringLiteral("The defaults in “%1” are not a "
                                                        "dictionary.")
                                             .arg(path));
        }
        ZV_LOG_CLASS(lcFoundation, kClassName, QStringLiteral("registerDefaultsFromResource"),
                     readError.localizedDescription());
        if (error)
            *error = readError;
        return false;
    }
    registerDefaults(plist.toMap());
    // Clears whatever an earlier call left in the caller's error. Entries refused by
    // registerDefaults() are logged there and do not turn this into a failure.
    if (error)
        *error = Error();
    return true;
}

QVariantMap UserDefaults::registeredDefaults() const
{
    QMutexLocker locker(&_mutex);
    return _registered;
}

QVariant UserDefaults::objectForKey(const QString &key) const
{
    QMutexLocker locker(&_mutex);
    return effectiveValue(key);
}

QString UserDefaults::stringForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    const int id = value.metaType().id();
    if (id == QMetaType::QString)
        return value.toString();
    // Tested before isNumber(), which also accepts bools: QVariant would turn a bool into "true"
    // or "false" rather than "1" or "0".
    if (id == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (isNumber(value))
        return value.toString();
    return QString();
}

bool UserDefaults::boolForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    const int id = value.metaType().id();
    if (id == QMetaType::Bool)
        return value.toBool();
    if (isNumber(value))
        return value.toDouble() != 0.0;
    if (id == QMetaType::QString) {
        // Strings other than the two words count by their integer value: " 12 " is true, while
        // "0", "no" and "0.5" are false because they give 0 or fail to parse. A stored real 0.5,
        // by contrast, is true through the number branch above.
        const QString text = value.toString().trimmed();
        return text.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0
               || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
               || text.toLongLong() != 0;
    }
    return false;
}

qint64 UserDefaults::integerForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    const int id = value.metaType().id();
    if (id == QMetaType::LongLong || id == QMetaType::Bool)
        return value.toLongLong();
    if (id == QMetaType::Double)
        return qint64(value.toDouble());
    if (id == QMetaType::QString) {
        bool ok = false;
        const QString text = value.toString().trimmed();
        // Tried as an integer first, so that large values stay exact: "9007199254740993" would be
        // rounded if it went through a double. "3.9" fails here, parses as a real below and is cut
        // to 3; "abc" fails both and gives 0.
        const qint64 integer = text.toLongLong(&ok);
        if (ok)
            return integer;
        const double real = text.toDouble(&ok);
        return ok ? qint64(real) : 0;
    }
    return 0;
}

double UserDefaults::doubleForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    if (isNumber(value))
        return value.toDouble();
    if (value.metaType().id() == QMetaType::QString)
        return value.toString().trimmed().toDouble();
    return 0.0;
}

QVariantList UserDefaults::arrayForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    return value.metaType().id() == QMetaType::QVariantList ? value.toList() : QVariantList();
}

QStringList UserDefaults::stringArrayForKey(const QString &key) const
{
    QStringList result;
    const QVariantList list = arrayForKey(key);
    for (const QVariant &entry : list) {
        // All or nothing: one entry that is not a string, as in ("a", 1), makes the whole result
        // empty instead of being left out.
        if (entry.metaType().id() != QMetaType::QString)
            return {};
        result.append(entry.toString());
    }
    return result;
}

QVariantMap UserDefaults::dictionaryForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    return value.metaType().id() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

QByteArray UserDefaults::dataForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    return value.metaType().id() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
}

bool UserDefaults::setObject(const QVariant &value, const QString &key)
{
    if (!value.isValid()) {
        removeObjectForKey(key);
        return true;
    }
    bool ok = true;
    const QVariant normal = PropertyListSerialization::normalized(value, &ok);
    if (!ok) {
        ZV_LOG_CLASS(lcFoundation, kClassName, QStringLiteral("setObject"),
                     QStringLiteral("%1: a %2 is not a property-list value")
                         .arg(key, QString::fromLatin1(value.metaType().name())));
        return false;
    }
    std::vector<Change> changes;
    {
        QMutexLocker locker(&_mutex);
        const QVariant before = effectiveValue(key);
        const auto existing = _values.constFind(key);
        // The type is compared too, because QVariant finds true and the integer 1 equal although
        // they are different property-list values. An identical value ends here, with no write and
        // no notification.
        if (existing != _values.cend() && existing.value() == normal
            && existing.value().metaType() == normal.metaType())
            return true;
        _values.insert(key, normal);
        ++_generation;
        // Storing and notifying are decided separately. Setting 5 where the registered default is
        // already 5 stores and writes a user value, but readers see no change, so observers are
        // not called.
        if (before != normal || before.metaType() != normal.metaType())
            changes.push_back({key, normal});
    }
    // Both calls come after the values lock is released: a write takes that lock itself, and an
    // observer may call back into the store. QMutex is not recursive, so either would deadlock
    // under it.
    scheduleWrite();
    notify(changes);
    return true;
}

void UserDefaults::removeObjectForKey(const QString &key)
{
    std::vector<Change> changes;
    {
        QMutexLocker locker(&_mutex);
        // A key with just a registered default has nothing to remove; the default stays.
        if (!_values.contains(key))
            return;
        const QVariant before = effectiveValue(key);
        _values.remove(key);
        ++_generation;
        // With the user's value gone, this is the registered default, or null if there is none.
        const QVariant after = effectiveValue(key);
        if (before != after || before.metaType() != after.metaType())
            changes.push_back({key, after});
    }
    scheduleWrite();
    notify(changes);
}

bool UserDefaults::hasUserValueForKey(const QString &key) const
{
    QMutexLocker locker(&_mutex);
    return _values.contains(key);
}

QVariantMap UserDefaults::persistentValues() const
{
    QMutexLocker locker(&_mutex);
    return _values;
}

QVariantMap UserDefaults::dictionaryRepresentation() const
{
    QMutexLocker locker(&_mutex);
    QVariantMap merged = _registered;
    // Inserted over the copy of the defaults, so the user's value wins where both have the key.
    for (auto it = _values.cbegin(); it != _values.cend(); ++it)
        merged.insert(it.key(), it.value());
    return merged;
}

bool UserDefaults::synchronize(Error *error)
{
    return writeIfNeeded(error);
}

void UserDefaults::reload()
{
    QVariantMap before;
    {
        QMutexLocker locker(&_mutex);
        before = _values;
    }
    // Only keys the user's values touch can change.
    QStringList keys = before.keys();
    readFile();
    std::vector<Change> changes;
    {
        QMutexLocker locker(&_mutex);
        // The list already has the old keys, which covers values the file no longer holds; this
        // adds the new ones. With {A: 1} before and {B: 2} in the file, A is compared as 1 against
        // its default and B as its default against 2.
        for (auto it = _values.cbegin(); it != _values.cend(); ++it) {
            if (!before.contains(it.key()))
                keys.append(it.key());
        }
        for (const QString &key : std::as_const(keys)) {
            const QVariant old = before.contains(key) ? before.value(key) : _registered.value(key);
            const QVariant now = effectiveValue(key);
            if (old != now || old.metaType() != now.metaType())
                changes.push_back({key, now});
        }
    }
    notify(changes);
}

bool UserDefaults::writeIfNeeded(Error *error)
{
    if (_filePath.isEmpty())
        return true;
    // Waits for a write in progress. If that write already covered the latest change, the
    // generation test then finds nothing left to do.
    QMutexLocker writeLocker(&_writeMutex);
    return writeIfNeededLocked(error);
}

bool UserDefaults::writeIfNeededLocked(Error *error)
{
    if (_filePath.isEmpty())
        return true;
    QVariantMap snapshot;
    quint64 generation = 0;
    {
        // Values and generation are copied together so that they match, and the lock is dropped
        // before the disk is touched, so a slow write does not hold up readers or changes.
        QMutexLocker locker(&_mutex);
        snapshot = _values;
        generation = _generation;
    }
    if (generation <= _writtenGeneration)
        return true;
    const QFileInfo info(_filePath);
    QDir().mkpath(info.absolutePath());
    Error writeError;
    if (!PropertyListSerialization::writeFile(_filePath, snapshot, PropertyListFormat::Xml,
                                              &writeError)) {
        ZV_LOG_CLASS(lcFoundation, kClassName, QStringLiteral("synchronize"),
                     writeError.localizedDescription());
        if (error)
            *error = writeError;
        return false;
    }
    // Records the generation of the snapshot, not the current one. If 5 was copied and a change
    // during the write made it 6, 5 is recorded and the next call writes 6. A failed write never
    // gets here, so its changes still count as unwritten.
    _writtenGeneration = generation;
    return true;
}

void UserDefaults::scheduleWrite()
{
    if (_filePath.isEmpty())
        return;
    {
        std::lock_guard lock(_writerMutex);
        if (!_writerFinished) {
            // A flag, not a count: several changes made before the writer wakes lead to a single
            // write.
            _writeRequested = true;
            if (!_writer.joinable())
                _writer = std::thread([this] { writerLoop(); });
            _writerWake.notify_one();
            return;
        }
    }
    // Reached once finishWriting() has ended the writer; runs with the writer lock already
    // released.
    writeIfNeeded(nullptr);
}

void UserDefaults::writerLoop()
{
    std::unique_lock lock(_writerMutex);
    for (;;) {
        // The condition is checked before sleeping, so a request made before the thread got here,
        // or during a write, is not missed.
        _writerWake.wait(lock, [this] { return _writeRequested || _writerFinished; });
        // Ending takes precedence over a pending request, as finishWriting() does the last write
        // itself after the join.
        if (_writerFinished)
            return;
        _writeRequested = false;
        // Released while writing, so that scheduleWrite() does not wait for the disk.
        lock.unlock();
        // Whatever changed meanwhile is in the snapshot; a failed write waits for the next
        // change or synchronize().
        writeIfNeeded(nullptr);
        lock.lock();
    }
}

void UserDefaults::finishWriting()
{
    std::thread writer;
    {
        std::lock_guard lock(_writerMutex);
        _writerFinished = true;
        // Moved out so that the join happens without the lock, which writerLoop() needs in order
        // to wake and return. A second call gets an empty thread and skips the join.
        writer.swap(_writer);
    }
    _writerWake.notify_all();
    if (writer.joinable())
        writer.join();
    writeIfNeeded(nullptr);
}

UserDefaults::ObserverToken UserDefaults::addObserver(const QString &key, Observer observer,
                                                      QObject *context)
{
    QMutexLocker locker(&_observerMutex);
    // Observers whose context has gone are dropped here and skipped when notifying.
    std::erase_if(_observers,
                  [](const ObserverEntry &entry) { return entry.hasContext && !entry.context; });
    const ObserverToken token = _nextToken++;
    // Whether a context was given is stored separately, since a null QPointer alone cannot tell
    // "none given" from "destroyed". The shared pointer keeps the callable alive for a notify()
    // that has copied it, even if the entry is removed meanwhile.
    _observers.push_back({token, key, context != nullptr, QPointer<QObject>(context),
                          std::make_shared<Observer>(std::move(observer))});
    return token;
}

void UserDefaults::removeObserver(ObserverToken token)
{
    QMutexLocker locker(&_observerMutex);
    // A notify() that has already copied its targets may still call this observer.
    std::erase_if(_observers, [token](const ObserverEntry &entry) { return entry.token == token; });
}

void UserDefaults::notify(const std::vector<Change> &changes)
{
    if (changes.empty())
        return;
    struct Target
    {
        bool hasContext;
        QPointer<QObject> context;
        std::shared_ptr<Observer> observer;
    };
    for (const Change &change : changes) {
        // Gathered anew for each change, so an observer added during one callback hears of the
        // changes that follow.
        std::vector<Target> targets;
        {
            QMutexLocker locker(&_observerMutex);
            for (const ObserverEntry &entry : _observers) {
                if (entry.key.isEmpty() || entry.key == change.key)
                    targets.push_back({entry.hasContext, entry.context, entry.observer});
            }
        }
        // Called without the observer lock, so an observer may add or remove observers, itself
        // included.
        for (const Target &target : targets) {
            // Checked right before the call, because an earlier observer in this loop may have
            // destroyed the context.
            if (target.hasContext && !target.context)
                continue;
            (*target.observer)(change.key, change.newValue);
        }
    }
}

} // namespace zv
