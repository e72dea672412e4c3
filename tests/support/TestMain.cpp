// GoogleTest main shared by every test binary: a Qt application object (offscreen
// unless QT_QPA_PLATFORM says otherwise) and private XDG folders per binary.
#include "TestSupport.h"

#include "desktop/WebEngineSetup.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace zv::test {
extern QString g_temporaryHome;
}

int main(int argc, char **argv)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/zarvel-test-XXXXXX"));
    if (!home.isValid())
        return 2;
    zv::test::g_temporaryHome = home.path();
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString path = home.path() + QLatin1Char('/') + QString::fromLatin1(name).toLower();
        QDir().mkpath(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(name, path.toLocal8Bit());
    }
    qputenv("HOME", home.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    zv::prepareWebEngineBeforeApplication();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zarvel"));
    QApplication::setOrganizationName(QStringLiteral("Zarvel"));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
