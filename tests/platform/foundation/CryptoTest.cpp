/*
 * Checks the hashing and Base64 functions against known answers, then feeds the decoder malformed
 * text. The valid vectors go through encoding and decoding, in both the byte-array and the string
 * forms. The refusal test relies on one rule: a null result together with a filled error means
 * failure, while an empty, non-null result is a good answer.
 */
#include "foundation/Crypto.h"
#include "foundation/ErrorDomains.h"

#include "TextPrinters.h"

#include <gtest/gtest.h>

using namespace zv;

// The keys are 20, 4 and 131 bytes long. SHA-256 works in blocks of 64 bytes, so HMAC pads the
// first two keys with zeros and hashes the third before using it.
TEST(Crypto, HmacSha256MatchesRfc4231)
{
    const struct
    {
        const char *name;
        QByteArray key;
        QByteArray data;
        const char *digest;
    } cases[] = {
        {"test case 1", QByteArray(20, '\x0b'), QByteArray("Hi There"),
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"test case 2", QByteArray("Jefe"), QByteArray("what do ya want for nothing?"),
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {"test case 6", QByteArray(131, '\xaa'),
         QByteArray("Test Using Larger Than Block-Size Key - Hash Key First"),
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // toHex() writes lower-case digits, so the expected digests must be in lower case too.
        EXPECT_EQ(hmacSha256(c.key, c.data).toHex(), QByteArray(c.digest));
    }
    // A signature as the web services take it: the digest in Base64, 44 characters.
    EXPECT_EQ(base64Encode(hmacSha256("Jefe", "what do ya want for nothing?")),
              QByteArray("W9zBRr9gdU5qBCQmCJV1x1oAPwidJzmDnexYuWTsOEM="));
}

TEST(Crypto, Sha256)
{
    EXPECT_EQ(sha256("abc").toHex(),
              QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // Empty input is valid and has a digest of its own.
    EXPECT_EQ(sha256("").toHex(),
              QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
}

TEST(Crypto, Base64MatchesRfc4648)
{
    const struct
    {
        const char *data;
        const char *encoded;
    } vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto &v : vectors) {
        SCOPED_TRACE(v.data);
        EXPECT_EQ(base64Encode(v.data), QByteArray(v.encoded));
        EXPECT_EQ(base64String(v.data), QString::fromLatin1(v.encoded));
        Error error;
        const QByteArray decoded = base64Decode(QByteArray(v.encoded), &error);
        EXPECT_TRUE(error.isNull());
        // QByteArray's comparison takes null and empty as equal, so the comparison below could not
        // tell a failed decoding of "" from a good one.
        EXPECT_FALSE(decoded.isNull());
        EXPECT_EQ(decoded, QByteArray(v.data));
        EXPECT_EQ(base64Decode(QString::fromLatin1(v.encoded)), QByteArray(v.data));
    }
    // Every byte value, and the two characters beyond the letters and digits.
    QByteArray all;
    // 256 bytes are 85 groups of three and one byte over, so this round trip also passes through
    // "==" padding.
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    EXPECT_EQ(base64Decode(base64Encode(all)), all);
    // The 24 bits split into the six-bit values 62, 63, 62, 63, which are '+', '/', '+', '/'.
    EXPECT_EQ(base64Encode("\xfb\xff\xbf"), QByteArray("+/+/"));
}

TEST(Crypto, Base64RefusesBadInput)
{
    const char *bad[] = {
        "Zg",         // padding missing
        "Zg=",        // length not a multiple of four
        "Zm9vY",      //
        "Zm-v",       // URL-safe alphabet
        "Zm_v",       //
        "Z===",       // too much padding
        "=Zg=",       // padding in front
        "Zg==Zg==",   // padding in the middle
        "Zm9v\nYmFy", // a line break
        "Zm9v Ymc=",  // a space
        "Zm9v!mFy",   // outside the alphabet
    };
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        Error error;
        EXPECT_TRUE(base64Decode(QByteArray(text), &error).isNull());
        EXPECT_EQ(error.domain(), kCocoaErrorDomain);
        EXPECT_EQ(error.code(), CocoaError::FileReadCorruptFile);
    }
    Error error;
    // As a QString this is eight characters, a multiple of four, so the length is right and only
    // the accented letter is wrong.
    EXPECT_TRUE(base64Decode(QString::fromUtf8("Zm9v\xC3\xA9mFy"), &error).isNull());
    EXPECT_FALSE(error.isNull());
}
