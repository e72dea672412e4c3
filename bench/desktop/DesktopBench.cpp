// The real program on a desktop of the benchmark's own (a virtual X server and a private
// session bus), against a minimal Qt Widgets window on the same display and bus:
// - start-up: from starting the process to its last paint, for Zarvel the window with the
//   store's genres in its source list (the configuration and genre list from the sample store);
//   the two take turns, and the ratio is of their medians;
// - memory: the proportional set size (Pss, from /proc/<pid>/smaps_rollup) of each program's
//   whole process tree, the web engine's processes included: the minimal window once painted,
//   Zarvel after start-up, after ten store pages of which two are artist pages (handed over by
//   a second launch, as a link from outside opens them), and after closing the ten tabs again
//   (Ctrl+W, typed into the window): once the window is quiet, and again when it has been
//   idle for the operation queues' idle-worker lifetime (their idle workers have ended). The
//   two programs take turns over ZV_BENCH_MEMORY_RUNS runs (7 by default), each row a ratio of
//   medians with its spread; after closing, Zarvel's anonymous memory and resident set are
//   compared with its own after start-up in the same run.
// The start-up row also prints each program's processor time once settled; with
// ZV_BENCH_BASELINE_ZARVEL=<an earlier build's zarvel> that build runs in every turn too
// (ZV_BENCH_STARTUP_RUNS turns, 11 by default; ZV_BENCH_STARTUP_PAINTS=1 prints the paints).
// ZV_BENCH_MEMORY_PROFILE=1 prints where each stage's Pss lies (process by process, the largest
// mappings), ZV_BENCH_MALLOC_INFO=<prefix> saves each stage's malloc_info and smaps of Zarvel's
// process (<prefix>-<stage>.xml and .smaps), ZV_BENCH_HEAPTRACK=<file> records a heap profile of
// what the pages leave behind, ZV_BENCH_ZARVEL=<executable> measures another build's program.
// The profiles, heap accounts and heap profile are taken in the first run. Beside the Pss, the
// anonymous memory and the resident set (Rss) are printed: neither moves with what other
// programs map.
// Paints are seen through the X server's Damage extension, so neither program is changed or
// asked anything. Zarvel finds its settings (the store's and Last.fm's addresses, the licence
// agreed, the welcome seen) in its settings file, as at a user's every start after the first.
#include "DesktopSession.h"

#include "support/BenchSampleStore.h"
#include "support/BenchSummary.h"
#include "support/ProcessTreeMemory.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Clock = DesktopSession::Clock;
using std::chrono::milliseconds;

QString gBaseUrl;

// The program measured: the one built beside the benchmark, or ZV_BENCH_ZARVEL (another build's
// executable, to compare two builds side by side on the same desktop).
QString zarvelProgram()
{
    const QString other = qEnvironmentVariable("ZV_BENCH_ZARVEL");
    return other.isEmpty() ? QStringLiteral(ZV_ZARVEL) : other;
}
DesktopSession *gDesktop = nullptr;
QJsonObject gCatalogue;

// How long nothing may be painted before a program counts as settled.
constexpr milliseconds kStartupQuiet{800};
constexpr milliseconds kPagesQuiet{2500};

QByteArray storeControl(const QString &path, bool post = false)
{
    QProcess curl;
    QStringList arguments{QStringLiteral("-s"), QStringLiteral("-f")};
    if (post)
        arguments << QStringLiteral("-X") << QStringLiteral("POST");
    curl.start(QStringLiteral("curl"), arguments << gBaseUrl + QStringLiteral("/__control") + path);
    curl.waitForFinished(30000);
    return curl.exitCode() == 0 ? curl.readAllStandardOutput() : QByteArray();
}

// The paths the store was asked for since its record was last cleared.
QStringList requestedPaths()
{
    QStringList paths;
    const QJsonArray requests = QJsonDocument::fromJson(storeControl(QStringLiteral("/requests")))
                                    .object()
                                    .value(QStringLiteral("requests"))
                                    .toArray();
    for (const QJsonValue &request : requests)
        paths.append(request.toObject().value(QStringLiteral("path")).toString());
    return paths;
}

