// The preview click of the benchmark, cold: a tracks list with one track in a window, on the
// player controller as the application wires it; a double click on the track's row starts its
// preview, and the program prints the seconds from the click to the first audio buffer the
// sink writes. The sink is the one ZV_AUDIO_SINK names, a file sink into the pipe given as
// argument 2 (argument 1: the preview's URL; argument 3: the store's address).
#include "ZVKeyValue.h"
#include "ZVServices.h"
#include "ZVPlayerController.h"
#include "ZVTableView.h"
#include "ZVTrack.h"
#include "ZVTracksController.h"
#include "ZVValueTransformers.h"
#include "ZVView.h"

#include "foundation/UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (argc < 4)
        return 2;
    auto &defaults = zv::UserDefaults::standard();
    for (const char *key : {"apiUrl", "defaultUrl", "secureUrl", "dataUrl", "mediaUrl"})
        defaults.setString(QString::fromLocal8Bit(argv[3]), QString::fromLatin1(key));
    zvInstallKeyPathAccessor();
    zvRegisterKitValueTransformers();
    ZVServices::setPlayer(&ZVPlayerController::sharedInstance());
    const int pipe = ::open(argv[2], O_RDONLY | O_NONBLOCK);
    if (pipe < 0)
        return 3;

    int status = 1;
    {
        ZVTracksController list;
        auto track = std::make_shared<ZVTrack>();
        track->setIdentifier(1000001);
        track->setName(QStringLiteral("Preview"));
        track->setUrl(QString::fromLocal8Bit(argv[1]));
        list.setTracks({track});
        list.view()->resize(1000, 400);
        list.view()->show();
        while (!list.view()->windowHandle() || !list.view()->windowHandle()->isExposed())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QCoreApplication::processEvents();
        ZVTableView *table = list.tracksTableView();
        const QPoint row = table->visualRect(table->model()->index(0, 1)).center();

        QElapsedTimer timer;
        timer.start();
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, row);
        char byte = 0;
        while (timer.elapsed() < 20000) {
            if (::read(pipe, &byte, 1) == 1) {
                std::printf("%.6f\n", timer.nsecsElapsed() / 1e9);
                status = 0;
                break;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
    }
    // The sink now blocks on the pipe that nobody reads any further: leave without taking the
    // pipeline down.
    std::fflush(stdout);
    std::_Exit(status);
}
