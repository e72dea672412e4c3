/*
 * Builds, describes and compares error values. The domain alone decides whether there is an error,
 * so a code without a domain counts as none.
 */
#include "Error.h"

namespace zv {

Error::Error(QString domain, qint64 code, QVariantMap userInfo)
    : _domain(std::move(domain))
    , _code(code)
    , _userInfo(std::move(userInfo))
{}

Error Error::withDescription(const QString &domain, qint64 code, const QString &description)
{
    return Error(domain, code, {{kLocalizedDescriptionKey, description}});
}

QString Error::localizedDescription() const
{
    const QString text = _userInfo.value(kLocalizedDescriptionKey).toString();
    // A null error stops here, since the generic sentence below would name an empty domain.
    if (!text.isEmpty() || isNull())
        return text;
    return QStringLiteral("The operation couldn\u2019t be completed. (%1 error %2.)")
        .arg(_domain)
        .arg(_code);
}

bool Error::operator==(const Error &other) const
{
    return _domain == other._domain && _code == other._code && _userInfo == other._userInfo;
}

} // namespace zv
