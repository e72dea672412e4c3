#pragma once

#include <QObject>
#include <QPointer>

// A delegate that a view or controller uses without owning it. The delegate must be a QObject
// (checked when it is set); once that object is destroyed the pointer reads as null, so a
// delegate that goes first is never called.
template<class Delegate>
class ZVDelegatePointer
{
public:
    Delegate *get() const { return _object ? _delegate : nullptr; }

    void set(Delegate *delegate)
    {
        QObject *object = dynamic_cast<QObject *>(delegate);
        Q_ASSERT_X(!delegate || object, "ZVDelegatePointer::set", "the delegate must be a QObject");
        _object = object;
        _delegate = object ? delegate : nullptr;
    }

private:
    QPointer<QObject> _object;
    Delegate *_delegate = nullptr;
};
