// One side of the artist Info memory benchmark, in a process of its own: a window is shown,
// then the artist's Info page in it ("info": the artist page's Info section itself,
// ZVArtistInfoController with its page, picture pane and cover flow; "bare": a bare
// QWebEngineView given the same HTML), then it is closed. The Info section is given the
// fixture's artist; with no Last.fm key set here its three clients fail at once (nothing goes
// out) and it renders the artist, then its page is given the fixture's full page (50 events,
// 10 similar artists), as the section's page is after its answers. The memory of the process
// tree (this process and the web engine's, if any) is read before, once the page has drawn,
// and after it has gone; the program prints one line: "<before> <open> <closed>" for each of
// Pss, anonymous memory and Rss (kB), then the number of processes open and after closing.
#include "ZVArtistHtml.h"
#include "ZVArtistHtmlView.h"
#include "ZVArtistInfoController.h"
#include "ZVView.h"

#include "ArtistInfoFixture.h"

#include "desktop/WebEngineSetup.h"
#include "support/ProcessTreeMemory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

struct Reading
{
    qint64 pss = 0;
    qint64 anonymous = 0;
    qint64 resident = 0;
    int processes = 0;
};

Reading readTree(const char *stage)
{
    Reading reading;
    reading.pss = treePssKb(getpid(), &reading.processes, &reading.anonymous, &reading.resident);
    // With ZV_BENCH_MEMORY_PROFILE set, each process of the tree on its own (to stderr).
    if (qEnvironmentVariableIsSet("ZV_BENCH_MEMORY_PROFILE")) {
        for (const qint64 pid : treePids(getpid())) {
            int one = 0;
            qint64 anonymous = 0;
            qint64 resident = 0;
            const qint64 pss = treePssKb(pid, &one, &anonymous, &resident, false);
            QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
            command.open(QIODevice::ReadOnly);
            const QList<QByteArray> words = command.readAll().split('\0');
            QByteArray type = "main";
            for (const QByteArray &word : words)
                if (word.startsWith("--type="))
                    type = word.mid(7);
            std::fprintf(stderr, "%s: %lld (%s): Pss %.1f MB, anonymous %.1f MB, Rss %.1f MB\n",
                         stage, pid, type.constData(), pss / 1024.0, anonymous / 1024.0,
                         resident / 1024.0);
        }
    }
    return reading;
}

void settle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char **argv)
{
    zv::prepareWebEngineBeforeApplication(zv::WebEngineContext::OnFirstView);
    QApplication application(argc, argv);
    const bool info = argc > 1 && QByteArray(argv[1]) == "info";
    const ArtistInfoFixture fixture = makeArtistInfoFixture();
    const QString html
        = ZVArtistHtml::infoPage(fixture.artist, fixture.events, fixture.similar);

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Artist")));
    window.resize(900, 600);
    window.show();
    settle(500);
    const Reading before = readTree("before");

    std::unique_ptr<ZVArtistInfoController> section;
    std::unique_ptr<QWebEngineView> view;
    if (info) {
        section = std::make_unique<ZVArtistInfoController>();
        layout->addWidget(section->view());
        section->setArtist(fixture.artist);
        // The three clients' failures come through the event loop; each renders again.
        settle(300);
        if (!section->renderedHtml().contains(fixture.artist->name()))
            return 1;
        section->contentWebView()->showHtml(html);
    } else {
        zv::prepareWebEngineForFirstView();
        view = std::make_unique<QWebEngineView>();
        layout->addWidget(view.get());
        const bool loaded = loadAndWait(view.get(), [&](QWebEngineView *shown) {
            shown->setHtml(html, ZVArtistHtml::kBaseUrl);
        });
        if (!loaded)
            return 1;
    }
    settle(1000); // drawn, and the renderer's first allocations done
    const Reading open = readTree("open");

    section.reset();
    view.reset();
    // The engine's processes may take a moment to go once no view is left.
    settle(3000);
    const Reading closed = readTree("closed");

    std::printf("%lld %lld %lld %lld %lld %lld %lld %lld %lld %d %d\n", before.pss, open.pss,
                closed.pss, before.anonymous, open.anonymous, closed.anonymous, before.resident,
                open.resident, closed.resident, open.processes, closed.processes);
    std::fflush(stdout);
    return 0;
}
