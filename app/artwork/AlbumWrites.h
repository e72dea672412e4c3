#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <utility>

// The writes of one cover into the files of an album, run side by side: a disk syncs several
// files in not much more time than one (about half the time for twelve on the disks measured).
// Each write still replaces its file whole, so a kill leaves every file old or new.
namespace AlbumWrites {

// How many files are written at once.
inline constexpr int kConcurrentWrites = 3;

// One write of one file: the file's path and what writes it.
using Write = std::pair<QString, std::function<void()>>;

// Runs every write and returns when all have run. Writes of the same path run one after
// another in their order; writes of different paths run on up to kConcurrentWrites threads.
// One write alone runs on the calling thread.
void run(const QList<Write> &writes);

} // namespace AlbumWrites