// Zarvel's settings file under configHome, as ./scripts/run writes it.
bool writeSettings(const QString &configHome)
{
    const QString folder = configHome + QStringLiteral("/Zarvel");
    if (!QDir().mkpath(folder))
        return false;
    QString entries;
    const auto text = [&](const char *key, const QString &value) {
        entries += QStringLiteral("\t<key>%1</key>\n\t<string>%2</string>\n")
                       .arg(QString::fromLatin1(key), value.toHtmlEscaped());
    };
    text("defaultUrl", gBaseUrl);
    text("apiUrl", gBaseUrl);
    text("updateFeedURL", gBaseUrl + QStringLiteral("/updates/appcast.xml"));
    text("betaUpdateFeedURL", gBaseUrl + QStringLiteral("/updates/appcast-beta.xml"));
    text("lastfmApiRoot", gBaseUrl + QStringLiteral("/lastfm"));
    text("lastfmWebRoot", gBaseUrl + QStringLiteral("/lastfm-web"));
    text("lastfmApiKey", QStringLiteral("0123456789abcdef0123456789abcdef"));
    const QString plist = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\""
                                         " \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                         "<plist version=\"1.0\">\n<dict>\n%1"
                                         "\t<key>hasSeenWelcome</key>\n\t<true/>\n"
                                         "\t<key>userHasAgreedLicense</key>\n\t<true/>\n"
                                         "</dict>\n</plist>\n")
                              .arg(entries);
    QFile file(folder + QStringLiteral("/Zarvel.plist"));
    return file.open(QIODevice::WriteOnly) && file.write(plist.toUtf8()) > 0;
}

// One program running on the desktop with folders of its own.
struct Running
{
    QTemporaryDir home;
    QProcess process;
    Clock::time_point started;

