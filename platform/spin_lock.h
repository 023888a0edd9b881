// A lock for state that one thread updates many times a second and others
// read now and then: taking and releasing it free is a single atomic
// exchange and a store, where a mutex costs a library call each way. A
// waiter spins briefly, then yields; hold it only for short work.
#pragma once

#include <atomic>
#include <thread>

namespace corvane {

class SpinLock {
public:
    void lock() noexcept {
        if (locked_.exchange(true, std::memory_order_acquire)) Wait();
    }
    bool try_lock() noexcept {
        return !locked_.load(std::memory_order_relaxed) &&
               !locked_.exchange(true, std::memory_order_acquire);
    }
    void unlock() noexcept { locked_.store(false, std::memory_order_release); }

private:
    // Out of line, so that the free case costs its callers no registers.
    [[gnu::noinline]] void Wait() noexcept {
        for (int spins = 0;; ++spins) {
            while (locked_.load(std::memory_order_relaxed)) {
                if (++spins > 64) std::this_thread::yield();
            }
            if (!locked_.exchange(true, std::memory_order_acquire)) return;
        }
    }

    std::atomic<bool> locked_{false};
};

}  // namespace corvane
