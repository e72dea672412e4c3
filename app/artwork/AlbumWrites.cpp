#include "AlbumWrites.h"

#include <QHash>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace AlbumWrites {

void run(const QList<Write> &writes)
{
    // The writes of each path, in their order, as one task of a worker.
    std::vector<std::vector<const std::function<void()> *>> perFile;
    QHash<QString, size_t> indexOfPath;
    for (const Write &write : writes) {
        const auto found = indexOfPath.constFind(write.first);
        if (found == indexOfPath.constEnd()) {
            indexOfPath.insert(write.first, perFile.size());
            perFile.push_back({&write.second});
        } else {
            perFile[*found].push_back(&write.second);
        }
    }
    std::atomic<size_t> next = 0;
    const auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < perFile.size();) {
            for (const std::function<void()> *write : perFile[i])
                (*write)();
        }
    };
    const size_t threads = std::min(perFile.size(), size_t(kConcurrentWrites));
    std::vector<std::thread> workers;
    for (size_t i = 1; i < threads; ++i)
        workers.emplace_back(work);
    work(); // the calling thread is one of the writers
    for (std::thread &worker : workers)
        worker.join();
}

} // namespace AlbumWrites
