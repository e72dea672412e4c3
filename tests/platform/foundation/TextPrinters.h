#pragma once

// Readable QString and QByteArray values in the failure messages of the text tests.
#include <QByteArray>
#include <QString>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    if (bytes.size() > 200)
        *os << bytes.size() << " bytes";
    else
        *os << "QByteArray(\"" << bytes.toStdString() << "\")";
}
