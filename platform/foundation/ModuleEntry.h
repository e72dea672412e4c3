#pragma once

#include <QFunctionPointer>
#include <QString>

namespace zv {

// The entry function named name of a module loaded on first use: the program's own when it
// links the module (tests, benchmarks), else the one of the library at path, loaded with every
// symbol bound so that a module that does not fit the program fails here, not at a later call.
// Null, with the loader's reason in *error (if given), when neither has it.
QFunctionPointer resolveModuleEntry(const QString &path, const char *name, QString *error);

// Where a module named fileName is installed: the library folder beside the executable's
// ("<exe dir>/../lib/<fileName>"). Read from the link the kernel keeps rather than from the
// application object, so that any thread may ask, even before the application object exists.
QString moduleLibraryPath(const QString &fileName);

} // namespace zv
