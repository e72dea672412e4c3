#pragma once

// Helpers of the property-list, archive and defaults tests: Debian's Python as an
// independent reader and writer of property lists.
#include "support/TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace zv::test {

// Runs a Python script with arguments; the exit code, with stdout and stderr filled.
inline int runPython(const QString &script, const QStringList &arguments, QByteArray *out,
                     QByteArray *err = nullptr)
{
    QStringList args{QStringLiteral("-c"), script};
    args += arguments;
    return runProcess(systemPython(), args, out, err);
}

inline QString writeScratchFile(const QString &folder, const QString &name, const QByteArray &data)
{
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return QString();
    return path;
}

// A binary property list of one dictionary {key: 1} whose key object is given encoded
// (marker byte and payload), so that tests can hand the reader keys no writer makes.
inline QByteArray binaryPlistWithKeyObject(const QByteArray &keyObject)
{
    QByteArray data("bplist00");
    const char dictionary[] = {char(0xd1), 1, 2};
    data.append(dictionary, 3);
    data.append(keyObject);
    data.append("\x10\x01", 2);
    const auto tableOffset = char(data.size());
    data.append(char(8));
    data.append(char(11));
    data.append(char(11 + keyObject.size()));
    QByteArray trailer(32, '\0');
    trailer[6] = 1;  // offset size
    trailer[7] = 1;  // reference size
    trailer[15] = 3; // three objects
    trailer[31] = tableOffset;
    data.append(trailer);
    return data;
}

inline QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// A byte string made by a Python script over plistlib (the script's variable `data` holds
// bytes; it is written to stdout). dumps(value, fmt) writes UIDs in XML as {'CF$UID': n}.
inline QByteArray pythonBytes(const QString &script)
{
    QByteArray out;
    QByteArray err;
    const QString full = QStringLiteral(R"(import plistlib, sys
from plistlib import UID
def _xmlify(o):
    if isinstance(o, UID):
        return {'CF$UID': o.data}
    if isinstance(o, dict):
        return {k: _xmlify(v) for k, v in o.items()}
    if isinstance(o, list):
        return [_xmlify(v) for v in o]
    return o
def dumps(o, fmt):
    # XML has no UID type: keyed archives write {'CF$UID': n} there.
    return plistlib.dumps(_xmlify(o) if fmt == plistlib.FMT_XML else o, fmt=fmt)
)") + script + QStringLiteral("\nsys.stdout.buffer.write(data)\n");
    const int code = runPython(full, {}, &out, &err);
    EXPECT_EQ(code, 0) << err.toStdString();
    return out;
}

} // namespace zv::test
