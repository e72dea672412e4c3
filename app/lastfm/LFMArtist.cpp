/*
 * Builds an artist from a reply entry, turning the biography's line feeds and web links into forms
 * for display inside the application.
 */
#include "LFMArtist.h"

LFMArtist::LFMArtist(const QVariantMap &dictionary, const QString &webRoot)
    : LFMObject(dictionary)
{
    const QVariant content = valueForKeyPath(dictionary, QStringLiteral("bio.content"));
    _bio = rewrittenBio(content.toString(), webRoot);
}

QString LFMArtist::rewrittenBio(const QString &content, const QString &webRoot)
{
    QString bio = content;
    bio.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    QString rest = webRoot;
    while (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    const qsizetype schemeEnd = rest.indexOf(QLatin1String("://"));
    if (rest.isEmpty() || schemeEnd < 0)
        return bio;
    rest = rest.mid(schemeEnd + 3);
    for (const char *scheme : {"https://", "http://"}) {
        const QString root = QLatin1String(scheme) + rest;
        bio.replace(root + QLatin1String("/label/"), QLatin1String("label://"));
        bio.replace(root + QLatin1String("/music/"), QLatin1String("artist://"));
    }
    return bio;
}