    ~Running()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        // Zarvel saves and quits on SIGTERM, as at the session's end.
        process.terminate();
        if (!process.waitForFinished(15000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

QProcessEnvironment environmentIn(const QTemporaryDir &home)
{
    QProcessEnvironment environment = gDesktop->environment();
    environment.insert(QStringLiteral("HOME"), home.path());
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        environment.insert(QString::fromLatin1(name),
                           home.filePath(QString::fromLatin1(name).toLower()));
    environment.insert(QStringLiteral("ZARVEL_STORE_WEBSITE_URL"), gBaseUrl);
    return environment;
}

// Whether a running Zarvel owns the single-instance name on the desktop's bus.
bool instanceOnBus()
{
    QProcess ask;
    ask.setProcessEnvironment(gDesktop->environment());
    ask.start(QStringLiteral("dbus-send"),
              {QStringLiteral("--session"), QStringLiteral("--print-reply"),
               QStringLiteral("--dest=org.freedesktop.DBus"),
               QStringLiteral("/org/freedesktop/DBus"),
               QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
               QStringLiteral("string:com.quillfen.zarvel")});
    ask.waitForFinished(10000);
    return ask.readAllStandardOutput().contains("true");
}

// An earlier build of zarvel to time beside this one (ZV_BENCH_BASELINE_ZARVEL), or empty.
QString baselineZarvel()
{
    return qEnvironmentVariable("ZV_BENCH_BASELINE_ZARVEL");
}

bool isZarvel(const QString &program)
{
    return program == zarvelProgram() || program == QStringLiteral(ZV_ZARVEL)
           || (!baselineZarvel().isEmpty() && program == baselineZarvel());
}

std::unique_ptr<Running> launch(const QString &program, const QStringList &arguments)
{
    // A new Zarvel would hand over to one still ending and leave at once.
    if (isZarvel(program)) {
        for (int wait = 0; wait < 100 && instanceOnBus(); ++wait)
            QThread::msleep(100);
    }
    auto running = std::make_unique<Running>();
    const QProcessEnvironment environment = environmentIn(running->home);
    if (isZarvel(program)
        && !writeSettings(environment.value(QStringLiteral("XDG_CONFIG_HOME"))))
        return nullptr;
    running->process.setProcessEnvironment(environment);
    running->process.setStandardOutputFile(QProcess::nullDevice());
    running->process.setStandardErrorFile(QProcess::nullDevice());
    running->started = Clock::now();
    running->process.start(program, arguments);
    if (!running->process.waitForStarted(10000))
        return nullptr;
    return running;
}

// Seconds from the start to the last paint once settled; for Zarvel only once the genres were
// asked for. Negative on failure.
double secondsToSettled(Running &running, bool zarvel, milliseconds quiet)
{
    Clock::time_point last;
    const Clock::time_point deadline = running.started + std::chrono::seconds(60);
    Clock::time_point since = running.started;
    while (Clock::now() < deadline) {
        if (!gDesktop->waitForQuiet(
                since, quiet, std::chrono::duration_cast<milliseconds>(deadline - Clock::now()),
                &last))
            return -1;
        if (!zarvel || requestedPaths().contains(QStringLiteral("/catalog/genres")))
            return std::chrono::duration<double>(last - running.started).count();
        since = last;
    }
    return -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double gStartupRatio = 0;
BenchPairs gStartupPairs; // zarvel and the minimal window, run by run

// The processor time of a running process's threads so far, in ms (threads that ended are not
// counted), from their schedstat (nanoseconds on the processor).
double threadsCpuMs(qint64 pid)
{
    double total = 0;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks + u'/' + task + QStringLiteral("/schedstat"));
        if (stat.open(QIODevice::ReadOnly))
            total += stat.readAll().split(' ').value(0).toDouble() / 1e6;
    }
    return total;
}

// Wall and processor times of the runs of one program.
struct StartupTimes
{
    std::vector<double> wall; // seconds to the last paint
    std::vector<double> cpu;  // ms of its threads once settled
};

// With ZV_BENCH_BASELINE_ZARVEL=<an earlier build's zarvel>, that build takes its turn in every
// run as well (the two builds in alternating order), and its ratio is printed beside this one's.
// ZV_BENCH_STARTUP_RUNS sets the number of runs (11); ZV_BENCH_STARTUP_PAINTS=1 prints when each
// run of zarvel painted (ms from its start).
void BM_StartupToWindowWithGenres(benchmark::State &state)
{
    const QString baseline = baselineZarvel();
    const int runs = qEnvironmentVariableIsSet("ZV_BENCH_STARTUP_RUNS")
                         ? qEnvironmentVariableIntValue("ZV_BENCH_STARTUP_RUNS")
                         : 11;
    const bool printPaints = qEnvironmentVariableIsSet("ZV_BENCH_STARTUP_PAINTS");
    StartupTimes minimal;
    StartupTimes zarvel;
    StartupTimes earlier;
    const auto time = [printPaints](const QString &program, StartupTimes &times) {
        const bool isProgram = isZarvel(program);
        if (isProgram)
            storeControl(QStringLiteral("/requests/clear"), true);
        gDesktop->clearPaints();
        // The minimal window stays up until it is ended, so that its threads can be read.
        auto running = launch(program, isProgram ? QStringList() : QStringList{"--stay"});
        const double seconds = running ? secondsToSettled(*running, isProgram, kStartupQuiet) : -1;
        times.wall.push_back(seconds);
        if (seconds < 0)
            return false;
        times.cpu.push_back(threadsCpuMs(running->process.processId()));
        if (printPaints && isProgram) {
            std::printf("%s paints (ms):", qPrintable(QFileInfo(program).path()));
            for (const Clock::time_point paint : gDesktop->paints())
                std::printf(" %.1f",
                            std::chrono::duration<double, std::milli>(paint - running->started)
                                .count());
            std::printf("\n");
        }
        return true;
    };
    for (auto _ : state) {
        for (int run = 0; run < runs; ++run) {
            // The minimal window first in one run and last in the next.
            const bool minimalFirst = run % 2 == 0;
            if (minimalFirst && !time(QStringLiteral(ZV_MINIMAL), minimal)) {
                state.SkipWithError("the minimal window did not settle");
                return;
            }
            if (!baseline.isEmpty() && run % 2 == 1 && !time(baseline, earlier)) {
                state.SkipWithError("the baseline zarvel did not settle with its window painted");
                return;
            }
            if (!time(zarvelProgram(), zarvel)) {
                state.SkipWithError("zarvel did not settle with its window painted");
                return;
            }
            if (!baseline.isEmpty() && run % 2 == 0 && !time(baseline, earlier)) {
                state.SkipWithError("the baseline zarvel did not settle with its window painted");
                return;
            }
            if (!minimalFirst && !time(QStringLiteral(ZV_MINIMAL), minimal)) {
                state.SkipWithError("the minimal window did not settle");
                return;
            }
        }
    }
    gStartupPairs.ours = zarvel.wall;
    gStartupPairs.peer = minimal.wall;
    state.counters["minimal_ms"] = median(minimal.wall) * 1000;
    state.counters["zarvel_ms"] = median(zarvel.wall) * 1000;
    state.counters["minimal_cpu_ms"] = median(minimal.cpu);
    state.counters["zarvel_cpu_ms"] = median(zarvel.cpu);
    gStartupRatio = median(zarvel.wall) / median(minimal.wall);
    state.counters["ratio_to_minimal"] = gStartupRatio;
    state.counters["cpu_ratio_to_minimal"] = median(zarvel.cpu) / median(minimal.cpu);
    if (!earlier.wall.empty()) {
        state.counters["baseline_ms"] = median(earlier.wall) * 1000;
        state.counters["baseline_cpu_ms"] = median(earlier.cpu);
        std::printf("start-up, medians of %d alternating runs: this build %.1f ms (%.1f ms CPU), "
                    "the baseline %.1f ms (%.1f ms CPU), the minimal window %.1f ms (%.1f ms "
                    "CPU): wall ratios %.2f and %.2f, CPU ratios %.2f and %.2f\n",
                    runs, median(zarvel.wall) * 1000, median(zarvel.cpu),
                    median(earlier.wall) * 1000, median(earlier.cpu), median(minimal.wall) * 1000,
                    median(minimal.cpu), gStartupRatio, median(earlier.wall) / median(minimal.wall),
                    median(zarvel.cpu) / median(minimal.cpu),
                    median(earlier.cpu) / median(minimal.cpu));
    }
}
BENCHMARK(BM_StartupToWindowWithGenres)->Iterations(1)->Unit(benchmark::kMillisecond);

// With ZV_BENCH_MEMORY_PROFILE set, where the tree's Pss lies: each process with its name, and
// its largest mappings by Pss (anonymous memory, the heap, each library), to find what grows.
void printMemoryProfile(qint64 root, const char *stage)
{
    if (qEnvironmentVariableIsEmpty("ZV_BENCH_MEMORY_PROFILE"))
        return;
    QHash<qint64, QList<qint64>> children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children[fields.at(1).toLongLong()].append(entry.toLongLong());
    }
    std::printf("memory profile %s:\n", stage);
    QList<qint64> pending{root};
    while (!pending.isEmpty()) {
        const qint64 pid = pending.takeLast();
        pending += children.value(pid);
        QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
        QFile comm(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!smaps.open(QIODevice::ReadOnly) || !comm.open(QIODevice::ReadOnly))
            continue;
        QByteArray name = comm.readAll().replace('\0', ' ').left(90);
        QHash<QByteArray, qint64> byMapping;
        QByteArray mapping;
        qint64 total = 0;
        for (const QByteArray &line : smaps.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            if (!line.startsWith("Pss:")) {
                // A mapping's header: "address perms offset dev inode [path]".
                const QList<QByteArray> fields = line.simplified().split(' ');
                if (fields.size() >= 5 && fields.at(0).contains('-') && !fields.at(0).endsWith(':'))
                    mapping = fields.size() > 5 ? fields.at(5) : QByteArray("[anonymous]");
                continue;
            }
            const qint64 kb = line.mid(4).trimmed().split(' ').value(0).toLongLong();
            byMapping[mapping.mid(mapping.lastIndexOf('/') + 1)] += kb;
            total += kb;
        }
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        QByteArray threads = "?";
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray &line : status.readAll().split('\n'))
                if (line.startsWith("Threads:"))
                    threads = line.mid(8).trimmed();
        std::printf("  %6lld kB  pid %lld, %s threads  %s\n", total, pid, threads.constData(),
                    name.constData());
        // The threads by name, to see which pools keep threads (each may keep a heap) alive.
        QMap<QByteArray, int> threadNames;
        const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
        for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile taskName(tasks + u'/' + task + QStringLiteral("/comm"));
            if (taskName.open(QIODevice::ReadOnly))
                ++threadNames[taskName.readAll().trimmed()];
        }
        std::printf("      threads:");
        for (auto it = threadNames.cbegin(); it != threadNames.cend(); ++it)
            std::printf(" %s x%d;", it.key().constData(), it.value());
        std::printf("\n");
        QList<std::pair<qint64, QByteArray>> largest;
        for (auto it = byMapping.cbegin(); it != byMapping.cend(); ++it)
            largest.append({it.value(), it.key()});
        std::sort(largest.begin(), largest.end(), std::greater<>());
        for (qsizetype i = 0; i < largest.size() && i < 12 && largest.at(i).first >= 300; ++i)
            std::printf("      %6lld kB  %s\n", largest.at(i).first,
                        largest.at(i).second.constData());
    }
    std::fflush(stdout);
}

