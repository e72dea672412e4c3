/*
 * Runs a Python HTTP server as a child process and lets tests script its answers and read back
 * what it received. start() forks the server and learns its port from the child's standard output;
 * after that, control() carries each operation as an HTTP request below /__control, with JSON
 * bodies. SampleStoreSwitch::toJson() builds what is sent, and requestFrom() turns recorded
 * requests back into values tests can query. Control calls made before a successful start() or
 * after stop() give empty results, because both depend on the stored pid and port.
 */
#include "SampleStore.h"

#include "TestSupport.h"

#include "foundation/HttpClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zv::test {

namespace {

// Each element is expected to be a two-element array, [name, value]. A missing or non-string part
// becomes a null string rather than an error, which firstValue() has to allow for.
QList<QPair<QString, QString>> pairsFrom(const QJsonArray &array)
{
    QList<QPair<QString, QString>> pairs;
    for (const QJsonValue &value : array) {
        const QJsonArray pair = value.toArray();
        pairs.append({pair.at(0).toString(), pair.at(1).toString()});
    }
    return pairs;
}

QString firstValue(const QList<QPair<QString, QString>> &pairs, const QString &name,
                   Qt::CaseSensitivity sensitivity)
{
    for (const auto &pair : pairs) {
        // A null result means "not there", and hasHeader() relies on that. A name that is present
        // with a null value is therefore answered as an empty, non-null string.
        if (pair.first.compare(name, sensitivity) == 0)
            return pair.second.isNull() ? QStringLiteral("") : pair.second;
    }
    return {};
}

RecordedRequest requestFrom(const QJsonObject &object)
{
    RecordedRequest request;
    request.method = object.value(QLatin1String("method")).toString();
    request.path = object.value(QLatin1String("path")).toString();
    request.query = object.value(QLatin1String("query")).toString();
    request.queryItems = pairsFrom(object.value(QLatin1String("queryItems")).toArray());
    request.headers = pairsFrom(object.value(QLatin1String("headers")).toArray());
    // The body travels as Base64 because a JSON string cannot carry arbitrary bytes, such as
    // compressed or non-UTF-8 data.
    request.body
        = QByteArray::fromBase64(object.value(QLatin1String("bodyBase64")).toString().toLatin1());
    request.host = object.value(QLatin1String("host")).toString();
    return request;
}

} // namespace

QString RecordedRequest::header(const QString &name) const
{
    return firstValue(headers, name, Qt::CaseInsensitive);
}

QStringList RecordedRequest::headerValues(const QString &name) const
{
    QStringList values;
    for (const auto &pair : headers) {
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            values += pair.second;
    }
    return values;
}

QString RecordedRequest::queryValue(const QString &name) const
{
    return firstValue(queryItems, name, Qt::CaseSensitive);
}

QString RecordedRequest::formValue(const QString &name) const
{
    // Form bodies encode blanks as "+"; QUrlQuery leaves those alone.
    QByteArray text = body;
    // This must happen before percent-decoding, so that an encoded plus survives: "a+b%2Bc"
    // becomes "a b%2Bc" here and "a b+c" after decoding. In the other order both would turn into
    // blanks.
    text.replace('+', ' ');
    const QUrlQuery form(QString::fromUtf8(text));
    // queryItemValue() cannot tell a missing field from an empty one, so absence is settled first:
    // "a=" gives an empty string for "a" and null for "b".
    if (!form.hasQueryItem(name))
        return {};
    const QString value = form.queryItemValue(name, QUrl::FullyDecoded);
    return value.isNull() ? QStringLiteral("") : value;
}

