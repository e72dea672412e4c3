/*
 * Checks two value transformers on paths: one must give the last path component, the other a
 * QImage variant, and both must give a null variant when there is no path.
 */
#include "ZVPathToIconTransformer.h"
#include "ZVPathToPathTransformer.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

TEST(PathTransformersTest, PathBecomesItsFileName)
{
    const ZVPathToPathTransformer transformer;
    const struct
    {
        QVariant path;
        QVariant name;
    } cases[] = {
        {QStringLiteral("/home/dj/Music/Track One.mp3"), QStringLiteral("Track One.mp3")},
        {QStringLiteral("relative/folder"), QStringLiteral("folder")},
        {QStringLiteral("name.mp3"), QStringLiteral("name.mp3")},
        {QString(), QVariant()},
        {QVariant(), QVariant()},
        {QVariant(42), QVariant()},
    };
    // A null string, a null variant and a number all expect an invalid variant, so an empty
    // QString would not match.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toString().toStdString());
        EXPECT_EQ(transformer.transformedValue(c.path), c.name);
    }
    EXPECT_FALSE(transformer.allowsReverseTransformation());
}

TEST(PathTransformersTest, PathBecomesAnIconImage)
{
    const ZVPathToIconTransformer transformer;
    const QString folder = zv::test::makeScratchFolder(QStringLiteral("icons"));
    const QString file = QDir(folder).filePath(QStringLiteral("track.mp3"));
    // The temporary QFile closes at the end of the statement, leaving an empty file on disk.
    QFile(file).open(QIODevice::WriteOnly);

    for (const QString &path : {file, folder, QDir(folder).filePath(QStringLiteral("missing")),
                                QStringLiteral("~/Music")}) {
        SCOPED_TRACE(path.toStdString());
        const QVariant icon = transformer.transformedValue(path);
        // Even the missing path must give a QImage variant, though the image inside may be null.
        ASSERT_EQ(icon.metaType(), QMetaType::fromType<QImage>());
        const QImage image = icon.value<QImage>();
        if (!image.isNull()) {
            // Size is divided by the device pixel ratio, so 32x32 pixels at ratio 2 pass as 16x16.
            EXPECT_EQ(image.deviceIndependentSize().toSize(), QSize(16, 16));
        }
    }
    EXPECT_TRUE(transformer.transformedValue(QVariant()).isNull());
    EXPECT_TRUE(transformer.transformedValue(QString()).isNull());
}

} // namespace
