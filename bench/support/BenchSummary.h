#pragma once

// One row of the table that scripts/bench prints at the end of a run: the benchmark, the
// peer it is measured against, the ratio measured in this run and the goal (at most). The
// row goes to the file named by ZV_BENCH_SUMMARY (tab-separated), when that is set.
//
// A row measured as pairs (runBenchPairs) carries its spread too: the interquartile range of
// the pairs' own ratios, and how many pairs there were (fewer than kBenchMinimumPairs are too
// few to judge). Both sides run on the same cores (pinBenchCores), taking turns, so
// that other work on the machine weighs on both alike; a row whose spread reaches across its
// goal is too noisy to judge, and the table says so.

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

inline void recordBenchRatio(const char *benchmark, const char *peer, double ratio, double goal)
{
    std::printf("%s / %s = %.2f (goal: at most %.2f)\n", benchmark, peer, ratio, goal);
    const char *path = std::getenv("ZV_BENCH_SUMMARY");
    if (!path || !*path)
        return;
    if (std::FILE *file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\t%s\t%.2f\t%.2f\n", benchmark, peer, ratio, goal);
        std::fclose(file);
    }
}

// The cores ZV_BENCH_CORES names ("2,3", "2-5" or "2-3,8"), or else the first two of those
// this process may run on.
inline cpu_set_t benchCores()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (const char *named = std::getenv("ZV_BENCH_CORES"); named && *named) {
        const char *at = named;
        while (*at) {
            char *end = nullptr;
            const long first = std::strtol(at, &end, 10);
            long last = first;
            if (end == at)
                break;
            if (*end == '-')
                last = std::strtol(end + 1, &end, 10);
            for (long core = first; core <= last && core < CPU_SETSIZE; ++core)
                if (core >= 0)
                    CPU_SET(int(core), &cores);
            at = *end == ',' ? end + 1 : end;
            if (*end && *end != ',')
                break;
        }
        if (CPU_COUNT(&cores) > 0)
            return cores;
    }
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return cores;
    for (int core = 0, taken = 0; core < CPU_SETSIZE && taken < 2; ++core)
        if (CPU_ISSET(core, &allowed)) {
            CPU_SET(core, &cores);
            ++taken;
        }
    return cores;
}

// Pins every thread of this process to benchCores(); the processes and threads it starts
// afterwards (the peers, the sample store, a web engine's helpers) inherit the same cores.
// Called first in main, before a library starts threads of its own.
inline void pinBenchCores()
{
    const cpu_set_t cores = benchCores();
    if (CPU_COUNT(&cores) == 0)
        return;
    bool pinned = sched_setaffinity(0, sizeof cores, &cores) == 0;
    if (DIR *tasks = opendir("/proc/self/task")) {
        while (const dirent *task = readdir(tasks))
            if (task->d_name[0] != '.')
                pinned = sched_setaffinity(std::atoi(task->d_name), sizeof cores, &cores) == 0
                         && pinned;
        closedir(tasks);
    }
    std::string list;
    for (int core = 0; core < CPU_SETSIZE; ++core)
        if (CPU_ISSET(core, &cores)) {
            if (!list.empty())
                list += ',';
            list += std::to_string(core);
        }
    std::printf("pinned to cores %s%s\n", list.c_str(), pinned ? "" : " (not every thread)");
}

// The two sides' measures (seconds, bytes: whatever the row compares), one pair at a time.
struct BenchPairs
{
    std::vector<double> ours;
    std::vector<double> peer;

    static double quantile(std::vector<double> values, double q)
    {
        if (values.empty())
            return 0;
        std::sort(values.begin(), values.end());
        const double at = q * double(values.size() - 1);
        const size_t below = size_t(at);
        const size_t above = std::min(below + 1, values.size() - 1);
        return values[below] + (values[above] - values[below]) * (at - double(below));
    }
    static double median(const std::vector<double> &values) { return quantile(values, 0.5); }

    std::vector<double> pairRatios() const
    {
        std::vector<double> ratios;
        for (size_t i = 0; i < ours.size() && i < peer.size(); ++i)
            if (peer[i] > 0)
                ratios.push_back(ours[i] / peer[i]);
        return ratios;
    }
    // The ratio of the medians.
    double ratio() const
    {
        const double theirs = median(peer);
        return theirs > 0 ? median(ours) / theirs : 0;
    }
    // The interquartile range of the pairs' own ratios.
    double low() const { return quantile(pairRatios(), 0.25); }
    double high() const { return quantile(pairRatios(), 0.75); }
};

// At least this many pairs make a row's median and its spread.
constexpr int kBenchMinimumPairs = 7;

// Runs one pair, ours first when `pair` is even and the peer first when it is odd. Each side
// returns its measure, negative on a failure; false when one fails (nothing is added then).
template<class Ours, class Peer>
bool runBenchPair(BenchPairs &result, int pair, Ours &&ours, Peer &&peer)
{
    double a = 0;
    double b = 0;
    if (pair % 2 == 0) {
        a = ours();
        b = a < 0 ? -1 : peer();
    } else {
        b = peer();
        a = b < 0 ? -1 : ours();
    }
    if (a < 0 || b < 0)
        return false;
    result.ours.push_back(a);
    result.peer.push_back(b);
    return true;
}

// Runs `pairs` pairs (at least kBenchMinimumPairs), alternating which side goes first.
template<class Ours, class Peer>
bool runBenchPairs(BenchPairs &result, int pairs, Ours &&ours, Peer &&peer)
{
    pairs = std::max(pairs, kBenchMinimumPairs);
    for (int pair = 0; pair < pairs; ++pair)
        if (!runBenchPair(result, pair, ours, peer))
            return false;
    return true;
}

// Records a row measured as pairs: its ratio of medians and its spread.
inline void recordBenchPairs(const char *benchmark, const char *peer, const BenchPairs &pairs,
                             double goal)
{
    const double ratio = pairs.ratio();
    const double low = pairs.low();
    const double high = pairs.high();
    std::printf("%s / %s = %.2f (spread %.2f..%.2f over %zu pairs; goal: at most %.2f)\n",
                benchmark, peer, ratio, low, high, pairs.ours.size(), goal);
    const char *path = std::getenv("ZV_BENCH_SUMMARY");
    if (!path || !*path)
        return;
    if (std::FILE *file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\t%s\t%.2f\t%.2f\t%.2f\t%.2f\t%zu\n", benchmark, peer, ratio, goal,
                     low, high, pairs.ours.size());
        std::fclose(file);
    }
}
