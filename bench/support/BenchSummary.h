#pragma once

// One row of the table that scripts/bench prints at the end of a run: the benchmark, the
// peer it is measured against, the ratio measured in this run and the goal (at most). The
// row goes to the file named by ZV_BENCH_SUMMARY (tab-separated), when that is set.

#include <cstdio>
#include <cstdlib>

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
