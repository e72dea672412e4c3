/*
 * Claims a name on the session bus so that one process receives what later launches send, and
 * contains both ends of that exchange. On the receiving side start() exports a
 * SingleInstanceService and then asks for the name; its slots check the caller and the content,
 * then emit the owner's signals or run its handlers. On the sending side handOff() and
 * sendCommand() go through callInstance(), which blocks for the reply. Both sides use the same URL
 * and file checks. start() must have returned Primary before calls to the name can arrive here.
 */
#include "SingleInstance.h"

#include "DesktopLogging.h"
#include "foundation/Logging.h"

#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <unistd.h>

namespace zv {

const QString SingleInstance::kServiceName = QStringLiteral("com.quillfen.zarvel");
const QString SingleInstance::kObjectPath = QStringLiteral("/com/quillfen/zarvel");
// Must stay equal to the "D-Bus Interface" class info of SingleInstanceService: QtDBus exports the
// slots under that text, while callInstance() addresses them with this constant.
const QString SingleInstance::kInterfaceName = QStringLiteral("com.quillfen.zarvel.Application");
const QString SingleInstance::kURLScheme = QStringLiteral("x-com-quillfen-zarvel");
const QString SingleInstance::kServiceFailedError
    = QStringLiteral("com.quillfen.zarvel.Error.ServiceFailed");
// RunCommand() compares whole names, case included: "play next" is one command, not "play" with an
// argument. A new command that takes a text must also be added to takesText there, or its argument
// is refused.
const QStringList SingleInstance::kCommands = {
    QStringLiteral("buy"),           QStringLiteral("play"),   QStringLiteral("play next"),
    QStringLiteral("play previous"), QStringLiteral("search"), QStringLiteral("get URL"),
};

namespace {

// Bounds of what one call may carry; larger requests are refused as a whole.
constexpr qsizetype kMaxItems = 256;
// Counted in UTF-16 units, as QString::size() does, not in bytes.
constexpr qsizetype kMaxTextLength = 8192;
// How long a later launch waits for the running instance.
constexpr int kSingleInstanceCallTimeoutMs = 5000;

constexpr QLatin1StringView kInvalidArgsError{"org.freedesktop.DBus.Error.InvalidArgs"};
constexpr QLatin1StringView kAccessDeniedError{"org.freedesktop.DBus.Error.AccessDenied"};

// Both limits are inclusive: 256 items of 8192 units each pass, while a 257th item or one longer
// text refuses the whole list. An empty list passes.
bool isWithinBounds(const QStringList &items)
{
    if (items.size() > kMaxItems)
        return false;
    for (const QString &item : items) {
        if (item.size() > kMaxTextLength)
            return false;
    }
    return true;
}

} // namespace

// The object exported on the bus; it checks each call and hands it to SingleInstance.
class SingleInstanceService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.quillfen.zarvel.Application")

public:
    // The owner is also the QObject parent, so the service goes with it at the latest; start()
    // deletes it earlier when the name is not won.
    explicit SingleInstanceService(SingleInstance *owner)
        : QObject(owner)
        , _owner(owner)
    {}

public Q_SLOTS:
    // Filters item by item: of three URLs with one unacceptable, two are passed on and the third
    // is only logged. The caller gets an error when nothing is left, which includes an empty list.
    void OpenURLs(const QStringList &urls)
    {
        if (!acceptCall(urls))
            return;
        QStringList accepted;
        for (const QString &url : urls) {
            if (SingleInstance::isAcceptableURL(url))
                accepted.append(url);
            else
                qCWarning(lcDesktop).noquote()
                    << classLogLine(QStringLiteral("SingleInstance"), QStringLiteral("OpenURLs"),
                                    QStringLiteral("refused URL"), loggableUrl(url));
        }
        if (accepted.isEmpty()) {
            // After sendErrorReply() QtDBus sends no normal reply for this call, so returning is
            // enough.
            sendErrorReply(kInvalidArgsError, QStringLiteral("No acceptable URL"));
            return;
        }
        Q_EMIT _owner->urlsReceived(accepted);
    }

