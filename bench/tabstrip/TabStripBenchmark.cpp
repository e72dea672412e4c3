// Laying out and painting the browser's tab strip (our tab bar with the browser's style, 60
// tabs, most in the overflow menu) against a QTabBar with the same 60 titles (Fusion, with
// scroll buttons). Each iteration changes the strip's width, which lays the tabs out again,
// and renders the whole strip into an image. The ratio of the two mean times is printed at
// the end.
#include "ZVBrowserTabStyle.h"

#include "support/BenchmarkPairs.h"

#include "ui/TabBar.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QStackedWidget>
#include <QStyleFactory>
#include <QTabBar>

#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kTabs = 60;
constexpr int kWidth = 1200;

QString title(int i)
{
    return QStringLiteral("Release %1 - Night Shift EP").arg(i);
}

void resizeAndRender(benchmark::State &state, QWidget &strip)
{
    QImage image(QSize(kWidth, strip.height()), QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        strip.resize(kWidth - (++step & 1), strip.height());
        strip.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_BrowserTabStrip(benchmark::State &state)
{
    ZVBrowserTabStyle style;
    QStackedWidget stack;
    zv::TabBar bar;
    bar.setStyle(&style);
    bar.setTabView(&stack);
    bar.setCanCloseOnlyTab(true);
    bar.setCellWidths(100, 245, 245);
    for (int i = 0; i < kTabs; ++i) {
        const int index = bar.addTab(new QWidget, nullptr, title(i));
        bar.setHasIcon(index, false);
    }
    bar.selectTab(kTabs / 2);
    bar.resize(kWidth, 28);
    bar.show();
    QApplication::processEvents();
    resizeAndRender(state, bar);
}
BENCHMARK(BM_BrowserTabStrip)->Unit(benchmark::kMicrosecond);

void BM_QTabBar(benchmark::State &state)
{
    QTabBar bar;
    bar.setTabsClosable(true);
    bar.setUsesScrollButtons(true);
    bar.setElideMode(Qt::ElideRight);
    for (int i = 0; i < kTabs; ++i)
        bar.addTab(title(i));
    bar.setCurrentIndex(kTabs / 2);
    bar.resize(kWidth, bar.sizeHint().height());
    bar.show();
    QApplication::processEvents();
    resizeAndRender(state, bar);
}
BENCHMARK(BM_QTabBar)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    pinBenchCores();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    benchmark::Initialize(&argc, argv);
    // The two strips take turns, as pairs on the same cores.
    const BenchPairs pairs = runBenchmarkPairs("BM_BrowserTabStrip", "BM_QTabBar");
    benchmark::Shutdown();
    if (pairs.ratio() > 0)
        recordBenchPairs("BM_BrowserTabStrip", "BM_QTabBar", pairs, 2.0);
    return 0;
}
