// A later launch of the application, as the tests run it: tries to become the single
// instance and, finding one running, hands its arguments over and exits.
// Exit status: 0 handed over, 1 the hand-over failed, 2 it became the first instance,
// 3 no session bus. "--command <name> [argument]" sends one scripting command instead and
// prints its reply.
#include "desktop/SingleInstance.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    QTextStream out(stdout);

    zv::SingleInstance instance;
    switch (instance.start()) {
    case zv::SingleInstance::Primary:
        out << "primary\n";
        return 2;
    case zv::SingleInstance::NoBus:
        out << "no bus\n";
        return 3;
    case zv::SingleInstance::AlreadyRunning:
        break;
    }

    if (arguments.value(0) == QLatin1String("--command")) {
        QString reply;
        const auto result = instance.sendCommand(arguments.value(1), arguments.mid(2), &reply);
        out << "reply: " << reply << "\n";
        return result;
    }
    const auto result = instance.handOff(arguments);
    out << (result == zv::SingleInstance::HandedOff ? "handed off\n" : "hand-off failed\n");
    return result;
}
