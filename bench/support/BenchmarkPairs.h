#pragma once

// Two benchmarks registered in this program, measured as alternating pairs: each pair runs one
// of them and then the other (ours first in even pairs), so that other work on the machine
// weighs on both sides alike. Each run is the benchmark's own (its iterations, its time per
// iteration); the row is their ratio of medians with its spread (BenchSummary.h).

#include "BenchSummary.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string_view>
#include <string>
#include <vector>

enum class BenchClock { Wall, Cpu };

// Prints each run as the console reporter does and keeps its time per iteration.
class BenchRunTimes : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            wall[run.benchmark_name()] = run.GetAdjustedRealTime();
            cpu[run.benchmark_name()] = run.GetAdjustedCPUTime();
        }
    }

    std::map<std::string, double> wall;
    std::map<std::string, double> cpu;
};

// The regular expression that matches the benchmark registered under this name (with the
// suffixes its options add: "/real_time", "/iterations:20", ...).
inline std::string benchNamePattern(const std::string &name)
{
    std::string pattern = "^";
    for (const char c : name) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern + "(/|$)";
}

// One run of the benchmark registered under that name, its time per iteration by that clock;
// negative when it did not run or failed.
inline double runBenchmarkOnce(BenchRunTimes &reporter, const std::string &name,
                               BenchClock clock)
{
    reporter.wall.erase(name);
    reporter.cpu.erase(name);
    benchmark::RunSpecifiedBenchmarks(&reporter, benchNamePattern(name));
    const std::map<std::string, double> &times
        = clock == BenchClock::Wall ? reporter.wall : reporter.cpu;
    for (const auto &[run, seconds] : times)
        if (run == name || run.rfind(name + '/', 0) == 0)
            return seconds;
    return -1;
}

// The two benchmarks as `pairs` alternating pairs (at least kBenchMinimumPairs); empty when
// one of them did not run.
inline BenchPairs runBenchmarkPairs(const std::string &ours, const std::string &peer,
                                    BenchClock clock = BenchClock::Wall,
                                    int pairs = kBenchMinimumPairs)
{
    BenchRunTimes reporter;
    BenchPairs result;
    if (!runBenchPairs(
            result, pairs, [&] { return runBenchmarkOnce(reporter, ours, clock); },
            [&] { return runBenchmarkOnce(reporter, peer, clock); }))
        return {};
    return result;
}
