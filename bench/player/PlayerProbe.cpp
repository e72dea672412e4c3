// Plays one preview to its first rendered buffer and exits: the cold start of the player.
#include "FirstBuffer.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    return secondsToFirstBuffer(QString::fromLocal8Bit(argv[1])) < 0 ? 1 : 0;
}
