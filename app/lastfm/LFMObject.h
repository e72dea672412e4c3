#pragma once

#include <QString>
#include <QVariantMap>

#include <memory>

// What every Last.fm reply object names: its name, its MusicBrainz identifier and its Last.fm
// page, each as the reply gives it. Built on a client's queue, read on the main thread.
class LFMObject
{
public:
    LFMObject() = default;
    explicit LFMObject(const QVariantMap &dictionary);
    virtual ~LFMObject() = default;

    QString name() const { return _name; }
    void setName(const QString &name) { _name = name; }
    QString mbid() const { return _mbid; }
    QString url() const { return _url; }

    // The entry under a dotted key path of a reply dictionary ("bio.content").
    static QVariant valueForKeyPath(const QVariant &value, const QString &keyPath);
    // A reply's list: an array as it stands, a lone object as a one-element list, anything
    // else as the empty list.
    static QVariantList listValue(const QVariant &value);

private:
    QString _name;
    QString _mbid;
    QString _url;
};
