// The large fills of the root view's background and of three-part images stay on the painting
// thread: the raster engine would otherwise hand them to its pool of worker threads and wait
// for them, which holds every repaint up while other work has the processors. The test runs
// in a process of its own, so that the pool's threads, once started, are this test's doing.
#include "ZVView.h"

#include "ui/Drawing.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <gtest/gtest.h>

namespace {

// The threads of this process that Qt's thread pools started.
int pooledThreads()
{
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("Thread (pooled)"))
            ++count;
    }
    return count;
}

// A widget's paint region with a hole, as a table in the middle of a screen leaves its
// background: two or more spans on every line the hole crosses.
QRegion regionWithHole(const QRect &area)
{
    return QRegion(area).subtracted(QRegion(area.adjusted(200, 100, -200, -100)));
}

QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor(x * 255 / width, y * 255 / height, 90, 200));
    return image;
}

} // namespace

TEST(PaintingThreadTest, LargeBackgroundsAndStretchedImagesAreDrawnWithoutThePool)
{
    ASSERT_EQ(pooledThreads(), 0);
    const QRect area(0, 0, 900, 700);
    QImage canvas(area.size(), QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        painter.setClipRegion(regionWithHole(area));
        ZVView::drawNoisePattern(painter, area);
        // A scroll bar's track: a short image stretched along the whole height.
        zv::drawThreePartImage(painter, QRectF(880, 0, 15, 700), gradient(15, 6),
                               gradient(15, 4), gradient(15, 6), Qt::Vertical);
        zv::drawImageOnThisThread(painter, QRectF(100, 50, 600, 600), gradient(40, 300));
    }
    EXPECT_EQ(pooledThreads(), 0);
}
