/*
 * Runs a refresh's host look-ups and source-table fetches on a worker thread and hands the result
 * to the window thread through a posted callback. Worker and owner share a Shared block through
 * shared_ptr, so the block outlives whichever side ends last, a detached worker included. A cancel
 * sets two flags: cancelled, under the mutex, which stops the callback, and the atomic stop, which
 * the fetch's keepWaiting hook reads. ApplyFetchedTables is the window-thread step that moves a
 * result into the registry.
 */
#include "app/background_refresh.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "app/corvane_app.h"
#include "net/connection_helpers.h"
#include "net/source_table.h"

namespace corvane {

struct BackgroundRefresh::Shared {
    std::mutex mutex;
    std::condition_variable ended;
    // Set under the mutex as the worker's last step; Cancel waits on ended until it turns true.
    bool finished = false;          // the worker has nothing left to do
    bool cancelled = false;         // written under the mutex
    std::atomic<bool> stop{false};  // read by the fetch while it waits
};

namespace {

// The fetch asks the calling thread's refresh whether to go on.
thread_local const std::atomic<bool>* currentStop = nullptr;

// With no stop flag registered on this thread it always says go on. On the worker it says stop
// once Cancel sets the flag.
bool KeepWaiting() { return currentStop == nullptr || !currentStop->load(); }

}  // namespace

RefreshRequest RefreshRequest::From(const CCorvaneApp& app) {
    RefreshRequest r;
    r.casters = app.registry.casters;
    r.configs = app.registry.configs;
    r.lookUp = app.lookupPending;
    r.timeouts = app.registry.timeouts;
    return r;
}

void ApplyFetchedTables(CCorvaneApp& app, FetchedTables&& tables, bool firstRefresh) {
    CasterRegistry& r = app.registry;
    // The selection is read before the maps are replaced below, because the replacement deletes
    // the records it is read from.
    if (!firstRefresh) r.RememberSelected();
    for (int slot = 0; slot < kCasterSlots; ++slot) {
        // Only slots the worker looked up carry a new address to take over.
        if (tables.lookedUp[slot]) app.TakeLookedUpAddress(slot, tables.casters[slot]);
        r.maps[slot] = std::move(tables.maps[slot]);
        r.listFetched[slot] = tables.fetched[slot];
        r.listComplete[slot] = tables.complete[slot];
    }
    // These run once, after every slot's list is replaced, so they work on both casters' new
    // lists.
    r.DropBuiltinStations();
    r.AddNamedMountpoints();
    r.ApplyRemembered();
    r.ApplyUserPositions();
}

BackgroundRefresh::BackgroundRefresh(RefreshRequest request, PostToWindow post, Done done)
    : shared_(std::make_shared<Shared>()) {
    worker_ = std::thread([shared = shared_, request = std::move(request), post = std::move(post),
                           done = std::move(done)]() mutable {
        // Registered first, so the KeepWaiting hook installed just below sees this refresh's stop
        // flag.
        currentStop = &shared->stop;
        request.timeouts.keepWaiting = KeepWaiting;
        auto tables = std::make_shared<FetchedTables>();
        tables->casters = request.casters;
        // The loop condition lets a cancel skip the remaining look-ups; a look-up already begun
        // runs to its end.
        for (int slot = 0; slot < kCasterSlots && KeepWaiting(); ++slot) {
            if (!request.lookUp[slot]) continue;
            const CasterConfig& c = request.configs[slot];
            ResolveAddress(tables->casters[slot], c.host, c.port, slot == kBuiltinSlot);
            tables->lookedUp[slot] = true;
        }
        // Fetches every slot, looked up or not, each into its own map, and records whether the
        // table came whole.
        for (int slot = 0; slot < kCasterSlots && KeepWaiting(); ++slot)
            tables->fetched[slot] = FetchSourceTable(tables->casters[slot], tables->maps[slot],
                                                     request.timeouts, &tables->complete[slot]);
        currentStop = nullptr;
        // The mutex is held from here to the notify, so Cancel sees finished and cancelled change
        // together and cannot miss the notification.
        std::lock_guard lock(shared->mutex);
        shared->finished = true;
        if (!shared->cancelled) {
            // The task holds shared and tables by shared_ptr, so it stays valid after the worker
            // and even the BackgroundRefresh are gone. The task checks cancelled again on the
            // window thread because Cancel may run between the post and the task.
            post([shared, tables, done = std::move(done)] {
                if (!shared->cancelled) done(std::move(*tables));
            });
        }
        shared->ended.notify_all();
    });
}

BackgroundRefresh::~BackgroundRefresh() { Cancel(); }

// A second call, or one after the join or detach, returns at once because the thread is no longer
// joinable.
void BackgroundRefresh::Cancel() {
    if (!worker_.joinable()) return;
    std::unique_lock lock(shared_->mutex);
    shared_->cancelled = true;
    shared_->stop = true;
    // Waits at most kCancelWaitMs; the predicate also covers a worker that finished before the
    // wait began.
    const bool ended = shared_->ended.wait_for(lock, std::chrono::milliseconds(kCancelWaitMs),
                                               [this] { return shared_->finished; });
    lock.unlock();
    if (ended) {
        worker_.join();
    } else {
        worker_.detach();  // inside a look-up; it ends on its own and reports nothing
    }
}

}  // namespace corvane
