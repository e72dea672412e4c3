#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class ZVAccessor;

// Waits, after the log-in prompt has closed, for the log-in request that follows it (any
// store request with the operation "login"), so that the log-in prompt can tell those who
// needed the password meanwhile whether a session came of it. A log-in that fails, or none
// within a few seconds, ends the wait as a failure. Main thread only.
class ZVLoginWaiter : public QObject
{
    Q_OBJECT

public:
    explicit ZVLoginWaiter(QObject *parent = nullptr);
    ~ZVLoginWaiter() override;

    // done(loggedIn) is called once; a later wait replaces an earlier one. own: a log-in
    // request of the caller's that does not count.
    void wait(std::function<void(bool loggedIn)> done, const ZVAccessor *own = nullptr);
    bool isWaiting() const { return bool(_done); }
    void cancel();

private:
    void finish(bool loggedIn);

    std::function<void(bool)> _done;
    const ZVAccessor *_own = nullptr;
    QTimer _timeout;
    quint64 _finishObserver = 0;
    quint64 _errorObserver = 0;
};
