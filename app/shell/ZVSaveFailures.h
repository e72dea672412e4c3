#pragma once

#include "foundation/Error.h"

#include <QByteArray>
#include <QString>

// The failed saves of the application's own files as the user reads them: "Could not save the
// playlist: No space left on device".
namespace ZVSaveFailures {

// The message for a failed save of what ("the playlist"), with the system's reason.
QString message(const QString &what, const zv::Error &error);

// Shows the message in the bottom bar, from any thread (handed to the main thread without
// waiting), and logs it.
void display(const QString &what, const zv::Error &error);

// Saves the file whole or not at all (zv::saveFile); a failure goes to error, or without one to
// display(what, ...). False when it failed. The background saves asked before end first, so
// that none of them lands after it.
bool saveFile(const QString &path, const QByteArray &data, const QString &what, zv::Error *error);

// Saves the file as saveFile() without an error does, on one background queue that keeps the
// order of the saves, so that the main thread never waits on the disk.
void saveFileInBackground(const QString &path, const QByteArray &data, const QString &what);

} // namespace ZVSaveFailures
