/*
 * Thin stateless helpers over Qt's hashing, HMAC and Base64 functions. Decoding is strict: length,
 * padding and alphabet are checked before Qt decodes, and the text overload screens out non-ASCII
 * before handing over to the byte overload. A null array signals failure, so successful empty
 * results are turned into non-null ones.
 */
#include "Crypto.h"

#include "ErrorDomains.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

namespace zv {

QByteArray hmacSha256(const QByteArray &key, const QByteArray &message)
{
    // Qt takes the message first and the key second, the reverse of this function; swapped
    // arguments would still compile and give a different digest.
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

QByteArray sha256(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

QByteArray base64Encode(const QByteArray &data)
{
    QByteArray encoded = data.toBase64(QByteArray::Base64Encoding);
    if (encoded.isNull())
        encoded = QByteArray("");
    return encoded;
}

QString base64String(const QByteArray &data)
{
    return QString::fromLatin1(base64Encode(data));
}

namespace {

bool isAlphabet(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+'
           || c == '/';
}

} // namespace

QByteArray base64Decode(const QByteArray &text, Error *error)
{
    // Cleared first, so a caller that reuses one Error object does not see an earlier failure
    // after a success.
    if (error)
        *error = Error();
    const auto fail = [&](const QString &why) {
        if (error)
            *error = Error::withDescription(kCocoaErrorDomain, CocoaError::FileReadCorruptFile,
                                            QStringLiteral("Invalid Base64 data: %1").arg(why));
        return QByteArray();
    };
    const qsizetype size = text.size();
    if (size == 0)
        return QByteArray("");
    if (size % 4 != 0)
        return fail(QStringLiteral("length %1 is not a multiple of 4").arg(size));
    // Padding: at most two "=" and only at the very end.
    qsizetype padding = 0;
    // At most two characters count as padding. In "QQ==" the loop below checks both letters; in
    // "Q===" it meets the first "=" at offset 1 and refuses it.
    if (text.endsWith("=="))
        padding = 2;
    else if (text.endsWith('='))
        padding = 1;
    for (qsizetype i = 0; i < size - padding; ++i) {
        if (!isAlphabet(text.at(i)))
            return fail(QStringLiteral("unexpected character at offset %1").arg(i));
    }
    auto result = QByteArray::fromBase64Encoding(
        text, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return fail(QStringLiteral("cannot be decoded"));
    QByteArray decoded = std::move(result.decoded);
    if (decoded.isNull())
        decoded = QByteArray("");
    return decoded;
}

QByteArray base64Decode(const QString &text, Error *error)
{
    // Only ASCII can be Base64; anything else is refused by the byte form.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // This must precede toLatin1(), whose result is undefined for characters beyond Latin-1.
        if (text.at(i).unicode() > 0x7f) {
            if (error)
                *error = Error::withDescription(
                    kCocoaErrorDomain, CocoaError::FileReadCorruptFile,
                    QStringLiteral("Invalid Base64 data: unexpected character at offset %1")
                        .arg(i));
            return QByteArray();
        }
    }
    return base64Decode(text.toLatin1(), error);
}

} // namespace zv