// With ZV_BENCH_MALLOC_INFO=<prefix>, the C library's own account of the root process's heaps
// (malloc_info: each heap's size, what is in use and the free chunks by size) is written to
// <prefix>-<stage>.xml, asked for through the debugger, which stops the process meanwhile.
void writeMallocInfo(qint64 pid, const QString &stage)
{
    const QString prefix = qEnvironmentVariable("ZV_BENCH_MALLOC_INFO");
    if (prefix.isEmpty())
        return;
    // Beside it, the process's mappings (to tell the heaps' resident pages apart).
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    QFile copy(prefix + u'-' + stage + QStringLiteral(".smaps"));
    if (smaps.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly))
        copy.write(smaps.readAll());
    QStringList arguments{QStringLiteral("-batch"), QStringLiteral("-p"), QString::number(pid)};
    const auto call = [&](const QString &expression) {
        arguments << QStringLiteral("-ex") << QStringLiteral("call ") + expression;
    };
    call(QStringLiteral("(void *)fopen(\"%1-%2.xml\", \"w\")").arg(prefix, stage));
    call(QStringLiteral("(int)malloc_info(0, (void *)$1)"));
    call(QStringLiteral("(int)fclose((void *)$1)"));
    QProcess gdb;
    gdb.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    gdb.start(QStringLiteral("gdb"), arguments);
    gdb.waitForFinished(60000);
}

