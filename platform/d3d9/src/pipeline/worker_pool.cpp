// Worker threads for the flushes.
#include "worker_pool.h"

#include <algorithm>
#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace umbra::d3d9 {

namespace {

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

// Waits for `ready`: spins a while, then gives the core away between looks,
// for the thread it waits for may have been put off its core.
template <class Ready>
void Await(Ready ready) {
    for (int i = 0; i < 4096; ++i) {
        if (ready()) return;
        Pause();
    }
    while (!ready()) std::this_thread::yield();
}

// How long an idle worker looks for the next flush before it sleeps: about
// the time an application takes to record a frame of the size the threads
// matter for.
constexpr auto kSpinTime = std::chrono::microseconds(1000);

constexpr uint64_t kCountMask = 0xFFFFFFFFu;

}  // namespace

WorkerPool::WorkerPool(unsigned threadCount) {
    threadCount = std::clamp(threadCount, 1u, kMaxThreads);
    for (unsigned i = 1; i < threadCount; ++i) workers_.emplace_back([this, i] { WorkerLoop(i); });
}

WorkerPool::~WorkerPool() {
    stop_.store(true);
    wake_.fetch_add(1);
    wake_.notify_all();
    for (auto& t : workers_) t.join();
}

bool WorkerPool::HasWork(uint64_t claim, uint64_t run) const {
    const uint64_t total = total_.load(std::memory_order_relaxed);
    return (claim >> 32) == run && (total >> 32) == run && (claim & kCountMask) < (total & kCountMask);
}

void WorkerPool::Work(uint64_t run, unsigned thread) {
    for (;;) {
        uint64_t c = claim_.load(std::memory_order_acquire);
        if (!HasWork(c, run)) return;
        // Read after the claim and used only if it still holds: the job then
        // belongs to this run, whose work cannot change before it is done.
        const unsigned k = unsigned(c & kCountMask), firstCount = firstCount_.load(std::memory_order_relaxed);
        const Job* first = first_.load(std::memory_order_relaxed);
        const Job* second = second_.load(std::memory_order_relaxed);
        if (!claim_.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel, std::memory_order_relaxed)) continue;
        if (k < firstCount) {
            (*first)(k, thread);
        } else {
            Await([&] { return (done_.load(std::memory_order_acquire) & kCountMask) >= firstCount; });
            (*second)(k - firstCount, thread);
        }
        done_.fetch_add(1, std::memory_order_release);
    }
}

void WorkerPool::Run(unsigned firstCount, const Job& first, unsigned secondCount, const Job& second) {
    if (workers_.empty() || firstCount + secondCount <= 1) {
        for (unsigned i = 0; i < firstCount; ++i) first(i, 0);
        for (unsigned i = 0; i < secondCount; ++i) second(i, 0);
        return;
    }
    const uint64_t run = ++runs_;
    first_.store(&first, std::memory_order_relaxed);
    second_.store(&second, std::memory_order_relaxed);
    firstCount_.store(firstCount, std::memory_order_relaxed);
    total_.store(run << 32 | (firstCount + secondCount), std::memory_order_relaxed);
    done_.store(run << 32, std::memory_order_relaxed);
    claim_.store(run << 32, std::memory_order_release);
    // Sleeping workers need a call to wake; seq_cst pairs the new value with
    // their count of sleepers (one side sees the other). Spinning ones see it.
    wake_.fetch_add(1, std::memory_order_seq_cst);
    WakeSleepers(run, 1);
    Work(run, 0);
    const uint64_t all = run << 32 | (firstCount + secondCount);
    Await([&] { return done_.load(std::memory_order_acquire) == all; });
}

void WorkerPool::WorkerLoop(unsigned thread) {
    uint32_t seen = 0;
    for (;;) {
        // The next run: looked for a while, giving the core to whoever else
        // wants it between looks, then slept on.
        const auto until = std::chrono::steady_clock::now() + kSpinTime;
        bool slept = false;
        for (int i = 0; wake_.load(std::memory_order_acquire) == seen; ++i) {
            if (i % 32 != 31) {
                Pause();
                continue;
            }
            std::this_thread::yield();
            if (std::chrono::steady_clock::now() < until) continue;
            sleepers_.fetch_add(1, std::memory_order_seq_cst);
            if (wake_.load(std::memory_order_seq_cst) == seen) wake_.wait(seen, std::memory_order_acquire);
            sleepers_.fetch_sub(1, std::memory_order_relaxed);
            slept = true;
        }
        seen = wake_.load(std::memory_order_acquire);
        if (stop_.load()) return;
        const uint64_t run = claim_.load(std::memory_order_acquire) >> 32;
        // A run wakes one sleeper; each one woken wakes two more while there
        // is work left, so that no one thread pays for waking them all.
        if (slept) WakeSleepers(run, 2);
        Work(run, thread);
    }
}

void WorkerPool::WakeSleepers(uint64_t run, unsigned count) {
    for (unsigned i = 0; i < count && sleepers_.load(std::memory_order_seq_cst) > 0; ++i) {
        if (!HasWork(claim_.load(std::memory_order_relaxed), run)) return;
        wake_.notify_one();
    }
}

}  // namespace umbra::d3d9
