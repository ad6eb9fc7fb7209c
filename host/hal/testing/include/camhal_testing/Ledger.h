#pragma once
// The handle and completion ledger: what a provider took from the HAL and
// what it gave back, so that a test fails when a handle acquired was not
// released exactly once or a request did not get exactly one outcome.
//
// What is recorded (nothing to call for it):
//   - every TestBufferHandle and TestMetadataHandle (Handles.h) counts its
//     successful acquires and its releases; a failed acquire counts nothing;
//   - every RecordingCallback (ProviderDriver.h) notes each onCompleted and
//     onAborted of a request as that request's outcome;
//   - ProviderDriver::process, for kinds whose requests are completed through
//     the callback (every kind but Join), expects one outcome for the request.
//
// What a test may call:
//   ledgerExpectOutcome(req, "name")  the request must get exactly one outcome
//                                     by the end (for requests processed
//                                     without the driver);
//   ledgerNoteOutcome(req)            an outcome from a callback of the test's
//                                     own;
//   ledgerProblems()                  one line per handle whose acquires and
//                                     releases differ and per request whose
//                                     outcome count is not 1 (0 only for an
//                                     expected request), empty when balanced;
//   ledgerReset()                     forget everything recorded so far.
//
// In a GoogleTest binary, including <support/Ledger.h> (tests/support) checks
// the ledger after every test of the binary and resets it before each; its
// checkLedger() is the explicit check in the middle of a test.
#include <memory>
#include <string>
#include <vector>

namespace camhal {

// Problems found, one readable line each; empty when every handle is balanced
// and every request finished exactly once.
std::vector<std::string> ledgerProblems();
// The problems as one text, one line each (empty when none).
std::string ledgerReport();
// Forgets every handle and request recorded so far (live handles stop being
// tracked; their own counters stay).
void ledgerReset();

// The request must be completed (or aborted) exactly once before the check.
void ledgerExpectOutcome(const std::shared_ptr<const void>& request, const std::string& name = "");
// A completion or abort of the request. A request nobody expected is tracked
// from its first outcome: a second one is a problem.
void ledgerNoteOutcome(const std::shared_ptr<const void>& request);
// Outcomes noted for the request since the last reset.
int ledgerOutcomes(const std::shared_ptr<const void>& request);

// ---- used by the counted handles (Handles.cpp)
struct LedgerHandleCounts;
// Registers a handle's counters under `what` ("buffer handle", ...) and an
// optional name; the ledger keeps them after the handle is gone while they
// are unbalanced.
std::shared_ptr<LedgerHandleCounts> ledgerTrackHandle(const char* what, const std::string& name);
void ledgerCountAcquire(LedgerHandleCounts& c);
void ledgerCountRelease(LedgerHandleCounts& c);
// The handle is destroyed: a balanced one is forgotten.
void ledgerRetireHandle(const std::shared_ptr<LedgerHandleCounts>& c);

}  // namespace camhal
