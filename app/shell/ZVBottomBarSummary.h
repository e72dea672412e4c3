#pragma once

#include "foundation/Error.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>

// The summary text of the bottom bar: a label whose value follows a property of the
// controller on screen (its "status"), and which shows a non-fatal error for a while.
//
// Only the first of several errors in a row is shown: an error while one is on screen is
// dropped. When the error's time is over the label is bound again to what it showed before
// the error; any bind or unbind before that replaces the error at once and cancels the
// reset. The application controller owns one and forwards its bottom-bar operations to it.
// Main thread only.
class ZVBottomBarSummary : public QObject
{
    Q_OBJECT

public:
    explicit ZVBottomBarSummary(QLabel *summaryLabel, QObject *parent = nullptr);
    ~ZVBottomBarSummary() override;

    QLabel *summaryLabel() const { return _summaryLabel; }

    // Cancels a pending error reset and shows the object's property keyPath (a property with
    // a notify signal follows its changes) from now on. The object whose status an error
    // stands over, bound again while the error shows, leaves the error its time.
    void bindSummaryLabelToObject(QObject *object, const QString &keyPath);
    // The object's screen has left the screen: an error standing over its status ends, and the
    // label is emptied.
    void objectLeftScreen(QObject *object);
    // Cancels a pending error reset, drops the binding and empties the label.
    void unbindSummaryLabel();
    // The object the label is bound to, or none.
    QObject *objectBoundToSummaryLabel() const { return _boundObject; }

    // Shows "Error: " and the error's description with each word capitalised, then binds the
    // label again after errorResetInterval().
    void displayError(const zv::Error &error);
    bool isErrorResetPending() const { return _errorResetTimer.isActive(); }

    // 3 s by default.
    std::chrono::milliseconds errorResetInterval() const { return _errorResetInterval; }
    void setErrorResetInterval(std::chrono::milliseconds interval)
    {
        _errorResetInterval = interval;
    }

    // The text displayError shows for an error.
    static QString errorText(const zv::Error &error);
    // Each whitespace-separated word with its first letter in upper case and the rest in
    // lower case.
    static QString capitalizedString(const QString &text);

private Q_SLOTS:
    void boundValueDidChange();

private:
    void resetSummaryBindingAfterError();
    void removeBinding();

    QPointer<QLabel> _summaryLabel;
    QPointer<QObject> _boundObject;
    QString _boundKeyPath;
    QMetaObject::Connection _boundConnection;
    QMetaObject::Connection _destroyedConnection;

    QTimer _errorResetTimer;
    std::chrono::milliseconds _errorResetInterval{3000};
    // What the label showed before the error, for the reset.
    QPointer<QObject> _resetObject;
    QString _resetKeyPath;
    bool _hasResetBinding = false;
};
