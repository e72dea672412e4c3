#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace zv {

// Runs one of the desktop's helper programs (xdg-open, xdg-email) without waiting for it, and
// tells whether it did what it was asked: a program that is missing or cannot start, or that
// ends with a failure status (xdg-open's "no method available": no browser, file manager or
// mail program on this desktop), failed. The helper's output goes nowhere, and one still
// running at quit (a browser it started and waits for, say) is left running. Main thread.
namespace DesktopLauncher {

using Done = std::function<void(bool done)>;

void run(const QString &program, const QStringList &arguments, Done done);
// The desktop's handler of the URL (a web link, a mail link, a folder's file URL).
void openURL(const QUrl &url, Done done, const QString &program = QStringLiteral("xdg-open"));

} // namespace DesktopLauncher

} // namespace zv