// The ten store pages: three releases, two charts, three labels and two artists.
QStringList tenStorePages()
{
    const QString scheme = QStringLiteral("x-com-quillfen-zarvel://%1/%2");
    QStringList urls;
    const auto add = [&](const char *kind, const char *key, int count) {
        const QJsonArray ids = gCatalogue.value(QLatin1String(key)).toArray();
        for (int i = 0; i < count && i < ids.size(); ++i)
            urls << scheme.arg(QLatin1String(kind)).arg(ids.at(i).toInteger());
    };
    add("release", "releases", 3);
    add("chart", "charts", 2);
    add("label", "labels", 3);
    add("artist", "performers", 2);
    return urls;
}

// Types keys into the window of the process with the X test extension, as a user would.
bool typeIntoWindowOf(qint64 pid, const QStringList &keys)
{
    QProcess search;
    search.setProcessEnvironment(gDesktop->environment());
    search.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--pid"), QString::number(pid)});
    search.waitForFinished(10000);
    const QString window = QString::fromUtf8(search.readAllStandardOutput()).split(u'\n').value(0);
    if (window.isEmpty())
        return false;
    QProcess focus;
    focus.setProcessEnvironment(gDesktop->environment());
    focus.setProcessChannelMode(QProcess::ForwardedChannels);
    // No window manager: the window is given the keyboard focus directly.
    QStringList arguments{
        QStringLiteral("windowfocus"), QStringLiteral("--sync"),  window,
        QStringLiteral("key"),         QStringLiteral("--delay"), QStringLiteral("150")};
    focus.start(QStringLiteral("xdotool"), arguments + keys);
    return focus.waitForFinished(30000) && focus.exitCode() == 0;
}

