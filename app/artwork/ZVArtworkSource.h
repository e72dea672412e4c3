#pragma once

#include "ZVArtworkSearchResult.h"

#include <QList>
#include <QObject>
#include <QString>

// One row of the tagger's sources outline: a service's title, the candidates it delivered
// last and whether its search is running. It holds no widget: the row's cell shows the
// spinner while isWorking() is true. Main thread only.
class ZVArtworkSource : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isWorking READ isWorking WRITE setIsWorking NOTIFY isWorkingChanged)

public:
    explicit ZVArtworkSource(const QString &name, QObject *parent = nullptr);

    QString name() const { return _name; }
    void setName(const QString &name) { _name = name; }
    // What the row says beside the name, when the service could not be searched ("" for
    // nothing).
    QString note() const { return _note; }
    void setNote(const QString &note) { _note = note; }
    QList<ZVArtworkSearchResultPtr> results() const { return _results; }
    void setResults(const QList<ZVArtworkSearchResultPtr> &results) { _results = results; }
    bool isWorking() const { return _isWorking; }
    void setIsWorking(bool working);

Q_SIGNALS:
    void isWorkingChanged(bool working);

private:
    QString _name;
    QString _note;
    QList<ZVArtworkSearchResultPtr> _results;
    bool _isWorking = false;
};
