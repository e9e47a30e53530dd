// A fixed set of worker threads that run the work of a flush in two phases:
// the geometry of the draws in chunks, then, once every chunk is done, the
// tiles. The calling thread takes part, so a pool of one thread runs
// everything in place. Between flushes the workers look for work for a
// moment before they sleep, so that a flush that follows soon after finds
// them awake; a flush never waits for a worker to wake, only for the work.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace umbra::d3d9 {

constexpr unsigned kMaxThreads = 256;

class WorkerPool {
public:
    // threadCount is clamped to [1, kMaxThreads].
    explicit WorkerPool(unsigned threadCount);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    unsigned ThreadCount() const { return unsigned(workers_.size()) + 1; }

    // job(i, thread), where `thread` numbers the calling thread (0 for the
    // caller of Run, 1 to ThreadCount() - 1 for the workers).
    using Job = std::function<void(unsigned index, unsigned thread)>;

    // Calls first(i, ·) once for every i below firstCount, spread over the
    // threads; when all of those have returned, second(j, ·) for every j
    // below secondCount; returns when all calls have returned. Work is
    // handed out in increasing index, so the indices one thread gets of a
    // phase come in increasing order.
    void Run(unsigned firstCount, const Job& first, unsigned secondCount, const Job& second);

private:
    void WorkerLoop(unsigned thread);
    // Wakes up to `count` sleeping workers while the run has work to hand out.
    void WakeSleepers(uint64_t run, unsigned count);
    // Takes and does jobs of the run whose claims carry `run` in their high half.
    void Work(uint64_t run, unsigned thread);
    // Whether `claim` is one of `run` with a job of the run left to take.
    bool HasWork(uint64_t claim, uint64_t run) const;

    std::vector<std::thread> workers_;
    uint32_t runs_ = 0;
    // The run's work, written before `claim_` publishes it (atomic: a
    // worker that looks late may read them while the next run writes them,
    // and then finds its claim stale).
    std::atomic<const Job*> first_{nullptr}, second_{nullptr};
    std::atomic<unsigned> firstCount_{0};
    // run << 32 | jobs of the run. Tagged like the claim: a worker that takes
    // a claim of a finished run while the next run is being written must not
    // read the next run's total as its own, or it would claim a job past the
    // end of its run, through the job of a run that has returned.
    std::atomic<uint64_t> total_{0};
    // Each written by every thread: a cache line each. The high half of the
    // claim and the count done is the run, so that a worker that looks late
    // cannot take or count a job of another run.
    alignas(64) std::atomic<uint64_t> claim_{0};  // run << 32 | jobs handed out
    alignas(64) std::atomic<uint64_t> done_{0};   // run << 32 | jobs finished
    alignas(64) std::atomic<uint32_t> wake_{0};   // changes with every run: what idle workers watch
    alignas(64) std::atomic<unsigned> sleepers_{0};
    std::atomic<bool> stop_{false};
};

}  // namespace umbra::d3d9
