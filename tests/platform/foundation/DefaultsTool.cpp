// Helper process of the user-defaults tests: changes or reads a defaults file the way the
// application does, so that the tests can check what survives the end of a process.
//   DefaultsTool write <path>        sets a fixed set of values in the standard store, kept in
//                                    <path> (<configuration home>/Zarvel/Zarvel.plist), then
//                                    returns from main without flushing anything
//   DefaultsTool read <path> <key>   prints the value's text
#include "foundation/UserDefaults.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    const QByteArray mode = argv[1];
    const QString path = QString::fromLocal8Bit(argv[2]);
    if (mode == "write") {
        QDir home = QFileInfo(path).absoluteDir();
        home.cdUp();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
        zv::UserDefaults *defaults = &zv::UserDefaults::standard();
        if (defaults->filePath() != path)
            return 3;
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
        // No synchronize, and the standard store is never destroyed: what is still unwritten
        // must be written as the process ends.
        return 0;
    }
    if (mode == "read" && argc >= 4) {
        zv::UserDefaults defaults(path);
        const QByteArray text = defaults.stringForKey(QString::fromLocal8Bit(argv[3])).toUtf8();
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        return 0;
    }
    return 2;
}
