#pragma once

#include <QFunctionPointer>
#include <QString>

namespace zv {

// The entry function named name of a module loaded on first use: the program's own when it
// links the module (tests, benchmarks), else the one of the library at path, loaded with every
// symbol bound so that a module that does not fit the program fails here, not at a later call.
// Null, with the loader's reason in *error (if given), when neither has it.
QFunctionPointer resolveModuleEntry(const QString &path, const char *name, QString *error);

} // namespace zv
