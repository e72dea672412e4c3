/*
 * Checks how a signed product search URL is built, stage by stage and as a whole. The caller's
 * parameters first get the request's own fields, are then sorted by bytes and escaped into a
 * query, and that query goes behind the verb, host and path into an HMAC-SHA256 whose Base64 form
 * is the signature. A fixed clock, key and host make the result repeatable, so it can be compared
 * with literals and with a URL computed by a Python script.
 */
#include "SignedAwsSearchRequest.h"

#include "foundation/Crypto.h"
#include "foundation/Gzip.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

const QString kKeyId = QStringLiteral("AKIDEXAMPLE000000001");
const QString kSecret = QStringLiteral("wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY");
const QDateTime kNow(QDate(2010, 3, 7), QTime(18, 5, 9), QTimeZone::utc());

// Pins the clock because the timestamp is part of the signed text; with the real time the
// signature would change from run to run. The tag has to be set here, as a new request starts with
// an empty one.
SignedAwsSearchRequest fixedRequest()
{
    SignedAwsSearchRequest request(kKeyId, kSecret, QStringLiteral("search.retailer.test"));
    request.setAssociateTag(SignedAwsSearchRequest::kDefaultAssociateTag);
    request.setClock([] { return kNow; });
    return request;
}

QVariantMap searchFor(const QString &keywords)
{
    return {{QStringLiteral("Operation"), QStringLiteral("ItemSearch")},
            {QStringLiteral("SearchIndex"), QStringLiteral("Music")},
            {QStringLiteral("ResponseGroup"), QStringLiteral("Medium")},
            {QStringLiteral("Keywords"), keywords}};
}

TEST(SignedAwsSearchRequest, UrlMatchesAnIndependentSignature)
{
    for (const QString &keywords :
         {QStringLiteral("Harbour Lights"), QStringLiteral("Drum & Bass + Röyksopp/Ça ~va_.-"),
          QStringLiteral("")}) {
        const SignedAwsSearchRequest request = fixedRequest();
        const QString url = request.searchUrlForParameterDictionary(searchFor(keywords));

        // Tag and timestamp are literals rather than values read back from the request, so an
        // error in either shows as a differing URL. The parameters are handed over unescaped,
        // which leaves sorting, escaping and signing to the script.
        QJsonObject job{
            {QStringLiteral("host"), request.awsHost()},
            {QStringLiteral("path"), request.awsPath()},
            {QStringLiteral("key"), kSecret},
            {QStringLiteral("keyId"), kKeyId},
            {QStringLiteral("tag"), QStringLiteral("quillfen-20")},
            {QStringLiteral("timestamp"), QStringLiteral("2010-03-07T18:05:09Z")},
            {QStringLiteral("params"), QJsonObject::fromVariantMap(searchFor(keywords))}};
        QByteArray out;
        QByteArray err;
        ASSERT_EQ(zv::test::runProcess(
                      zv::test::systemPython(),
                      {zv::test::sourcePath(QStringLiteral("tests/app/artwork/sign_request.py"))},
                      &out, &err, QJsonDocument(job).toJson()),
                  0)
            << err.constData();
        EXPECT_EQ(url, QString::fromUtf8(out.trimmed())) << qPrintable(keywords);
    }
}

TEST(SignedAwsSearchRequest, QueryOrderAndEscaping)
{
    const SignedAwsSearchRequest request = fixedRequest();
    const QVariantMap prepared
        = request.preparedParameterDictionaryForInput(searchFor(QStringLiteral("a b&c+d/é")));
    const QString query = request.queryStringForParameterDictionary(prepared);
    // Values are escaped while the pairs are joined: the prepared timestamp still has its colons,
    // here they are %3A. A blank becomes %20 and é its two UTF-8 bytes, %C3%A9. AWSAccessKeyId
    // precedes AssociateTag since W (0x57) is below s (0x73).
    EXPECT_EQ(query,
              QStringLiteral("AWSAccessKeyId=AKIDEXAMPLE000000001&AssociateTag=quillfen-20"
                             "&Keywords=a%20b%26c%2Bd%2F%C3%A9&Operation=ItemSearch"
                             "&ResponseGroup=Medium&SearchIndex=Music&Service=AWSECommerceService"
                             "&Timestamp=2010-03-07T18%3A05%3A09Z"));
    EXPECT_EQ(request.signatureInputForQueryString(query),
              QStringLiteral("GET\nsearch.retailer.test\n/onca/xml\n") + query);

    // Upper-case names sort before every lower-case one, whatever the letters.
    const QString mixed = request.queryStringForParameterDictionary(
        {{QStringLiteral("apple"), QStringLiteral("1")},
         {QStringLiteral("Zebra"), QStringLiteral("2")},
         {QStringLiteral("Éclair"), QStringLiteral("3")},
         {QStringLiteral("_under"), QStringLiteral("4")}});
    // The first bytes decide: Z is 0x5A, _ is 0x5F, a is 0x61 and É starts with 0xC3 in UTF-8.
    // Names are joined unescaped, as Éclair shows.
    EXPECT_EQ(mixed, QStringLiteral("Zebra=2&_under=4&apple=1&Éclair=3"));
    EXPECT_LT(SignedAwsSearchRequest::stringByteSort(QStringLiteral("Z"), QStringLiteral("a")), 0);
    EXPECT_EQ(SignedAwsSearchRequest::stringByteSort(QStringLiteral("a"), QStringLiteral("a")), 0);
    EXPECT_GT(SignedAwsSearchRequest::stringByteSort(QStringLiteral("é"), QStringLiteral("z")), 0);
}

