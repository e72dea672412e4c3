#pragma once

#include <QMetaType>
#include <QString>
#include <QVariantMap>

namespace zv {

// User-information keys understood by Error.
inline constexpr QLatin1StringView kLocalizedDescriptionKey{"NSLocalizedDescription"};
inline constexpr QLatin1StringView kUnderlyingErrorKey{"NSUnderlyingError"};
inline constexpr QLatin1StringView kURLErrorKey{"NSErrorFailingURLStringKey"};
inline constexpr QLatin1StringView kFilePathErrorKey{"NSFilePath"};

// A failure as a value: domain, code and user information. A default-constructed
// Error is "no error" (isNull()).
class Error
{
public:
    Error() = default;
    Error(QString domain, qint64 code, QVariantMap userInfo = {});

    // Shorthand for an error whose user information holds just a description.
    static Error withDescription(const QString &domain, qint64 code, const QString &description);

    bool isNull() const { return _domain.isEmpty(); }
    explicit operator bool() const { return !isNull(); }

    QString domain() const { return _domain; }
    qint64 code() const { return _code; }
    QVariantMap userInfo() const { return _userInfo; }
    QVariant userInfoValue(const QString &key) const { return _userInfo.value(key); }

    // The description under kLocalizedDescriptionKey, or a generic text naming
    // the domain and code; empty for no error.
    QString localizedDescription() const;

    bool operator==(const Error &other) const;

private:
    QString _domain;
    qint64 _code = 0;
    QVariantMap _userInfo;
};

} // namespace zv

Q_DECLARE_METATYPE(zv::Error)