// With ZV_BENCH_SCREENSHOT=<prefix>, the screen is saved as <prefix>-<name>.png, to look at.
void screenshot(const QString &name)
{
    const QString prefix = qEnvironmentVariable("ZV_BENCH_SCREENSHOT");
    if (prefix.isEmpty())
        return;
    QProcess::execute(QStringLiteral("ffmpeg"),
                      {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                       QStringLiteral("-f"), QStringLiteral("x11grab"),
                       QStringLiteral("-video_size"), QStringLiteral("1600x1200"),
                       QStringLiteral("-i"), gDesktop->display(), QStringLiteral("-frames:v"),
                       QStringLiteral("1"), prefix + u'-' + name + QStringLiteral(".png")});
}

// One run's memory: the minimal window's and Zarvel's at each stage.
struct Memory
{
    double minimal = 0, started = 0, pages = 0, closedQuiet = 0, closed = 0; // Pss, MB
    qint64 minimalAnonymous = 0, startedAnonymous = 0, pagesAnonymous = 0,
           closedAnonymous = 0; // kB
    // Resident set sizes: what the Pss is on a machine where no other program maps the same
    // libraries (kB).
    qint64 startedResident = 0, pagesResident = 0, closedResident = 0;
    int startedProcesses = 0, pagesProcesses = 0, closedProcesses = 0;
    int lastfmRequests = 0;
};

// The runs of the memory benchmark, one pair (the minimal window and Zarvel) each.
std::vector<Memory> gMemoryRuns;

// The minimal window's tree once painted; false when it did not settle.
bool measureMinimalWindow(Memory &memory, bool profile)
{
    gDesktop->clearPaints();
    auto window = launch(QStringLiteral(ZV_MINIMAL), {QStringLiteral("--stay")});
    if (!window || secondsToSettled(*window, false, kStartupQuiet) < 0)
        return false;
    int processes = 0;
    memory.minimal
        = treePssKb(window->process.processId(), &processes, &memory.minimalAnonymous) / 1024.0;
    if (profile)
        printMemoryProfile(window->process.processId(), "of the minimal window");
    return true;
}

