// The yardstick of the start-up benchmark: a Qt Widgets program that shows an empty window
// and prints "READY" once it is on screen.
#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <cstdio>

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
    return 0;
}
