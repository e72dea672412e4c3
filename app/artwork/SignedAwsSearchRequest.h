#pragma once

#include "desktop/KeychainSetting.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>

// Builds the signed product-search URL of the online retailer: the caller's parameters plus
// service, key identifier, associate tag and timestamp, sorted by bytes, escaped, and signed
// with HMAC-SHA-256 over "GET", host, path and query (the retailer's version 2 scheme). The
// secret key only ever enters the signature; it is never logged. One instance per search.
class SignedAwsSearchRequest
{
public:
    // User-defaults keys of the settings and their factory values. The secret key is stored
    // zlib-compressed (see decodeKey()); no key is built in.
    static inline const QString kAccessKeyIdDefaultsKey
        = QStringLiteral("productSearchAccessKeyId");
    static inline const QString kSecretKeyDefaultsKey = QStringLiteral("productSearchSecretKey");
    static inline const QString kAssociateTagDefaultsKey
        = QStringLiteral("productSearchAssociateTag");
    // The endpoint: one URL of scheme, host and, when not the scheme's own, port.
    static inline const QString kEndpointDefaultsKey = QStringLiteral("productSearchUrl");
    static inline const QString kDefaultAssociateTag = QStringLiteral("quillfen-20");
    static inline const QString kDefaultHost = QStringLiteral("webservices.retailer.example");
    static inline const QString kDefaultEndpoint
        = QStringLiteral("https://webservices.retailer.example");
    static inline const QString kDefaultPath = QStringLiteral("/onca/xml");
    // The factory values of the settings above, for registration with the user defaults.
    static QVariantMap factoryDefaults();

    SignedAwsSearchRequest(const QString &accessKeyId, const QString &secretAccessKey,
                           const QString &awsHost = kDefaultHost);

    QString accessKeyId() const { return _accessKeyId; }
    void setAccessKeyId(const QString &value) { _accessKeyId = value; }
    QString secretAccessKey() const { return _secretAccessKey; }
    void setSecretAccessKey(const QString &value) { _secretAccessKey = value; }
    QString awsHost() const { return _awsHost; }
    void setAwsHost(const QString &value) { _awsHost = value; }
    // "https" unless set; the signature does not cover it.
    QString awsScheme() const { return _awsScheme; }
    void setAwsScheme(const QString &value) { _awsScheme = value; }
    // Scheme, host and port from an endpoint URL such as "http://127.0.0.1:8080": the host
    // (with ":port" when the URL gives one) is what the signature covers.
    void setEndpoint(const QUrl &endpoint);
    QString awsPath() const { return _awsPath; }
    void setAwsPath(const QString &value) { _awsPath = value; }
    QString associateTag() const { return _associateTag; }
    void setAssociateTag(const QString &value) { _associateTag = value; }

    // The source of "now" for the timestamp (the system clock unless set; for tests).
    void setClock(std::function<QDateTime()> clock) { _clock = std::move(clock); }

    // The signed URL: scheme "://" host path "?" query "&Signature=" escaped signature.
    QString searchUrlForParameterDictionary(const QVariantMap &parameters) const;

    // The steps, in calling order.
    QVariantMap preparedParameterDictionaryForInput(const QVariantMap &parameters) const;
    QString queryStringForParameterDictionary(const QVariantMap &parameters) const;
    QString signatureInputForQueryString(const QString &query) const;
    // Base64 of the HMAC-SHA-256 of text under the secret key.
    QString hmacStringForString(const QString &text) const;
    // Now, as "yyyy-MM-dd'T'HH:mm:ss'Z'" in UTC.
    QString utcTimestamp() const;

    // Orders names by their UTF-8 bytes, compared as unsigned values: negative, 0 or positive.
    static int stringByteSort(const QString &a, const QString &b);
    // Every character but letters, digits, "-", "_", "." and "~" percent-escaped over its
    // UTF-8 bytes, with upper-case hexadecimal digits.
    static QString escapedArgument(const QString &value);

    // The secret key from its stored form: zlib-inflated, read as UTF-8, line feeds removed.
    // Null when the bytes do not inflate.
    static QString decodeKey(const QByteArray &bytes);
    // The stored form of a secret key: its UTF-8 bytes zlib-compressed (empty for none).
    static QByteArray encodeKey(const QString &key);
    // Where the stored form lives: the keyring (a value in the settings file is read first).
    static zv::KeychainSetting secretKeySetting();

private:
    QString _accessKeyId;
    QString _secretAccessKey;
    QString _awsScheme = QStringLiteral("https");
    QString _awsHost;
    QString _awsPath;
    QString _associateTag;
    std::function<QDateTime()> _clock;
};