// Zarvel after start-up, after the ten pages and after closing them again; the reason when a
// step failed. With diagnose, the profiles, heap accounts, heap profile and screenshots the
// environment asks for are taken too (in the first run only).
QString measureZarvelSession(Memory &memory, bool diagnose)
{
    storeControl(QStringLiteral("/requests/clear"), true);
    gDesktop->clearPaints();
    auto program = launch(zarvelProgram(), {});
    if (!program || secondsToSettled(*program, true, kStartupQuiet) < 0)
        return QStringLiteral("Zarvel did not start");
    if (program->process.state() != QProcess::Running)
        return QStringLiteral("Zarvel ended after its start");
    const qint64 pid = program->process.processId();
    memory.started = treePssKb(pid, &memory.startedProcesses, &memory.startedAnonymous,
                               &memory.startedResident)
                     / 1024.0;
    if (diagnose) {
        printMemoryProfile(pid, "after start-up");
        writeMallocInfo(pid, QStringLiteral("started"));
    }

    // With ZV_BENCH_HEAPTRACK=<file>, a heap profile of what the pages leave behind: the
    // allocations from here on are recorded, and the process is killed once the tabs are
    // closed, so that the profile's "leaked" memory is what the pages did not give back.
    QProcess heaptrack;
    if (diagnose && qEnvironmentVariableIsSet("ZV_BENCH_HEAPTRACK")) {
        heaptrack.setProcessChannelMode(QProcess::ForwardedChannels);
        heaptrack.start(QStringLiteral("heaptrack"),
                        {QStringLiteral("-o"), qEnvironmentVariable("ZV_BENCH_HEAPTRACK"),
                         QStringLiteral("-p"), QString::number(pid)});
        // Attaching goes through the debugger and takes a few seconds.
        QThread::msleep(8000);
    }

    // With ZV_BENCH_PAGE_ROUNDS=<n>, the pages are opened and closed n times (each round's
    // anonymous memory after closing is printed): what one round leaves either stays the same
    // or grows round by round.
    const int rounds = std::max(1, qEnvironmentVariableIntValue("ZV_BENCH_PAGE_ROUNDS"));
    for (int round = 0; round < rounds; ++round) {
        memory.pagesAnonymous = memory.pagesResident = 0;
        memory.closedAnonymous = memory.closedResident = 0;
        // A second launch hands the pages over to the running one.
        QProcess second;
        second.setProcessEnvironment(environmentIn(program->home));
        const Clock::time_point opened = Clock::now();
        second.start(zarvelProgram(), tenStorePages());
        if (!second.waitForFinished(30000) || second.exitCode() != 0)
            return QStringLiteral("the second launch did not hand the pages over");
        Clock::time_point last;
        if (!gDesktop->waitForQuiet(opened, kPagesQuiet, std::chrono::seconds(90), &last))
            return QStringLiteral("the pages did not settle");
        const QStringList paths = requestedPaths();
        const auto asked = [&](const char *prefix) {
            return int(std::count_if(paths.cbegin(), paths.cend(), [&](const QString &path) {
                return path.startsWith(QLatin1String(prefix));
            }));
        };
        if (round == 0
            && (asked("/catalog/releases/detail/") < 3 || asked("/catalog/charts/detail/") < 2))
            return QStringLiteral("the store pages were not asked for");
        memory.pages = treePssKb(pid, &memory.pagesProcesses, &memory.pagesAnonymous,
                                 &memory.pagesResident)
                       / 1024.0;
        if (diagnose) {
            printMemoryProfile(pid, "after ten pages");
            writeMallocInfo(pid, QStringLiteral("pages"));
            screenshot(QStringLiteral("pages"));
        }
        memory.lastfmRequests = asked("/lastfm");

        if (!typeIntoWindowOf(pid, QStringList(10, QStringLiteral("ctrl+w"))))
            return QStringLiteral("the tabs could not be closed");
        gDesktop->waitForQuiet(Clock::now(), kPagesQuiet, std::chrono::seconds(30), &last);
        int quietProcesses = 0;
        memory.closedQuiet = treePssKb(pid, &quietProcesses) / 1024.0;
        // The operation queues' idle workers end after 5 s without work.
        QThread::msleep(6000);
        memory.closed = treePssKb(pid, &memory.closedProcesses, &memory.closedAnonymous,
                                  &memory.closedResident)
                        / 1024.0;
        if (rounds > 1)
            std::printf("round %d: anonymous memory after closing the pages %.1f MB\n",
                        round + 1, memory.closedAnonymous / 1024.0);
    }
    if (diagnose) {
        printMemoryProfile(pid, "after closing them");
        writeMallocInfo(pid, QStringLiteral("closed"));
        if (heaptrack.state() != QProcess::NotRunning) {
            program->process.kill();
            heaptrack.waitForFinished(60000);
        }
        screenshot(QStringLiteral("closed"));
    }
    return QString();
}

// ZV_BENCH_MEMORY_RUNS pairs (kBenchMinimumPairs by default; fewer only to look into one), the
// minimal window first in one and last in the next.
void BM_MemoryOfPages(benchmark::State &state)
{
    const int runs = qEnvironmentVariableIsSet("ZV_BENCH_MEMORY_RUNS")
                         ? std::max(1, qEnvironmentVariableIntValue("ZV_BENCH_MEMORY_RUNS"))
                         : kBenchMinimumPairs;
    std::vector<Memory> measured;
    for (auto _ : state) {
        for (int run = 0; run < runs; ++run) {
            Memory memory;
            const bool minimalFirst = run % 2 == 0;
            if (minimalFirst && !measureMinimalWindow(memory, run == 0)) {
                state.SkipWithError("the minimal window did not settle");
                return;
            }
            if (const QString failure = measureZarvelSession(memory, run == 0);
                !failure.isEmpty()) {
                state.SkipWithError(qPrintable(failure));
                return;
            }
            if (!minimalFirst && !measureMinimalWindow(memory, false)) {
                state.SkipWithError("the minimal window did not settle");
                return;
            }
            measured.push_back(memory);
        }
    }
    const auto medianOf = [&](auto field) {
        std::vector<double> values;
        for (const Memory &memory : measured)
            values.push_back(double(field(memory)));
        return BenchPairs::median(values);
    };
    state.counters["minimal_MB"] = medianOf([](const Memory &m) { return m.minimal; });
    state.counters["started_MB"] = medianOf([](const Memory &m) { return m.started; });
    state.counters["pages_MB"] = medianOf([](const Memory &m) { return m.pages; });
    state.counters["closed_quiet_MB"] = medianOf([](const Memory &m) { return m.closedQuiet; });
    state.counters["closed_MB"] = medianOf([](const Memory &m) { return m.closed; });
    state.counters["started_anonymous_MB"]
        = medianOf([](const Memory &m) { return m.startedAnonymous; }) / 1024.0;
    state.counters["closed_anonymous_MB"]
        = medianOf([](const Memory &m) { return m.closedAnonymous; }) / 1024.0;
    state.counters["closed_processes"]
        = medianOf([](const Memory &m) { return m.closedProcesses; });
    state.counters["lastfm_requests"] = medianOf([](const Memory &m) { return m.lastfmRequests; });
    gMemoryRuns = measured;
}
BENCHMARK(BM_MemoryOfPages)->Iterations(1)->Unit(benchmark::kSecond);

