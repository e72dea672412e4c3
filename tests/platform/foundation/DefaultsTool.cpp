// Helper process of the user-defaults tests: changes or reads a defaults file the way the
// application does, so that the tests can check what survives the end of a process.
//   DefaultsTool write <path>        sets a fixed set of values, then ends at once
//   DefaultsTool read <path> <key>   prints the value's text
#include "foundation/UserDefaults.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    const QByteArray mode = argv[1];
    const QString path = QString::fromLocal8Bit(argv[2]);
    if (mode == "write") {
        auto *defaults = new zv::UserDefaults(path);
        defaults->setString(QStringLiteral("from child"), QStringLiteral("name"));
        defaults->setInteger(42, QStringLiteral("count"));
        defaults->setBool(true, QStringLiteral("flag"));
        defaults->setDouble(2.5, QStringLiteral("ratio"));
        defaults->setObject(QVariantList{QStringLiteral("a"), QStringLiteral("b")},
                            QStringLiteral("list"));
        defaults->setObject(QVariantMap{{QStringLiteral("k"), QStringLiteral("v")}},
                            QStringLiteral("map"));
        defaults->setObject(QByteArray("\x00\x01", 2), QStringLiteral("data"));
        defaults->removeObjectForKey(QStringLiteral("gone"));
        // No synchronize, no destructor: every change must already be on disk.
        std::_Exit(0);
    }
    if (mode == "read" && argc >= 4) {
        zv::UserDefaults defaults(path);
        const QByteArray text = defaults.stringForKey(QString::fromLocal8Bit(argv[3])).toUtf8();
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        return 0;
    }
    return 2;
}