    void OpenFiles(const QStringList &paths)
    {
        if (!acceptCall(paths))
            return;
        QStringList accepted;
        for (const QString &path : paths) {
            // The path is tested as received and cleaned only once accepted, so receivers get it
            // without "." or doubled separators.
            if (SingleInstance::isAcceptableFile(path))
                accepted.append(QDir::cleanPath(path));
            else
                qCWarning(lcDesktop).noquote()
                    << classLogLine(QStringLiteral("SingleInstance"), QStringLiteral("OpenFiles"),
                                    QStringLiteral("refused file"), path);
        }
        if (accepted.isEmpty()) {
            sendErrorReply(kInvalidArgsError, QStringLiteral("No existing local file"));
            return;
        }
        Q_EMIT _owner->filesReceived(accepted);
    }

    void ServiceSearch(const QString &text)
    {
        // The order matters: acceptCall() comes first, so the handler is not asked about a refused
        // call, and each of the two sends its own error before it returns false.
        if (!acceptCall({text}) || !serviceAnswered(QStringLiteral("search"), text))
            return;
        Q_EMIT _owner->searchRequested(text);
    }

    void ServiceOpenURL(const QString &text)
    {
        // The handler sees the text as it was sent, before trimming and before the URL check, so
        // its error takes precedence over "Not an acceptable URL".
        if (!acceptCall({text}) || !serviceAnswered(QStringLiteral("openURL"), text))
            return;
        // Selected text may carry spaces or line breaks at its ends, which the strict URL parser
        // would not take; the signal carries the same trimmed text that was checked.
        if (!SingleInstance::isAcceptableURL(text.trimmed())) {
            sendErrorReply(kInvalidArgsError, QStringLiteral("Not an acceptable URL"));
            return;
        }
        Q_EMIT _owner->serviceURLRequested(text.trimmed());
    }

    void Activate()
    {
        // Nothing is carried, so the size check passes and only the caller's user decides.
        if (acceptCall({}))
            Q_EMIT _owner->activationRequested();
    }

    QString RunCommand(const QString &name, const QStringList &arguments)
    {
        // The name is added to the list so that its length is bounded too. It takes one of the 256
        // places.
        if (!acceptCall(QStringList(arguments) << name))
            return {};
        if (!SingleInstance::kCommands.contains(name)) {
            sendErrorReply(kInvalidArgsError, QStringLiteral("Unknown command: %1").arg(name));
            return {};
        }
        const bool takesText = name == QLatin1String("search") || name == QLatin1String("get URL");
        // This check has to precede the "get URL" one below, which reads arguments[0] and relies
        // on there being exactly one.
        if (arguments.size() != (takesText ? 1 : 0)) {
            sendErrorReply(kInvalidArgsError,
                           QStringLiteral("The command \"%1\" takes %2")
                               .arg(name, takesText ? QStringLiteral("one text")
                                                    : QStringLiteral("no arguments")));
            return {};
        }
        // "get URL" opens web links in the user's browser: only the schemes we hand on.
        if (name == QLatin1String("get URL") && !SingleInstance::isAcceptableURL(arguments[0])) {
            sendErrorReply(kInvalidArgsError, QStringLiteral("Not an acceptable URL"));
            return {};
        }
        return _owner->runCommand(name, arguments);
    }

private:
    // The Services handler's verdict: an error text goes back as the call's error.
    bool serviceAnswered(const QString &service, const QString &text)
    {
        // Without a handler there is nobody to object, and the request goes on to its signal.
        if (!_owner->_serviceHandler)
            return true;
        const QString error = _owner->_serviceHandler(service, text);
        if (error.isEmpty())
            return true;
        sendErrorReply(SingleInstance::kServiceFailedError, error);
        return false;
    }

    // Only processes of this user may drive the instance (the session bus normally admits
    // no one else, but its policy is not ours to rely on); oversized requests are refused.
    bool acceptCall(const QStringList &items)
    {
        // message() and connection() are valid only while a D-Bus call is being delivered, so the
        // slots that come here must not be called directly. The sender's name is the unique one
        // the bus assigned, and the bus itself is asked for its user; a failed lookup counts as a
        // refusal.
        const QDBusReply<uint> uid = connection().interface()->serviceUid(message().service());
        if (!uid.isValid() || uid.value() != ::getuid()) {
            qCWarning(lcDesktop).noquote() << classLogLine(
                QStringLiteral("SingleInstance"), message().member(),
                QStringLiteral("refused a call of another user"), message().service());
            sendErrorReply(kAccessDeniedError, QStringLiteral("Caller is not the same user"));
            return false;
        }
        if (!isWithinBounds(items)) {
            sendErrorReply(kInvalidArgsError, QStringLiteral("Request too large"));
            return false;
        }
        return true;
    }

