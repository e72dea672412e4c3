#pragma once

#include <QString>

namespace zv {

// The standard text of an HTTP status code, lower case ("not found" for 404, "no error"
// for 200). Codes without a text of their own get the text of their class
// ("informational", "success", "redirected", "client error", "server error"); anything
// else gives "server error".
QString localizedStringForStatusCode(int statusCode);

} // namespace zv
