/*
 * Keeps the books on handles and requests, and words whatever does not add up as lines of text.
 * Handles have acquire and release counts that should match, and requests have a number of
 * outcomes that should be one. One mutex guards both maps and the serial numbers, while the handle
 * counts are atomics that change without it.
 */
#include <camhal_testing/Ledger.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <sstream>

namespace camhal {

// Shared by a handle and the ledger, so the counts of an unbalanced handle can still be reported
// after it is destroyed.
struct LedgerHandleCounts {
    std::string what;
    std::string name;
    uint64_t serial = 0;
    std::atomic<int> acquires{0};
    std::atomic<int> releases{0};
};

namespace {

struct RequestEntry {
    std::string name;
    bool expected = false;
    int outcomes = 0;
    uint64_t serial = 0;
};

struct LedgerState {
    std::mutex lock;
    uint64_t nextSerial = 1;
    std::map<uint64_t, std::shared_ptr<LedgerHandleCounts>> handles;
    // Keyed by ownership: the weak pointers keep the control blocks, so a new
    // request never takes the identity of a destroyed one.
    std::map<std::weak_ptr<const void>, RequestEntry, std::owner_less<std::weak_ptr<const void>>> requests;
    uint64_t nextRequest = 1;
};

LedgerState& state() {
    static LedgerState* s = new LedgerState;  // outlives every static handle
    return *s;
}

std::string handleLabel(const LedgerHandleCounts& c) {
    std::ostringstream o;
    o << c.what << " #" << c.serial;
    if (!c.name.empty()) o << " '" << c.name << "'";
    return o.str();
}

}  // namespace

std::shared_ptr<LedgerHandleCounts> ledgerTrackHandle(const char* what, const std::string& name) {
    auto c = std::make_shared<LedgerHandleCounts>();
    c->what = what;
    c->name = name;
    LedgerState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    c->serial = s.nextSerial++;
    s.handles[c->serial] = c;
    return c;
}

void ledgerCountAcquire(LedgerHandleCounts& c) { c.acquires.fetch_add(1); }
void ledgerCountRelease(LedgerHandleCounts& c) { c.releases.fetch_add(1); }

// Only a balanced record is dropped. One with 2 acquires and 1 release stays in the map for the
// next report.
void ledgerRetireHandle(const std::shared_ptr<LedgerHandleCounts>& c) {
    if (!c || c->acquires.load() != c->releases.load()) return;
    LedgerState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.handles.erase(c->serial);
}

// May be called again for the same request: the serial stays, and an empty name keeps the earlier
// one. A null request is ignored.
void ledgerExpectOutcome(const std::shared_ptr<const void>& request, const std::string& name) {
    if (!request) return;
    LedgerState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    RequestEntry& e = s.requests[request];
    // Serial 0 marks an entry that the lookup has just created, as numbering starts at 1.
    if (e.serial == 0) e.serial = s.nextRequest++;
    e.expected = true;
    if (!name.empty()) e.name = name;
}

// Counts outcomes of requests nobody announced too, so a double completion is noticed even there.
void ledgerNoteOutcome(const std::shared_ptr<const void>& request) {
    LedgerState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    RequestEntry& e = s.requests[request];  // a null request is one entry of its own
    if (e.serial == 0) e.serial = s.nextRequest++;
    ++e.outcomes;
}

int ledgerOutcomes(const std::shared_ptr<const void>& request) {
    LedgerState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    // find instead of [], so that asking does not add an entry.
    auto it = s.requests.find(request);
    return it == s.requests.end() ? 0 : it->second.outcomes;
}

std::vector<std::string> ledgerProblems() {
    LedgerState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    std::vector<std::string> out;
    for (const auto& kv : s.handles) {
        const LedgerHandleCounts& c = *kv.second;
        int a = c.acquires.load(), r = c.releases.load();
        // A handle that is still held at this moment counts as a problem too, so call this once
        // the work is done.
        if (a == r) continue;
        std::ostringstream o;
        o << handleLabel(c) << ": acquired " << a << ", released " << r
          << (r < a ? " (not released)" : " (released more often than acquired)");
        out.push_back(o.str());
    }
    for (const auto& kv : s.requests) {
        const RequestEntry& e = kv.second;
        // One outcome is right, and none is fine for a request that was not announced. An
        // announced request with 0 outcomes is reported, as is any request with 2.
        if (e.outcomes == 1 || (e.outcomes == 0 && !e.expected)) continue;
        std::ostringstream o;
        o << "request #" << e.serial;
        if (!e.name.empty()) o << " '" << e.name << "'";
        o << ": completed " << e.outcomes << " times, expected once";
        out.push_back(o.str());
    }
    return out;
}

std::string ledgerReport() {
    std::string text;
    // ledgerProblems takes the lock itself; holding it here would deadlock, since the mutex is not
    // recursive.
    for (const std::string& line : ledgerProblems()) text += line + "\n";
    return text;
}

void ledgerReset() {
    LedgerState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.handles.clear();
    s.requests.clear();
    // Numbers restart so that a test's report reads in its own order.
    s.nextSerial = 1;
    s.nextRequest = 1;
}

}  // namespace camhal