QJsonObject SampleStoreSwitch::toJson() const
{
    // The extra fields go in first, so a field set below replaces an extra one of the same name.
    QJsonObject object = extra;
    object.insert(QLatin1String("path"), path);
    object.insert(QLatin1String("count"), count);
    if (status)
        object.insert(QLatin1String("status"), *status);
    if (contentType)
        object.insert(QLatin1String("contentType"), *contentType);
    if (body)
        object.insert(QLatin1String("body"), QString::fromUtf8(*body));
    if (malformedXml)
        object.insert(QLatin1String("malformedXml"), true);
    if (noResult)
        object.insert(QLatin1String("noResult"), true);
    if (noMsg)
        object.insert(QLatin1String("noMsg"), true);
    if (gzip)
        object.insert(QLatin1String("gzip"), true);
    if (message) {
        QJsonObject m;
        m.insert(QLatin1String("type"), message->type);
        const auto put = [&m](const char *key, const QString &value) {
            // Null strings are left out of the JSON while empty ones are sent, so a test can
            // choose between a missing element and an empty one.
            if (!value.isNull())
                m.insert(QLatin1String(key), value);
        };
        put("name", message->name);
        put("internalMsg", message->internalMsg);
        put("displayHeader", message->displayHeader);
        put("displayMsg", message->displayMsg);
        QJsonArray commands;
        for (const auto &command : message->commands) {
            QJsonObject c;
            if (!command.first.isNull())
                c.insert(QLatin1String("buttonName"), command.first);
            if (!command.second.isNull())
                c.insert(QLatin1String("callUrl"), command.second);
            commands.append(c);
        }
        m.insert(QLatin1String("commands"), commands);
        object.insert(QLatin1String("message"), m);
    }
    // The pause has a meaning only between chunks, so slowPause is dropped when slowChunk is 0.
    if (slowChunk > 0) {
        object.insert(QLatin1String("slowChunk"), slowChunk);
        object.insert(QLatin1String("slowPause"), slowPause);
    }
    if (delay > 0)
        object.insert(QLatin1String("delay"), delay);
    // Tested for presence, not for being above 0, so a cut after 0 body bytes can be asked for
    // too.
    if (cutAfter)
        object.insert(QLatin1String("cutAfter"), *cutAfter);
    if (!redirectHost.isEmpty())
        object.insert(QLatin1String("redirectHost"), redirectHost);
    if (!redirectUrl.isEmpty())
        object.insert(QLatin1String("redirectUrl"), redirectUrl);
    return object;
}

SampleStore::SampleStore(QStringList extraArguments)
    : _arguments(std::move(extraArguments))
{}

SampleStore::~SampleStore()
{
    stop();
}

SampleStore &SampleStore::shared()
{
    static SampleStore store;
    // A failed start() leaves the store not running, so the next call tries again. The failure is
    // only logged here, and the caller still gets a reference.
    if (!store.isRunning()) {
        QString error;
        if (!store.start(&error))
            qWarning("sample store: %s", qPrintable(error));
    }
    return store;
}

