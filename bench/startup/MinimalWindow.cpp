// The yardstick of the start-up and memory benchmarks: a Qt Widgets program that shows an empty
// window and prints "READY" once it is on screen; with "--stay" it then runs until it is ended.
#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(1100, 700);
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    std::fputs("READY\n", stdout);
    std::fflush(stdout);
    if (argc > 1 && std::strcmp(argv[1], "--stay") == 0)
        return QApplication::exec();
    return 0;
}