    SingleInstance *_owner;
};

SingleInstance::SingleInstance(QObject *parent)
    : SingleInstance(QDBusConnection::sessionBus(), kServiceName, parent)
{}

SingleInstance::SingleInstance(const QDBusConnection &connection, const QString &serviceName,
                               QObject *parent)
    : QObject(parent)
    , _connection(connection)
    , _serviceName(serviceName)
{}

// Only a Primary still holds registrations: the other outcomes of start() never made them or took
// them back. The service object itself is deleted afterwards as a child.
SingleInstance::~SingleInstance()
{
    if (_status == Primary) {
        _connection.unregisterObject(kObjectPath);
        _connection.unregisterService(_serviceName);
    }
}

SingleInstance::Status SingleInstance::start()
{
    if (_started)
        return _status;
    _started = true;
    // The result until the name is won or found taken; the early returns below rely on it.
    _status = NoBus;
    if (!_connection.isConnected() || !_connection.interface()) {
        qCInfo(lcDesktop).noquote()
            << classLogLine(QStringLiteral("SingleInstance"), QStringLiteral("start"),
                            QStringLiteral("no session bus, running as the only instance"),
                            _connection.lastError().message());
        return _status;
    }

    // The object goes up before the name, so a call that follows the name finds it.
    _service = new SingleInstanceService(this);
    if (!_connection.registerObject(kObjectPath, _service, QDBusConnection::ExportAllSlots)) {
        // Without the object a name would only swallow later launches: run alone instead.
        qCWarning(lcDesktop).noquote()
            << classLogLine(QStringLiteral("SingleInstance"), QStringLiteral("start"),
                            QStringLiteral("could not export the instance object, running alone"));
        delete _service;
        _service = nullptr;
        return _status;
    }
    // Without queueing, a taken name is answered at once instead of leaving this process waiting
    // to inherit it. Without replacement, a later launch cannot take the name from the owner.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply
        = _connection.interface()->registerService(_serviceName,
                                                   QDBusConnectionInterface::DontQueueService,
                                                   QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        _status = Primary;
        return _status;
    }

    // The name was not won, so the object is taken off the bus again before it is deleted.
    _connection.unregisterObject(kObjectPath);
    delete _service;
    _service = nullptr;
    // A valid reply here means that another process owns the name. An invalid one means that the
    // bus could not answer, and the status stays NoBus.
    if (reply.isValid()) {
        _status = AlreadyRunning;
    } else {
        qCWarning(lcDesktop).noquote() << classLogLine(
            QStringLiteral("SingleInstance"), QStringLiteral("start"),
            QStringLiteral("could not ask for the name, running alone"), reply.error().message());
    }
    return _status;
}

void SingleInstance::setServiceHandler(ServiceHandler handler)
{
    _serviceHandler = std::move(handler);
}

void SingleInstance::setCommandHandler(CommandHandler handler)
{
    _commandHandler = std::move(handler);
}

// Reached from RunCommand() after its checks. The signal goes out before the handler runs, so
// directly connected receivers hear of the command before its answer exists.
QString SingleInstance::runCommand(const QString &name, const QStringList &arguments)
{
    Q_EMIT commandReceived(name, arguments);
    return _commandHandler ? _commandHandler(name, arguments) : QString();
}

namespace {

// Makes one blocking call. *answer, if given, receives the reply even when it is an error, but
// stays untouched when there is no connection.
SingleInstance::HandOffResult callInstance(const QDBusConnection &connection,
                                           const QString &serviceName, const QString &method,
                                           const QVariantList &arguments,
                                           QDBusMessage *answer = nullptr)
{
    if (!connection.isConnected())
        return SingleInstance::HandOffFailed;
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, SingleInstance::kObjectPath,
                                                       SingleInstance::kInterfaceName, method);
    call.setArguments(arguments);
    const QDBusMessage reply = connection.call(call, QDBus::Block, kSingleInstanceCallTimeoutMs);
    if (answer)
        *answer = reply;
    // A refusal, a missing owner and a timeout all come back as an error message rather than a
    // reply, so this one test covers them.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCWarning(lcDesktop).noquote()
            << classLogLine(QStringLiteral("SingleInstance"), method,
                            QStringLiteral("the running instance refused"), reply.errorName(),
                            reply.errorMessage());
        return SingleInstance::HandOffFailed;
    }
    return SingleInstance::HandedOff;
}

} // namespace