TEST(SignedAwsSearchRequest, PreparedParametersReplaceTheCallers)
{
    const SignedAwsSearchRequest request = fixedRequest();
    QVariantMap input = searchFor(QStringLiteral("x"));
    input.insert(QStringLiteral("Timestamp"), QStringLiteral("1999-01-01T00:00:00Z"));
    input.insert(QStringLiteral("Service"), QStringLiteral("Other"));
    const QVariantMap prepared = request.preparedParameterDictionaryForInput(input);
    // The input holds six entries, the four of searchFor plus two that the request overwrites; its
    // key id and tag make eight.
    EXPECT_EQ(prepared.size(), 8);
    EXPECT_EQ(prepared.value(QStringLiteral("Timestamp")).toString(),
              QStringLiteral("2010-03-07T18:05:09Z"));
    EXPECT_EQ(prepared.value(QStringLiteral("Service")).toString(),
              QStringLiteral("AWSECommerceService"));
    EXPECT_EQ(prepared.value(QStringLiteral("AWSAccessKeyId")).toString(), kKeyId);

    // A new request: the default path, an empty tag, and the time of "now" in UTC.
    SignedAwsSearchRequest fresh(kKeyId, kSecret);
    EXPECT_EQ(fresh.awsPath(), QStringLiteral("/onca/xml"));
    EXPECT_EQ(fresh.associateTag(), QString(""));
    // Qt compares a null string equal to an empty one, so it takes this separate check to pin the
    // tag as empty but not null.
    EXPECT_FALSE(fresh.associateTag().isNull());
    // The zone is 3600 seconds ahead of UTC, so 03:04:05 there must be written as 02:04:05Z.
    fresh.setClock([] { return QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), QTimeZone(3600)); });
    EXPECT_EQ(fresh.utcTimestamp(), QStringLiteral("2020-01-02T02:04:05Z"));
    EXPECT_TRUE(fresh.searchUrlForParameterDictionary({}).startsWith(QStringLiteral("https://")));
}

TEST(SignedAwsSearchRequest, SignatureAndKey)
{
    // RFC 4231, test case 2.
    EXPECT_EQ(zv::hmacSha256("Jefe", "what do ya want for nothing?").toHex(),
              QByteArray("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"));
    SignedAwsSearchRequest request(kKeyId, QStringLiteral("Jefe"));
    EXPECT_EQ(
        request.hmacStringForString(QStringLiteral("what do ya want for nothing?")),
        QString::fromLatin1(
            QByteArray::fromHex("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843")
                .toBase64()));
    // A SHA-256 digest has 32 bytes, which Base64 writes as 11 groups of four characters, padding
    // included: 44.
    EXPECT_EQ(request.hmacStringForString(QStringLiteral("x")).size(), 44);

    // The stored key: zlib-compressed, line feeds dropped.
    const QByteArray stored
        = zv::zlibData(kSecret.left(20).toUtf8() + "\n" + kSecret.mid(20).toUtf8() + "\n");
    EXPECT_EQ(SignedAwsSearchRequest::decodeKey(stored), kSecret);
    // Data that does not decompress gives a null string, which a caller can tell from a key.
    EXPECT_TRUE(SignedAwsSearchRequest::decodeKey("not compressed").isNull());

    const QVariantMap defaults = SignedAwsSearchRequest::factoryDefaults();
    EXPECT_EQ(defaults.value(SignedAwsSearchRequest::kAssociateTagDefaultsKey).toString(),
              QStringLiteral("quillfen-20"));
}

} // namespace
