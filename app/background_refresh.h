// The network part of a refresh, off the window thread: looking up the hosts
// still pending and fetching both casters' source tables, each slot into a
// list of its own. The window thread hands the results over to the registry
// when they arrive (ApplyFetchedTables) and is never held up meanwhile; a
// refresh can be cancelled at any moment (the application ends).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <thread>

#include "net/caster_entry.h"
#include "net/mountpoint_maps.h"
#include "net/net_timeouts.h"

namespace corvane {

class CCorvaneApp;

// What the worker works on: copies taken on the window thread.
struct RefreshRequest {
    std::array<CasterEntry, kCasterSlots> casters;
    std::array<CasterConfig, kCasterSlots> configs;
    std::array<bool, kCasterSlots> lookUp{};  // slots whose host is looked up first
    NetTimeouts timeouts;

    static RefreshRequest From(const CCorvaneApp& app);
};

// What it found.
struct FetchedTables {
    std::array<CasterEntry, kCasterSlots> casters;  // with the looked-up addresses
    std::array<bool, kCasterSlots> lookedUp{};
    std::array<MountpointMap, kCasterSlots> maps;
    std::array<bool, kCasterSlots> fetched{};
    std::array<bool, kCasterSlots> complete{};
};

// The looked-up addresses and the new lists into the application: the
// selected entries' settings remembered first (unless this is the first
// refresh), then the built-in stations dropped from the manual caster's
// list, the named mountpoints added and the remembered settings and user
// positions applied, as a refresh does. Every record
// of the old lists is deleted: whatever points at them must let go first.
void ApplyFetchedTables(CCorvaneApp& app, FetchedTables&& tables, bool firstRefresh);

class BackgroundRefresh {
public:
    // Runs a function on the window thread some time later (from any thread).
    using PostToWindow = std::function<void(std::function<void()>)>;
    using Done = std::function<void(FetchedTables&&)>;

    // Starts the worker; `done` runs on the window thread with what it
    // found, unless the refresh was cancelled first.
    BackgroundRefresh(RefreshRequest request, PostToWindow post, Done done);
    // Cancel().
    ~BackgroundRefresh();
    BackgroundRefresh(const BackgroundRefresh&) = delete;
    BackgroundRefresh& operator=(const BackgroundRefresh&) = delete;

    // Ends the fetch (within about 100 ms) and waits for the worker up to
    // kCancelWaitMs; a worker still inside a host look-up, which cannot be
    // interrupted, is left to end on its own and reports nothing. `done` is
    // not called after this.
    void Cancel();

    static constexpr int kCancelWaitMs = 500;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::thread worker_;
};

}  // namespace corvane
