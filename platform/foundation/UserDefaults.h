#pragma once

#include "Error.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zv {

// The user-defaults database: the user's values over the registered factory values.
//
// The user's values live in an XML property list (standard(): Zarvel.plist in
// applicationConfigFolder()), read when the object is made. Changes are written by a writer
// thread of the store's own, not by the changing thread: the file is replaced atomically with
// everything unwritten so far, so changes made while a write waits or runs go into the next
// one. synchronize() writes at once; the destructor, and for standard() the end of the
// application (or of the process), write what is still unwritten, and changes made after
// that are written at once. Registered defaults are never written.
// Values are property-list values (see PropertyList.h), kept in their normalized form;
// setting a null QVariant removes the key.
//
// Thread-safe: any thread may read and write. Observers of a key are called on the
// thread that made the change, after the store's lock is released, with the new
// effective value (the registered default, or null, after a removal), and only when the
// effective value changed.
class UserDefaults
{
public:
    // The process-wide store.
    static UserDefaults &standard();

    // A store kept in filePath (empty: in memory only). For tests and tools.
    explicit UserDefaults(const QString &filePath);
    ~UserDefaults();
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    QString filePath() const { return _filePath; }

    // Factory values, merged into those already registered.
    void registerDefaults(const QVariantMap &defaults);
    // Registers the dictionary of an XML (or binary) property-list file or resource.
    bool registerDefaultsFromResource(const QString &path = QStringLiteral(":/Defaults.plist"),
                                      Error *error = nullptr);
    QVariantMap registeredDefaults() const;

    // The user's value, else the registered default, else null.
    QVariant objectForKey(const QString &key) const;
    // Numbers as their text; null when the value is no string or number.
    QString stringForKey(const QString &key) const;
    // Numbers (non-zero), and the strings "YES", "true" and "1" (any case) count as true.
    bool boolForKey(const QString &key) const;
    // Numbers, bools and numeric strings; 0 otherwise.
    qint64 integerForKey(const QString &key) const;
    double doubleForKey(const QString &key) const;
    // Empty when the value is not of that kind.
    QVariantList arrayForKey(const QString &key) const;
    QStringList stringArrayForKey(const QString &key) const;
    QVariantMap dictionaryForKey(const QString &key) const;
    QByteArray dataForKey(const QString &key) const;

    // False (and nothing changes) when the value is not a property list.
    bool setObject(const QVariant &value, const QString &key);
    void setString(const QString &value, const QString &key) { setObject(value, key); }
    void setBool(bool value, const QString &key) { setObject(value, key); }
    void setInteger(qint64 value, const QString &key) { setObject(value, key); }
    void setDouble(double value, const QString &key) { setObject(value, key); }
    void removeObjectForKey(const QString &key);

    // True when the user has a value of their own for the key.
    bool hasUserValueForKey(const QString &key) const;
    // The user's values only, and the merged view of everything.
    QVariantMap persistentValues() const;
    QVariantMap dictionaryRepresentation() const;

    // Writes every change made so far, waiting for a write in progress first (and retrying
    // one that failed). False with an error when the file cannot be written.
    bool synchronize(Error *error = nullptr);
    // Reads the file again, replacing the user's values (observers hear of changes). Changes
    // not yet written are written first.
    void reload();

    using Observer = std::function<void(const QString &key, const QVariant &newValue)>;
    using ObserverToken = quint64;
    // An observer of one key (every key when key is empty). With a context, the observer
    // is removed when the context is destroyed and is never called after that.
    ObserverToken addObserver(const QString &key, Observer observer, QObject *context = nullptr);
    void removeObserver(ObserverToken token);

private:
    struct ObserverEntry
    {
        ObserverToken token;
        QString key;
        bool hasContext;
        QPointer<QObject> context;
        std::shared_ptr<Observer> observer;
    };
    struct Change
    {
        QString key;
        QVariant newValue;
    };

    QVariant effectiveValue(const QString &key) const; // caller holds _mutex
    void readFile();
    bool writeIfNeeded(Error *error);
    bool writeIfNeededLocked(Error *error); // caller holds _writeMutex
    // Hands the write to the writer thread, started on the first change.
    void scheduleWrite();
    void writerLoop();
    // Ends the writer thread and writes what is still unwritten; later changes are written
    // on the changing thread.
    void finishWriting();
    void notify(const std::vector<Change> &changes);

    QString _filePath;
    mutable QMutex _mutex;
    QVariantMap _registered;
    QVariantMap _values;
    quint64 _generation = 0;

    QMutex _writeMutex;
    quint64 _writtenGeneration = 0;

    std::mutex _writerMutex;
    std::condition_variable _writerWake;
    bool _writeRequested = false;
    bool _writerFinished = false;
    std::thread _writer;

    mutable QMutex _observerMutex;
    std::vector<ObserverEntry> _observers;
    ObserverToken _nextToken = 1;
};

} // namespace zv
