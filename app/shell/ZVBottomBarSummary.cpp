/*
 * Keeps a label in step with one property of a bound object and lets an error text stand in its
 * place for a limited time. Binding reads the property once, then again on each notify signal.
 * displayError saves the bound object and key path, unbinds, and starts a timer whose timeout
 * binds them again. The running timer is what marks an error as showing, so the other operations
 * consult or stop it.
 */
#include "ZVBottomBarSummary.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMetaMethod>
#include <QMetaProperty>

ZVBottomBarSummary::ZVBottomBarSummary(QLabel *summaryLabel, QObject *parent)
    : QObject(parent)
    , _summaryLabel(summaryLabel)
{
    _errorResetTimer.setSingleShot(true);
    connect(&_errorResetTimer, &QTimer::timeout, this,
            &ZVBottomBarSummary::resetSummaryBindingAfterError);
}

ZVBottomBarSummary::~ZVBottomBarSummary()
{
    removeBinding();
}

void ZVBottomBarSummary::removeBinding()
{
    disconnect(_boundConnection);
    disconnect(_destroyedConnection);
    _boundObject = nullptr;
    _boundKeyPath.clear();
}

void ZVBottomBarSummary::bindSummaryLabelToObject(QObject *object, const QString &keyPath)
{
    // Its view shown once more, or its tab selected again: the status comes back after the
    // error, as it would have.
    if (_errorResetTimer.isActive() && _hasResetBinding && object && object == _resetObject
        && keyPath == _resetKeyPath)
        return;
    _errorResetTimer.stop();
    removeBinding();
    if (!object)
        return;
    _boundObject = object;
    _boundKeyPath = keyPath;
    const QMetaObject *meta = object->metaObject();
    // A name that is no declared property, or a property without a notify signal, gets no
    // connection: the label then keeps the value read once at the end of this method.
    const int propertyIndex = meta->indexOfProperty(keyPath.toUtf8().constData());
    if (propertyIndex >= 0) {
        const QMetaProperty property = meta->property(propertyIndex);
        if (property.hasNotifySignal()) {
            // The notify signal is known only at run time as a QMetaMethod, and that form of
            // connect needs the slot as a QMetaMethod too.
            const QMetaMethod slot
                = staticMetaObject.method(staticMetaObject.indexOfSlot("boundValueDidChange()"));
            _boundConnection = connect(object, property.notifySignal(), this, slot);
        }
    }
    // A bound object that goes away leaves the label as it is, unbound.
    _destroyedConnection = connect(object, &QObject::destroyed, this, [this] {
        disconnect(_boundConnection);
        _boundKeyPath.clear();
    });
    boundValueDidChange();
}

void ZVBottomBarSummary::objectLeftScreen(QObject *object)
{
    if (!object || !_errorResetTimer.isActive() || !_hasResetBinding || object != _resetObject)
        return;
    _hasResetBinding = false;
    unbindSummaryLabel();
}

void ZVBottomBarSummary::unbindSummaryLabel()
{
    _errorResetTimer.stop();
    removeBinding();
    if (_summaryLabel)
        _summaryLabel->setText(QString());
}

void ZVBottomBarSummary::boundValueDidChange()
{
    if (!_summaryLabel || !_boundObject)
        return;
    _summaryLabel->setText(_boundObject->property(_boundKeyPath.toUtf8().constData()).toString());
}

void ZVBottomBarSummary::displayError(const zv::Error &error)
{
    if (_errorResetTimer.isActive())
        return;
    // Saved before unbindSummaryLabel(), which clears both fields and stops the timer; for the
    // same reason the timer starts last.
    _resetObject = _boundObject;
    _resetKeyPath = _boundKeyPath;
    _hasResetBinding = _boundObject != nullptr;
    const QString text = errorText(error);
    unbindSummaryLabel();
    if (_summaryLabel)
        _summaryLabel->setText(text);
    _errorResetTimer.start(_errorResetInterval);
}

void ZVBottomBarSummary::resetSummaryBindingAfterError()
{
    if (!_hasResetBinding)
        return;
    // A single-shot timer is already inactive during its timeout, so the bind below does not take
    // its early return.
    _hasResetBinding = false;
    if (_resetObject)
        bindSummaryLabelToObject(_resetObject, _resetKeyPath);
}

QString ZVBottomBarSummary::errorText(const zv::Error &error)
{
    return QCoreApplication::translate("ZVController", "Error: %1")
        .arg(capitalizedString(error.localizedDescription()));
}

// Only whitespace starts a new word, and it is copied unchanged: "disk  FULL" gives "Disk  Full",
// while "READ-ONLY file" gives "Read-only File".
QString ZVBottomBarSummary::capitalizedString(const QString &text)
{
    QString result;
    result.reserve(text.size());
    bool atWordStart = true;
    for (const QChar c : text) {
        if (c.isSpace()) {
            atWordStart = true;
            result.append(c);
            continue;
        }
        result.append(atWordStart ? c.toUpper() : c.toLower());
        atWordStart = false;
    }
    return result;
}
