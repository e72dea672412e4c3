#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

#include <functional>

namespace zv {

class SingleInstanceService;

// One running instance per user session. The first launch owns a well-known name on the
// session bus and receives what later launches hand over: URLs (the application's own
// scheme and web links), local files to open, Services requests and the scripting
// commands. A later launch finds the name taken, passes its command-line arguments to the
// owner with handOff() and exits. Without a session bus the program runs as the only
// instance.
//
// Everything received is checked here (the receiver validates again what it acts on):
// only URLs of the schemes "x-com-quillfen-zarvel", "http" and "https", only absolute paths
// of existing regular files, only the known command names, and only calls from processes
// of the same user. Nothing received is ever run.
//
// The interface kInterfaceName at kObjectPath: OpenURLs(as), OpenFiles(as),
// ServiceSearch(s), ServiceOpenURL(s), Activate() and RunCommand(s name, as arguments) -> s;
// a refused call answers org.freedesktop.DBus.Error.InvalidArgs or .AccessDenied.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum Status {
        Primary,        // this process owns the name and receives
        AlreadyRunning, // another process owns it: hand over and exit
        NoBus,          // no session bus (or it failed us): run as the only instance
    };
    Q_ENUM(Status)

    // Results of handOff(); also the exit status of a launch that handed over.
    enum HandOffResult {
        HandedOff = 0,    // the running instance took the arguments
        HandOffFailed = 1 // no bus, no running instance, or it refused the call
    };

    // The name on the session bus, the object path and the interface of the instance.
    static const QString kServiceName;
    static const QString kObjectPath;
    static const QString kInterfaceName;
    // The application's URL scheme.
    static const QString kURLScheme;
    // The error a Services call answers when its handler refuses it.
    static const QString kServiceFailedError;
    // The scripting commands the instance accepts.
    static const QStringList kCommands;

    // The reply of a command ("" when the command answers nothing).
    using CommandHandler
        = std::function<QString(const QString &name, const QStringList &arguments)>;

    explicit SingleInstance(QObject *parent = nullptr);
    // On a given connection (tests); the service name may be changed for tests too.
    SingleInstance(const QDBusConnection &connection, const QString &serviceName,
                   QObject *parent = nullptr);
    ~SingleInstance() override;

    // Tries to own the name (once; later calls answer the first result).
    Status start();
    Status status() const { return _status; }

    // Asked first for each Services call ("search" or "openURL", with the text): an error
    // text refuses the call with kServiceFailedError and that text; "" lets it through to
    // searchRequested() / serviceURLRequested().
    using ServiceHandler = std::function<QString(const QString &service, const QString &text)>;
    void setServiceHandler(ServiceHandler handler);

    // Called for each scripting command received; without a handler commands are still
    // announced with commandReceived() and answer "".
    void setCommandHandler(CommandHandler handler);

    // Client side, for a later launch: sorts the arguments into URLs and files (see
    // classifyArguments()) and sends them to the running instance; with nothing to send it
    // asks the instance to come forward. Blocks for at most a few seconds.
    HandOffResult handOff(const QStringList &arguments);
    // Client side: one scripting command, with the reply into *reply.
    HandOffResult sendCommand(const QString &name, const QStringList &arguments,
                              QString *reply = nullptr);

    // The arguments of a launch sorted into URLs to hand over (application scheme, http and
    // https) and absolute paths of existing local files (paths or file URLs); everything
    // else is dropped with a log line.
    static void classifyArguments(const QStringList &arguments, QStringList *urls,
                                  QStringList *files);
    // The receiver's checks of one URL / one file path.
    static bool isAcceptableURL(const QString &text);
    static bool isAcceptableFile(const QString &path);

Q_SIGNALS:
    void urlsReceived(const QStringList &urls);
    void filesReceived(const QStringList &paths);
    // Services: search for the selected text / open the selected text as a URL.
    void searchRequested(const QString &text);
    void serviceURLRequested(const QString &text);
    // A later launch without anything to open: bring the main window forward.
    void activationRequested();
    void commandReceived(const QString &name, const QStringList &arguments);

private:
    friend class SingleInstanceService;

    QString runCommand(const QString &name, const QStringList &arguments);

    QDBusConnection _connection;
    QString _serviceName;
    Status _status = NoBus;
    bool _started = false;
    SingleInstanceService *_service = nullptr;
    CommandHandler _commandHandler;
    ServiceHandler _serviceHandler;
};

} // namespace zv
