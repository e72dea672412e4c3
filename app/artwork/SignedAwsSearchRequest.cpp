/*
 * Builds signed GET search URLs and converts the secret key between text and its compressed form.
 * A search merges the caller's parameters with the fixed ones, turns them into one sorted, escaped
 * query, signs that text together with host and path, and appends the signature. The signed text
 * and the sent URL must agree byte for byte, so both are made from the same query string and
 * members.
 */
#include "SignedAwsSearchRequest.h"

#include "foundation/BundleInfo.h"
#include "foundation/Crypto.h"
#include "foundation/Gzip.h"

#include <QTimeZone>

#include <algorithm>

QVariantMap SignedAwsSearchRequest::factoryDefaults()
{
    return {
        {kAccessKeyIdDefaultsKey, QString()},
        {kSecretKeyDefaultsKey, QByteArray()},
        {kAssociateTagDefaultsKey, kDefaultAssociateTag},
        {kEndpointDefaultsKey, kDefaultEndpoint},
    };
}

SignedAwsSearchRequest::SignedAwsSearchRequest(const QString &accessKeyId,
                                               const QString &secretAccessKey,
                                               const QString &awsHost)
    : _accessKeyId(accessKeyId)
    , _secretAccessKey(secretAccessKey)
    , _awsHost(awsHost)
    , _awsPath(kDefaultPath)
    , _associateTag(QLatin1String(""))
{}

QString SignedAwsSearchRequest::searchUrlForParameterDictionary(const QVariantMap &parameters) const
{
    const QVariantMap prepared = preparedParameterDictionaryForInput(parameters);
    const QString query = queryStringForParameterDictionary(prepared);
    // The signature covers the query without itself, and is escaped below because Base64 text can
    // contain "+", "/" and "=".
    const QString signature = hmacStringForString(signatureInputForQueryString(query));
    // One arg() call fills all the markers in a single pass. Chained calls would take escapes in
    // the query, such as the "%3A" of the timestamp's colons, for markers.
    return QStringLiteral("%1://%2%3?%4&Signature=%5")
        .arg(_awsScheme, _awsHost, _awsPath, query, escapedArgument(signature));
}

void SignedAwsSearchRequest::setEndpoint(const QUrl &endpoint)
{
    _awsScheme = endpoint.scheme().toLower();
    // An explicit port stays part of the host, so it is signed as well as sent.
    _awsHost = endpoint.port() == -1
                   ? endpoint.host()
                   : QStringLiteral("%1:%2").arg(endpoint.host()).arg(endpoint.port());
}

QVariantMap
SignedAwsSearchRequest::preparedParameterDictionaryForInput(const QVariantMap &parameters) const
{
    QVariantMap prepared = parameters;
    // insert() replaces, so these four values win over parameters of the same name from the
    // caller.
    prepared.insert(QStringLiteral("Service"), QStringLiteral("AWSECommerceService"));
    prepared.insert(QStringLiteral("AWSAccessKeyId"), _accessKeyId);
    prepared.insert(QStringLiteral("AssociateTag"), _associateTag);
    prepared.insert(QStringLiteral("Timestamp"), utcTimestamp());
    return prepared;
}

QString
SignedAwsSearchRequest::queryStringForParameterDictionary(const QVariantMap &parameters) const
{
    QStringList names = parameters.keys();
    // Byte order puts "AWSAccessKeyId" before "AssociateTag", as "W" (0x57) is below "s" (0x73); a
    // sort ignoring case would swap them and change the signed text.
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return stringByteSort(a, b) < 0; });
    QStringList pairs;
    pairs.reserve(names.size());
    for (const QString &name : names)
        pairs.append(
            QStringLiteral("%1=%2").arg(name, escapedArgument(parameters.value(name).toString())));
    return pairs.join(QLatin1Char('&'));
}

QString SignedAwsSearchRequest::signatureInputForQueryString(const QString &query) const
{
    return QStringList{QStringLiteral("GET"), _awsHost, _awsPath, query}.join(QLatin1Char('\n'));
}

QString SignedAwsSearchRequest::hmacStringForString(const QString &text) const
{
    return zv::base64String(zv::hmacSha256(_secretAccessKey.toUtf8(), text.toUtf8()));
}

QString SignedAwsSearchRequest::utcTimestamp() const
{
    const QDateTime now = _clock ? _clock() : QDateTime::currentDateTimeUtc();
    // The "Z" is literal text, so the time must be converted to UTC first, whatever zone the clock
    // returns.
    return now.toTimeZone(QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

int SignedAwsSearchRequest::stringByteSort(const QString &a, const QString &b)
{
    // QByteArray compares its bytes as unsigned values.
    const QByteArray first = a.toUtf8();
    const QByteArray second = b.toUtf8();
    return first < second ? -1 : (second < first ? 1 : 0);
}

QString SignedAwsSearchRequest::escapedArgument(const QString &value)
{
    // toPercentEncoding leaves exactly the unreserved characters (letters, digits, "-", ".",
    // "_", "~") as they are and writes upper-case hexadecimal digits.
    return QString::fromLatin1(value.toUtf8().toPercentEncoding());
}

QString SignedAwsSearchRequest::decodeKey(const QByteArray &bytes)
{
    zv::Error error;
    const QByteArray inflated = zv::gunzipData(bytes, &error, 64 * 1024);
    // A failed decompression gives a null string; the error's details are dropped.
    if (inflated.isNull())
        return {};
    return QString::fromUtf8(inflated).remove(QLatin1Char('\n'));
}

QByteArray SignedAwsSearchRequest::encodeKey(const QString &key)
{
    // An empty key stays empty bytes instead of becoming a compressed stream of nothing.
    return key.isEmpty() ? QByteArray() : zv::zlibData(key.toUtf8());
}

zv::KeychainSetting SignedAwsSearchRequest::secretKeySetting()
{
    return zv::KeychainSetting(zv::BundleInfo::bundleName(), kSecretKeyDefaultsKey);
}
