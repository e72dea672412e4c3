#pragma once

#include <QObject>
#include <QPointer>

// An interface (a delegate, an installed service) used without owning it. What implements it
// must be a QObject (checked when it is set); once that object is destroyed the pointer reads
// as null, so an implementation that goes first is never called.
template<class Interface>
class ZVInterfacePointer
{
public:
    Interface *get() const { return _object ? _interface : nullptr; }

    void set(Interface *value)
    {
        QObject *object = dynamic_cast<QObject *>(value);
        Q_ASSERT_X(!value || object, "ZVInterfacePointer::set",
                   "the interface must be a QObject's");
        _object = object;
        _interface = object ? value : nullptr;
    }

private:
    QPointer<QObject> _object;
    Interface *_interface = nullptr;
};
