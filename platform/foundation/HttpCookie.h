#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace zv {

// An HTTP cookie as a value: what QNetworkCookie holds (name and value bytes, domain, path,
// expiry, the secure and HttpOnly flags and the SameSite policy), without its rules, which
// HttpCookieStore applies. A domain with a leading dot is a domain cookie, one without a
// host-only cookie; no expiration date makes a session cookie.
class HttpCookie
{
public:
    // The policies in QNetworkCookie::SameSite's order.
    enum class SameSite { Default, None, Lax, Strict };

    explicit HttpCookie(const QByteArray &name = QByteArray(),
                        const QByteArray &value = QByteArray())
        : _name(name)
        , _value(value)
    {}

    QByteArray name() const { return _name; }
    void setName(const QByteArray &name) { _name = name; }
    QByteArray value() const { return _value; }
    void setValue(const QByteArray &value) { _value = value; }

    QString domain() const { return _domain; }
    void setDomain(const QString &domain) { _domain = domain; }
    QString path() const { return _path; }
    void setPath(const QString &path) { _path = path; }

    QDateTime expirationDate() const { return _expirationDate; }
    void setExpirationDate(const QDateTime &date) { _expirationDate = date; }
    bool isSessionCookie() const { return !_expirationDate.isValid(); }

    bool isSecure() const { return _secure; }
    void setSecure(bool secure) { _secure = secure; }
    bool isHttpOnly() const { return _httpOnly; }
    void setHttpOnly(bool httpOnly) { _httpOnly = httpOnly; }
    SameSite sameSitePolicy() const { return _sameSite; }
    void setSameSitePolicy(SameSite sameSite) { _sameSite = sameSite; }

    // "name=value", as a Cookie header lists it; empty for a cookie without a name.
    QByteArray toNameAndValue() const;

    bool operator==(const HttpCookie &other) const = default;

private:
    QByteArray _name;
    QByteArray _value;
    QString _domain;
    QString _path;
    QDateTime _expirationDate;
    bool _secure = false;
    bool _httpOnly = false;
    SameSite _sameSite = SameSite::Default;
};

} // namespace zv
