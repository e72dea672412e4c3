/*
 * Builds audio fixtures by handing two generated covers to a Python script, and reads audio files
 * back through the same script's other commands, which answer in JSON. The fixture folder is made
 * on first use and shared by later calls, so a test that writes should work on a copy.
 */
#include "ArtworkTestSupport.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace artworktest {

namespace {

QString scriptPath()
{
    return zv::test::sourcePath(QStringLiteral("tests/app/artwork/audio_fixtures.py"));
}

} // namespace

QImage redCover()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}

QImage blueCover()
{
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    return image;
}

QString fixtureFolder()
{
    static const QString folder = [] {
        const QDir dir(zv::test::makeScratchFolder(QStringLiteral("audio-fixtures")));
        const QString jpeg = dir.filePath(QStringLiteral("red.jpg"));
        const QString png = dir.filePath(QStringLiteral("blue.png"));
        // Both pictures must be on disk before the script starts, since it gets only their paths.
        // JPEG is lossy, so red may not read back exactly; the PNG keeps blue exact.
        redCover().save(jpeg, "JPEG", 95);
        blueCover().save(png, "PNG");
        QByteArray err;
        const int code = zv::test::runProcess(zv::test::systemPython(),
                                              {scriptPath(), QStringLiteral("make"),
                                               dir.filePath(QStringLiteral("files")), jpeg, png},
                                              nullptr, &err);
        // ASSERT_EQ needs a void function, so a failure is recorded here and the path is still
        // returned and kept, with no second attempt.
        EXPECT_EQ(code, 0) << err.constData();
        return dir.filePath(QStringLiteral("files"));
    }();
    return folder;
}

QString fixturePath(const QString &name)
{
    return QDir(fixtureFolder()).filePath(name);
}

QString copyOfFixture(const QString &name, const QString &folder)
{
    const QString target = QDir(folder).filePath(name);
    // QFile::copy refuses to overwrite, so an earlier copy of the same name has to go first.
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(fixturePath(name), target)) << qPrintable(name);
    // The copy takes over the fixture's permissions; owner write is added in case that one is
    // read-only.
    QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
    return target;
}

namespace {

QJsonObject runScript(const QString &command, const QStringList &paths)
{
    QByteArray out;
    QByteArray err;
    const int code = zv::test::runProcess(zv::test::systemPython(),
                                          QStringList{scriptPath(), command} + paths, &out, &err);
    EXPECT_EQ(code, 0) << err.constData();
    // Output that isn't a JSON object gives an empty one.
    return QJsonDocument::fromJson(out).object();
}

} // namespace

QJsonObject inspect(const QStringList &paths)
{
    return runScript(QStringLiteral("inspect"), paths);
}

QJsonObject probe(const QStringList &paths)
{
    return runScript(QStringLiteral("probe"), paths);
}

} // namespace artworktest
