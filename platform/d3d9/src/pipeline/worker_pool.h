// A fixed set of worker threads that run the tiles of a flush. The calling
// thread takes part, so a pool of one thread runs everything in place.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace umbra::d3d9 {

class WorkerPool {
public:
    explicit WorkerPool(unsigned threadCount);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    unsigned ThreadCount() const { return unsigned(workers_.size()) + 1; }

    // Calls job(i) once for every i below count, spread over the threads, and
    // returns when all calls have returned.
    void Run(unsigned count, const std::function<void(unsigned)>& job);

private:
    void WorkerLoop();
    void Drain();

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void(unsigned)>* job_ = nullptr;
    unsigned count_ = 0;
    std::atomic<unsigned> next_{0};
    unsigned busy_ = 0;
    uint64_t generation_ = 0;
    bool stop_ = false;
};

}  // namespace umbra::d3d9
