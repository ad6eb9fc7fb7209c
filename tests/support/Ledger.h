#pragma once
// The handle and completion ledger (camhal_testing/Ledger.h) for GoogleTest.
//
// Including this header in any source of a test binary turns the check on for
// every test of that binary: the ledger is reset before each test and checked
// after it, once the fixture is destroyed, so a handle the provider acquired
// and did not release exactly once, or a request it did not complete exactly
// once, fails the test that caused it with the list of them.
//
// checkLedger() is the same check at any point of a test (for example between
// two phases); it also resets the ledger.
#include <camhal_testing/Ledger.h>
#include <gtest/gtest.h>

#include <string>

namespace testsupport {

inline void checkLedger() {
    const std::string report = camhal::ledgerReport();
    camhal::ledgerReset();
    if (!report.empty()) ADD_FAILURE() << "handle and completion ledger:\n" << report;
}

class LedgerListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { camhal::ledgerReset(); }
    // GoogleTest calls OnTestEnd after the fixture is destroyed, while the test
    // is still current and before the result printer (listeners end in reverse
    // order), so the failure lands on this test.
    void OnTestEnd(const ::testing::TestInfo&) override { checkLedger(); }
};

inline bool installLedgerListener() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new LedgerListener);
    return true;
}

// One listener per binary, installed while the binary starts.
inline const bool kLedgerListenerInstalled = installLedgerListener();

}  // namespace testsupport