bool SampleStore::start(QString *error)
{
    if (isRunning())
        return true;
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    int toChild[2];
    int fromChild[2];
    // Close-on-exec keeps these descriptors out of other programs this process launches. A stray
    // copy of the write end of toChild would hold the server's stdin open after stop() closes
    // ours. The copies dup2() makes in the child do not inherit the flag, so stdin and stdout
    // survive execv().
    if (pipe2(toChild, O_CLOEXEC) != 0)
        return fail(QStringLiteral("pipe: %1").arg(QString::fromLocal8Bit(strerror(errno))));
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        return fail(QStringLiteral("pipe: %1").arg(QString::fromLocal8Bit(strerror(errno))));
    }
    const QByteArray python = systemPython().toLocal8Bit();
    const QByteArray script
        = sourcePath(QStringLiteral("tools/sample-store/sample_store.py")).toLocal8Bit();
    // Port 0 lets the system pick a free port, which is why the server has to report the real one
    // on its first output line.
    QList<QByteArray> arguments = {python, script, "--port", "0", "--exit-on-stdin-close"};
    for (const QString &argument : _arguments)
        arguments += argument.toLocal8Bit();
    std::vector<char *> argv;
    // argv holds pointers into the byte arrays of "arguments", so that list must stay unchanged
    // until execv(). Building it before fork() also leaves the child nothing to allocate, which
    // matters if other threads held locks at the fork.
    for (QByteArray &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0)
        return fail(QStringLiteral("fork: %1").arg(QString::fromLocal8Bit(strerror(errno))));
    if (pid == 0) {
        // Child: stdin is the lifeline (the store stops when it closes), stdout carries the port.
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        close(toChild[0]);
        close(toChild[1]);
        close(fromChild[0]);
        close(fromChild[1]);
        execv(argv[0], argv.data());
        // Reached only when execv() fails. _exit() skips the exit handlers and static destructors
        // copied from the parent; the parent then sees end of file instead of a port line.
        _exit(127);
    }
    close(toChild[0]);
    // The parent must drop its copy of the write end, or read() would never report end of file
    // when the child dies early.
    close(fromChild[1]);
    // Stored before the port is known, so that stop() can end and reap the child on the failure
    // paths below.
    _pid = pid;
    _stdinFd = toChild[1];

    // Read the first line, "PORT <n>".
    QByteArray line;
    bool gotLine = false;
    // Only polls that bring nothing count towards the limit: 150 of them at 100 ms each make 15
    // seconds. An interrupted poll counts as a full 100 ms.
    for (int waited = 0; waited < 15000 && !gotLine;) {
        pollfd fd{fromChild[0], POLLIN, 0};
        const int ready = poll(&fd, 1, 100);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0) {
            waited += 100;
            continue;
        }
        char c = 0;
        // One byte at a time, and only after poll() reported something, so the read does not block
        // and the loop stops exactly at the newline.
        const ssize_t n = read(fromChild[0], &c, 1);
        if (n <= 0)
            break;
        if (c == '\n')
            gotLine = true;
        else
            line += c;
    }
    close(fromChild[0]);
    if (!gotLine || !line.startsWith("PORT ")) {
        stop();
        return fail(QStringLiteral("the sample store did not report its port (got \"%1\")")
                        .arg(QString::fromLocal8Bit(line)));
    }
    // The prefix "PORT " is 5 characters long, so "PORT 40123" gives 40123. Text that is not a
    // number gives 0, which the next check rejects.
    _port = line.mid(5).trimmed().toInt();
    if (_port <= 0) {
        stop();
        return fail(QStringLiteral("bad port line \"%1\"").arg(QString::fromLocal8Bit(line)));
    }
    return true;
}

// May be called repeatedly and after a failed start: each part runs only if its descriptor or pid
// is set, and resets it afterwards.
void SampleStore::stop()
{
    if (_stdinFd >= 0) {
        close(_stdinFd);
        _stdinFd = -1;
    }
    if (_pid > 0) {
        // Closing stdin makes the store stop by itself; make sure of it.
        int status = 0;
        bool ended = false;
        // Up to 50 checks, 20 ms apart, give the server about one second to leave by itself. After
        // that it gets SIGTERM, and the blocking waitpid() collects it so that no zombie remains.
        for (int i = 0; i < 50 && !ended; ++i) {
            if (waitpid(pid_t(_pid), &status, WNOHANG) == pid_t(_pid))
                ended = true;
            else
                usleep(20000);
        }
        if (!ended) {
            kill(pid_t(_pid), SIGTERM);
            waitpid(pid_t(_pid), &status, 0);
        }
        _pid = -1;
    }
    _port = 0;
}

QString SampleStore::baseUrl(const QString &host) const
{
    return QStringLiteral("http://%1:%2").arg(host).arg(_port);
}

QUrl SampleStore::url(const QString &pathAndQuery, const QString &host) const
{
    return QUrl(baseUrl(host) + pathAndQuery, QUrl::TolerantMode);
}

