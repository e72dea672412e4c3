#pragma once

#include "LFMObject.h"

#include <QList>
#include <QMetaType>

// A Last.fm artist with its biography. The biography's line feeds are "<br>" and its links to
// the web root's label and artist pages become "label://NAME" and "artist://NAME" links.
class LFMArtist : public LFMObject
{
public:
    LFMArtist() = default;
    // webRoot: the Last.fm web pages' root ("https://HOST"); its http and https forms are
    // both rewritten.
    LFMArtist(const QVariantMap &dictionary, const QString &webRoot);

    QString bio() const { return _bio; }
    void setBio(const QString &bio) { _bio = bio; }

    static QString rewrittenBio(const QString &content, const QString &webRoot);

private:
    QString _bio;
};

using LFMArtistPtr = std::shared_ptr<LFMArtist>;
using LFMArtistList = QList<LFMArtistPtr>;
Q_DECLARE_METATYPE(LFMArtistPtr)
Q_DECLARE_METATYPE(LFMArtistList)
