/*
 * Holds a source row's state and emits isWorkingChanged only when the value really changes.
 */
#include "ZVArtworkSource.h"

ZVArtworkSource::ZVArtworkSource(const QString &name, QObject *parent)
    : QObject(parent)
    , _name(name)
{}

void ZVArtworkSource::setIsWorking(bool working)
{
    if (_isWorking == working)
        return;
    _isWorking = working;
    Q_EMIT isWorkingChanged(working);
}
