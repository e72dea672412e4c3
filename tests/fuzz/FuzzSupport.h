#pragma once

// Shared set-up of the fuzz targets: a Qt core application object (some readers use Qt's
// text codecs and the event dispatcher of the calling thread) and quiet logging.
#include <QByteArray>
#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>

namespace zv::fuzz {

inline void setUpOnce()
{
    static int argc = 1;
    static char name[] = "zv_fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *application = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
        return new QCoreApplication(argc, argv);
    }();
    (void)application;
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

} // namespace zv::fuzz
