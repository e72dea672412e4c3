// Repainting a panel of themed controls (a five-section selection bar, ten standard and ten
// buy buttons, a scroll view with ZVScrollers) against the same layout of stock widgets (a
// QTabBar, twenty QPushButtons, a QScrollArea with QScrollBars, all in Fusion). Each
// iteration renders the whole panel into an image, as a full repaint does. The ratio of the
// two mean times is printed at the end.
#include "ZVBuyButton.h"
#include "ZVScrollView.h"
#include "ZVSelectionBar.h"
#include "ZVStandardButton.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleFactory>
#include <QTabBar>
#include <QVBoxLayout>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

constexpr int kButtons = 10;
const QStringList kSections
    = {QStringLiteral("Tracks"), QStringLiteral("Releases"), QStringLiteral("Charts"),
       QStringLiteral("Labels"), QStringLiteral("Artists")};

QLabel *content()
{
    auto *label = new QLabel;
    QImage image(400, 1200, QImage::Format_RGB32);
    image.fill(QColor(40, 40, 40));
    label->setPixmap(QPixmap::fromImage(image));
    return label;
}

// Lays out a bar on top, two rows of buttons and a scroll view below.
std::unique_ptr<QWidget> panel(QWidget *bar, const QList<QWidget *> &first,
                               const QList<QWidget *> &second, QWidget *scroll)
{
    auto root = std::make_unique<QWidget>();
    root->resize(800, 400);
    auto *layout = new QVBoxLayout(root.get());
    layout->addWidget(bar);
    auto *grid = new QGridLayout;
    for (int i = 0; i < first.size(); ++i) {
        grid->addWidget(first[i], 0, i);
        grid->addWidget(second[i], 1, i);
    }
    layout->addLayout(grid);
    layout->addWidget(scroll, 1);
    root->show();
    return root;
}

std::unique_ptr<QWidget> themedPanel()
{
    auto *bar = new ZVSelectionBar;
    bar->setFixedHeight(30);
    bar->setSectionTitles(kSections, {1001, 1002, 1003, 1004, 1005});
    QList<QWidget *> standard, buy;
    for (int i = 0; i < kButtons; ++i) {
        standard.append(new ZVStandardButton(QStringLiteral("Button %1").arg(i)));
        auto *button = new ZVBuyButton;
        button->setSegmentCount(1);
        button->setLabel(QStringLiteral("$1.%1").arg(i * 10 + 9), 0);
        button->setWidth(60, 0);
        buy.append(button);
    }
    auto *scroll = new ZVScrollView;
    scroll->setWidget(content());
    return panel(bar, standard, buy, scroll);
}

std::unique_ptr<QWidget> stockPanel()
{
    auto *bar = new QTabBar;
    for (const QString &section : kSections)
        bar->addTab(section);
    bar->setCurrentIndex(1);
    QList<QWidget *> first, second;
    for (int i = 0; i < kButtons; ++i) {
        first.append(new QPushButton(QStringLiteral("Button %1").arg(i)));
        second.append(new QPushButton(QStringLiteral("$1.%1").arg(i * 10 + 9)));
    }
    auto *scroll = new QScrollArea;
    scroll->setWidget(content());
    return panel(bar, first, second, scroll);
}

void repaint(benchmark::State &state, QWidget *root)
{
    QImage image(root->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        root->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_ThemedPanelRepaint(benchmark::State &state)
{
    const auto root = themedPanel();
    QApplication::processEvents();
    repaint(state, root.get());
}
BENCHMARK(BM_ThemedPanelRepaint)->Unit(benchmark::kMicrosecond);

void BM_StockPanelRepaint(benchmark::State &state)
{
    const auto root = stockPanel();
    QApplication::processEvents();
    repaint(state, root.get());
}
BENCHMARK(BM_StockPanelRepaint)->Unit(benchmark::kMicrosecond);

// Prints the themed/stock ratios of the mean wall and CPU times after the runs (of the
// repetitions' means when the runs are repeated).
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            std::string name = run.benchmark_name();
            const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
            if (mean)
                name = name.substr(0, name.size() - std::string("_mean").size());
            else if (run.run_type == Run::RT_Aggregate || _means.count(name))
                continue;
            _real[name] = run.GetAdjustedRealTime();
            _cpu[name] = run.GetAdjustedCPUTime();
            if (mean)
                _means.insert(name);
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const char *themed = "BM_ThemedPanelRepaint";
        const char *stock = "BM_StockPanelRepaint";
        if (_real[themed] > 0 && _real[stock] > 0)
            std::printf("%s / %s = %.2f (wall), %.2f (CPU)\n", themed, stock,
                        _real[themed] / _real[stock], _cpu[themed] / _cpu[stock]);
    }

private:
    std::map<std::string, double> _real;
    std::map<std::string, double> _cpu;
    std::set<std::string> _means;
};

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
