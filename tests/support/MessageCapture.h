/*
 * Collects the text of Qt log messages while an object is alive, then passes them on to the
 * handler that was installed before. The constructor installs the handler and the destructor puts
 * the earlier one back. The collected lines live in a function-local static behind a mutex, so
 * they outlast the object and carry over into the next capture until clear() is called.
 */
#pragma once

// The Qt messages of a test, captured so that tests can check what was logged (and that no
// secret ever was).
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace zv::test {

class MessageCapture
{
public:
    MessageCapture() { previous() = qInstallMessageHandler(&MessageCapture::handler); }
    ~MessageCapture() { qInstallMessageHandler(previous()); }
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    static QStringList lines()
    {
        QMutexLocker locker(&mutex());
        return store();
    }
    static void clear()
    {
        QMutexLocker locker(&mutex());
        store().clear();
    }
    static bool anyContains(const QString &text)
    {
        // Loops over the copy that lines() returns, so the mutex is not held during the search.
        for (const QString &line : lines()) {
            if (line.contains(text))
                return true;
        }
        return false;
    }

private:
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList &store()
    {
        static QStringList s;
        return s;
    }
    static QtMessageHandler &previous()
    {
        static QtMessageHandler h = nullptr;
        return h;
    }
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        {
            // The lock ends with this inner block, before the message is passed on. QMutex is not
            // recursive, so a previous handler that called lines() would otherwise deadlock.
            QMutexLocker locker(&mutex());
            store().append(message);
        }
        if (previous())
            previous()(type, context, message);
    }
};

} // namespace zv::test
