/*
 * Gives the keychain tests a Secret Service of their own and independent ways to look at what was
 * stored. The keyring environment first proves that the session bus is private and has no such
 * service, then starts gnome-keyring-daemon, waits for it to take the bus name and checks that the
 * default keyring is unlocked; its teardown stops the process again. The daemon process is
 * file-wide state shared by setup, teardown and the failure message. The other helpers run
 * secret-tool and parse its output, or read the files below a directory to look for leaked
 * secrets.
 */
#include "KeyringSession.h"

#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusObjectPath>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <libsecret/secret.h>

namespace zv::test {
namespace {

const QString kSecretServiceName = QStringLiteral("org.freedesktop.secrets");
// Unlocks the test keyring; a test value, not a secret.
const QByteArray kKeyringPassword = QByteArrayLiteral("zarvel-test-keyring");

// Created by KeyringEnvironment::SetUp and deleted by its TearDown; null means that no daemon was
// started.
QProcess *g_daemon = nullptr;

// Reading drains the buffers of the process, so a second call returns only what was printed since
// the first.
QString daemonOutput()
{
    if (!g_daemon)
        return {};
    return QString::fromLocal8Bit(g_daemon->readAllStandardOutput()
                                  + g_daemon->readAllStandardError());
}

// The default collection exists and is unlocked (asked through libsecret, which does
// not start anything: the daemon owns the name by now).
bool defaultKeyringUnlocked(QString *why)
{
    GError *error = nullptr;
    SecretService *service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (!service) {
        *why = QString::fromUtf8(error ? error->message : "no service");
        g_clear_error(&error);
        return false;
    }
    // Null without an error means that the alias points to no collection, so the two cases get
    // different messages. A collection that is returned is a reference of ours and must be
    // released.
    SecretCollection *collection = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    bool unlocked = false;
    if (!collection) {
        *why = error ? QString::fromUtf8(error->message) : QStringLiteral("no default keyring");
    } else {
        unlocked = !secret_collection_get_locked(collection);
        if (!unlocked)
            *why = QStringLiteral("the default keyring is locked");
        g_object_unref(collection);
    }
    // Does nothing when error is still null, so it fits all paths that reach it.
    g_clear_error(&error);
    g_object_unref(service);
    return unlocked;
}

} // namespace

QByteArray keyringPassword()
{
    return kKeyringPassword;
}

bool lockDefaultKeyring()
{
    // Programs activated by the bus get the environment of the bus, not that of this process.
    // Without a display the step is skipped; if it fails, nothing has been locked yet.
    if (!qEnvironmentVariableIsEmpty("DISPLAY")
        && runProcess(QStringLiteral("dbus-update-activation-environment"),
                      {QStringLiteral("DISPLAY")})
               != 0)
        return false;
    QDBusMessage lock = QDBusMessage::createMethodCall(
        kSecretServiceName, QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
    const QString login = QStringLiteral("/org/freedesktop/secrets/collection/login");
    // Lock takes an array of object paths, hence a list even for one collection.
    lock << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(login)});
    if (QDBusConnection::sessionBus().call(lock).type() == QDBusMessage::ErrorMessage)
        return false;
    // The absence of an error from Lock is not taken as proof; the Locked property is read back
    // and decides the result.
    QDBusMessage locked = QDBusMessage::createMethodCall(
        kSecretServiceName, login, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    locked << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(locked);
    // Get returns its value wrapped in a D-Bus variant, so it is unwrapped before toBool. An error
    // or an empty reply counts as not locked.
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
           && reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

bool onPrivateSessionBus()
{
    return qEnvironmentVariable("ZV_PRIVATE_SESSION_BUS") == QLatin1String("1");
}

bool secretServiceRunning()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a connection there is no bus interface to ask, so having no bus counts as having no
    // service.
    if (!bus.isConnected() || !bus.interface())
        return false;
    return bus.interface()->isServiceRegistered(kSecretServiceName).value();
}

void KeyringEnvironment::SetUp()
{
    ASSERT_TRUE(onPrivateSessionBus())
        << "keyring tests run only on a private session bus; run them through ctest";
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus";
    // Has to come before the start: a service already on the bus would satisfy the wait further
    // down in place of our daemon.
    ASSERT_FALSE(secretServiceRunning()) << "a Secret Service already runs on this bus";

    const QString runtime = temporaryHome() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    // A runtime directory has to be accessible to its owner only.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // These variables would point the daemon to the keyring and SSH agent of the session the tests
    // were started from.
    environment.remove(QStringLiteral("GNOME_KEYRING_CONTROL"));
    environment.remove(QStringLiteral("SSH_AUTH_SOCK"));

    g_daemon = new QProcess;
    g_daemon->setProcessEnvironment(environment);
    // In the foreground the daemon stays our direct child, so state() and terminate() act on the
    // daemon itself and not on a parent that has already forked and exited.
    g_daemon->start(
        QStringLiteral("gnome-keyring-daemon"),
        {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
         QStringLiteral("--components=secrets"),
         QStringLiteral("--control-directory=") + runtime + QStringLiteral("/keyring")});
    ASSERT_TRUE(g_daemon->waitForStarted(10000)) << "gnome-keyring-daemon did not start";
    // --unlock reads the password until the end of input; the "login" keyring is made
    // with it when it does not exist yet.
    g_daemon->write(kKeyringPassword);
    g_daemon->closeWriteChannel();

    // An early exit of the daemon ends the wait too, so a failed start is reported at once. The
    // wait therefore succeeds in both cases, and the state has to be checked afterwards.
    const bool registered = waitUntil(
        [] { return secretServiceRunning() || g_daemon->state() == QProcess::NotRunning; });
    ASSERT_TRUE(registered && g_daemon->state() == QProcess::Running)
        << "gnome-keyring-daemon did not take the Secret Service name: "
        << daemonOutput().toStdString();

    QString why;
    // Owning the bus name does not yet mean that secrets can be stored; a locked default keyring
    // would ask for a password in the middle of a test.
    ASSERT_TRUE(defaultKeyringUnlocked(&why)) << why.toStdString();
}

void KeyringEnvironment::TearDown()
{
    if (!g_daemon)
        return;
    // Drops libsecret's shared service object before the daemon behind it goes away.
    secret_service_disconnect();
    g_daemon->terminate();
    // terminate() only asks. After five seconds the process is killed, and it is waited for again
    // so that it has ended before the QProcess is deleted.
    if (!g_daemon->waitForFinished(5000)) {
        g_daemon->kill();
        g_daemon->waitForFinished(5000);
    }
    delete g_daemon;
    g_daemon = nullptr;
}

void NoSecretServiceEnvironment::SetUp()
{
    ASSERT_TRUE(onPrivateSessionBus())
        << "these tests run only on a private session bus; run them through ctest";
    ASSERT_FALSE(secretServiceRunning()) << "a Secret Service runs on this bus";
}

int secretTool(const QStringList &arguments, QByteArray *out, const QByteArray &input)
{
    return runProcess(QStringLiteral("secret-tool"), arguments, out, nullptr, input);
}

QList<SecretToolItem> secretToolSearch(const QMap<QString, QString> &attributes)
{
    // Without --all, secret-tool returns just one match, and the tests that count items could not
    // notice a duplicate.
    QStringList arguments{QStringLiteral("search"), QStringLiteral("--all")};
    for (auto it = attributes.begin(); it != attributes.end(); ++it)
        arguments << it.key() << it.value();
    QByteArray out;
    QByteArray err;
    QList<SecretToolItem> items;
    // A nonzero exit gives an empty list, just like a search that matches nothing.
    if (runProcess(QStringLiteral("secret-tool"), arguments, &out, &err) != 0)
        return items;
    // On stdout, blocks of "name = value" lines, each opened by a "[/path]" line; the
    // "attribute.<name> = value" lines go to stderr.
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith('[')) {
            items.append(SecretToolItem());
            continue;
        }
        // Split at the first separator, so a value may contain " = " itself: "label = a = b" gives
        // the name "label" and the value "a = b". The 3 added below is the length of the
        // separator.
        const qsizetype equals = line.indexOf(" = ");
        // Lines before the first "[" header have no item to belong to.
        if (equals < 0 || items.isEmpty())
            continue;
        const QByteArray name = line.left(equals);
        const QByteArray value = line.mid(equals + 3);
        if (name == "label")
            items.last().label = QString::fromUtf8(value);
        else if (name == "secret")
            items.last().secret = value;
    }
    // The two streams cannot be matched up item by item; attributes are filled in for a
    // single match only.
    if (items.size() == 1) {
        for (const QByteArray &line : err.split('\n')) {
            const qsizetype equals = line.indexOf(" = ");
            // "attribute." is 10 characters long. In "attribute.service = x" the separator is at
            // 17, so the name is the 7 characters from 10, "service", and the value starts at 20.
            if (equals > 0 && line.startsWith("attribute."))
                items.first().attributes.insert(QString::fromUtf8(line.mid(10, equals - 10)),
                                                QString::fromUtf8(line.mid(equals + 3)));
        }
    }
    return items;
}

QMap<QString, QByteArray> filesBelow(const QString &root)
{
    QMap<QString, QByteArray> files;
    // Hidden files have to be asked for, and they matter here because programs like to keep their
    // data in dot directories.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A file that cannot be opened is still listed, with empty content, so its appearance
        // shows when two snapshots are compared.
        files.insert(path, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return files;
}

QStringList filesContaining(const QString &root, const QByteArray &needle)
{
    QStringList found;
    const QMap<QString, QByteArray> files = filesBelow(root);
    for (auto it = files.begin(); it != files.end(); ++it) {
        // Compares raw bytes, so the needle must be in the encoding in which it would have been
        // written. An empty needle matches every file.
        if (it.value().contains(needle))
            found << it.key();
    }
    return found;
}

} // namespace zv::test
