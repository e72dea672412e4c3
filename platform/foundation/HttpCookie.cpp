#include "HttpCookie.h"

namespace zv {

QByteArray HttpCookie::toNameAndValue() const
{
    // As QNetworkCookie::toRawForm(NameAndValueOnly): the bytes as they are, no quoting.
    if (_name.isEmpty())
        return {};
    return _name + '=' + _value;
}

} // namespace zv
