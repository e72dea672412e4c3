#pragma once

#include <QString>

namespace zv::test {

// The folder the screenshot tests save into ($ZV_BUILD_DIR/screenshots, else below the
// temporary folder), made if missing.
QString screenshotFolder();

} // namespace zv::test