// Arguments that were all dropped count as nothing to send: a launch with just "--verbose" ends in
// Activate. Files and URLs go in separate calls, each with its own 5000 ms limit, so a launch with
// both may wait up to 10 seconds.
SingleInstance::HandOffResult SingleInstance::handOff(const QStringList &arguments)
{
    QStringList urls;
    QStringList files;
    classifyArguments(arguments, &urls, &files);
    if (urls.isEmpty() && files.isEmpty())
        return callInstance(_connection, _serviceName, QStringLiteral("Activate"), {});

    HandOffResult result = HandedOff;
    // The inner braces make the list a single argument of type "as", as the slot expects. A
    // failure here does not hold back the URLs, so HandOffFailed can also mean that one of the two
    // calls was taken.
    if (!files.isEmpty()
        && callInstance(_connection, _serviceName, QStringLiteral("OpenFiles"), {files})
               != HandedOff)
        result = HandOffFailed;
    if (!urls.isEmpty()
        && callInstance(_connection, _serviceName, QStringLiteral("OpenURLs"), {urls}) != HandedOff)
        result = HandOffFailed;
    return result;
}

SingleInstance::HandOffResult
SingleInstance::sendCommand(const QString &name, const QStringList &arguments, QString *reply)
{
    QDBusMessage answer;
    const HandOffResult result = callInstance(
        _connection, _serviceName, QStringLiteral("RunCommand"), {name, arguments}, &answer);
    // *reply is always set: to the command's text on success, and to an empty string after a
    // failure, so only the result tells a failure from an empty answer.
    if (reply)
        *reply = result == HandedOff && !answer.arguments().isEmpty()
                     ? answer.arguments().constFirst().toString()
                     : QString();
    return result;
}

// The scheme decides the branch, and an accepted argument leaves it with continue; whatever falls
// through reaches the log line at the end. The results are appended, so lists that already hold
// entries keep them.
void SingleInstance::classifyArguments(const QStringList &arguments, QStringList *urls,
                                       QStringList *files)
{
    for (const QString &argument : arguments) {
        const QUrl url(argument, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("file")) {
            const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
            if (isAcceptableFile(path)) {
                files->append(QDir::cleanPath(path));
                continue;
            }
        } else if (!scheme.isEmpty()) {
            if (isAcceptableURL(argument)) {
                urls->append(argument);
                continue;
            }
        } else if (!argument.startsWith(QLatin1Char('-'))) {
            // Made absolute in this process, because a relative path refers to this launch's
            // working directory, which the running instance need not share. An argument with a
            // leading "-" does not get here, but the same file written as "./-x.mp3" does.
            const QString path = QFileInfo(argument).absoluteFilePath();
            if (isAcceptableFile(path)) {
                files->append(QDir::cleanPath(path));
                continue;
            }
        }
        qCWarning(lcDesktop).noquote()
            << classLogLine(QStringLiteral("SingleInstance"), QStringLiteral("classifyArguments"),
                            QStringLiteral("ignored argument"),
                            scheme.isEmpty() ? argument : loggableUrl(argument));
    }
}

// The application's own scheme is accepted whatever follows it, as long as the URL parses
// strictly. A web link must also name a host.
bool SingleInstance::isAcceptableURL(const QString &text)
{
    if (text.isEmpty() || text.size() > kMaxTextLength)
        return false;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == kURLScheme)
        return true;
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

// Relative paths are refused, since they would be resolved against the receiver's working
// directory. QFileInfo follows links, so a link to a regular file passes, while folders and
// dangling links do not.
bool SingleInstance::isAcceptableFile(const QString &path)
{
    if (path.isEmpty() || path.size() > kMaxTextLength || !QDir::isAbsolutePath(path))
        return false;
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

} // namespace zv

#include "SingleInstance.moc"