// The memory rows: each a ratio of medians over the runs' pairs. The rows after closing the
// pages compare each run's Zarvel with itself after start-up, in anonymous memory and resident
// set: the Pss moves with what the other programs of the machine map.
void recordMemoryRows()
{
    if (gMemoryRuns.empty())
        return;
    const auto pairsOf = [](auto ours, auto peer) {
        BenchPairs pairs;
        for (const Memory &memory : gMemoryRuns) {
            pairs.ours.push_back(double(ours(memory)));
            pairs.peer.push_back(double(peer(memory)));
        }
        return pairs;
    };
    const auto minimal = [](const Memory &m) { return m.minimal; };
    const auto started = [](const Memory &m) { return m.started; };
    const BenchPairs anonymous = pairsOf([](const Memory &m) { return m.closedAnonymous; },
                                         [](const Memory &m) { return m.startedAnonymous; });
    const BenchPairs resident = pairsOf([](const Memory &m) { return m.closedResident; },
                                        [](const Memory &m) { return m.startedResident; });
    recordBenchPairs("memory: Pss of zarvel's process tree after start-up",
                     "a minimal Qt Widgets window", pairsOf(started, minimal), 2.5);
    recordBenchPairs("memory: Pss of the tree after 10 store pages (2 artist pages)",
                     "a minimal Qt Widgets window",
                     pairsOf([](const Memory &m) { return m.pages; }, minimal), 8.0);
    recordBenchPairs("memory: anonymous memory of the tree after closing the 10 pages",
                     "the tree after start-up", anonymous, 1.15);
    recordBenchPairs("memory: Rss of the tree after closing the 10 pages",
                     "the tree after start-up", resident, 1.15);
    for (size_t run = 0; run < gMemoryRuns.size(); ++run) {
        const Memory &m = gMemoryRuns[run];
        std::printf("memory, run %zu (MB): Pss minimal window %.1f, zarvel after start-up %.1f "
                    "(%d processes), after ten pages %.1f (%d), after closing them %.1f once "
                    "quiet, %.1f (%d) 6 s later; anonymous %.1f, %.1f, %.1f (minimal window "
                    "%.1f); Rss %.1f, %.1f, %.1f\n",
                    run + 1, m.minimal, m.started, m.startedProcesses, m.pages,
                    m.pagesProcesses, m.closedQuiet, m.closed, m.closedProcesses,
                    m.startedAnonymous / 1024.0, m.pagesAnonymous / 1024.0,
                    m.closedAnonymous / 1024.0, m.minimalAnonymous / 1024.0,
                    m.startedResident / 1024.0, m.pagesResident / 1024.0,
                    m.closedResident / 1024.0);
    }
}

} // namespace

int main(int argc, char **argv)
{
    pinBenchCores();
    QCoreApplication app(argc, argv);
    DesktopSession desktop;
    if (!desktop.start())
        return 1;
    gDesktop = &desktop;
    QProcess store;
    gBaseUrl = startBenchSampleStore(store);
    if (gBaseUrl.isEmpty())
        return 1;
    gCatalogue = QJsonDocument::fromJson(storeControl(QStringLiteral("/catalogue"))).object();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stopBenchSampleStore(store);
    if (gStartupRatio > 0)
        recordBenchPairs("start-up of zarvel on X with a session bus, to the window with genres",
                         "a minimal Qt Widgets window, same display and bus", gStartupPairs, 2.0);
    recordMemoryRows();
    return 0;
}