// Every control operation goes through here. An empty result stands for failure: not running, a
// transport error or a status other than 200. Callers that parse the result as JSON then get an
// empty object, and those returning bool treat a non-empty body as success.
QByteArray SampleStore::control(const QByteArray &method, const QString &path,
                                const QByteArray &body) const
{
    if (!isRunning())
        return {};
    HttpRequest request(url(QStringLiteral("/__control") + path), method);
    request.body = body;
    if (!body.isEmpty())
        request.headers.set("Content-Type", "application/json");
    request.idleTimeout = std::chrono::seconds(10);
    const HttpResponse response = HttpClient::send(request);
    if (response.isFailure() || response.statusCode != 200) {
        qWarning("sample store control %s %s failed: %d %s", method.constData(), qPrintable(path),
                 response.statusCode, qPrintable(response.error.localizedDescription()));
        return {};
    }
    return response.body;
}

QJsonObject SampleStore::catalogue() const
{
    return QJsonDocument::fromJson(control("GET", QStringLiteral("/catalogue"))).object();
}

QList<RecordedRequest> SampleStore::requests() const
{
    QList<RecordedRequest> list;
    const QJsonDocument document
        = QJsonDocument::fromJson(control("GET", QStringLiteral("/requests")));
    for (const QJsonValue &value : document.object().value(QLatin1String("requests")).toArray())
        list += requestFrom(value.toObject());
    return list;
}

RecordedRequest SampleStore::lastRequest(const QString &path) const
{
    const QList<RecordedRequest> list = requests();
    // Requests are listed in order of arrival, so searching from the back finds the latest match
    // first.
    for (auto it = list.crbegin(); it != list.crend(); ++it) {
        if (path.isEmpty() || it->path == path)
            return *it;
    }
    return {};
}

void SampleStore::clearRequests()
{
    control("POST", QStringLiteral("/requests/clear"));
}

void SampleStore::reset()
{
    control("POST", QStringLiteral("/reset"));
}

bool SampleStore::addSwitch(const SampleStoreSwitch &sw)
{
    // Success is read from the answer having a body at all; its content is not looked at.
    return !control("POST", QStringLiteral("/switch"),
                    QJsonDocument(sw.toJson()).toJson(QJsonDocument::Compact))
                .isEmpty();
}

void SampleStore::clearSwitches()
{
    control("POST", QStringLiteral("/switches/clear"));
}

bool SampleStore::setAccount(const QString &username, const QString &password)
{
    QJsonObject object;
    object.insert(QLatin1String("username"), username);
    object.insert(QLatin1String("password"), password);
    return !control("POST", QStringLiteral("/account"),
                    QJsonDocument(object).toJson(QJsonDocument::Compact))
                .isEmpty();
}

QList<qint64> SampleStore::purchase(const QList<qint64> &trackIds, qint64 fileSize)
{
    QJsonArray ids;
    for (qint64 id : trackIds)
        ids.append(id);
    QJsonObject object;
    object.insert(QLatin1String("trackIds"), ids);
    if (fileSize > 0)
        object.insert(QLatin1String("fileSize"), fileSize);
    const QJsonDocument answer = QJsonDocument::fromJson(control(
        "POST", QStringLiteral("/purchase"), QJsonDocument(object).toJson(QJsonDocument::Compact)));
    QList<qint64> made;
    // If the call failed, the parsed document is empty and the loop does not run, so the caller
    // gets an empty list.
    for (const QJsonValue &value : answer.object().value(QLatin1String("downloadIds")).toArray())
        made.append(value.toInteger());
    return made;
}

QJsonObject SampleStore::catalogueFixtures() const
{
    return QJsonDocument::fromJson(control("GET", QStringLiteral("/catalogue"))).object();
}

QJsonObject SampleStore::controlRoute(const QByteArray &method, const QString &path,
                                      const QJsonObject &body) const
{
    const QByteArray answer = control(
        method, path,
        body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact));
    return QJsonDocument::fromJson(answer).object();
}

} // namespace zv::test
