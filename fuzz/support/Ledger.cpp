#include "support/Ledger.h"

#include <camhal_testing/Host.h>

#include <string>

#include "support/BlockPool.h"

namespace kfuzz {

Ledger::Ledger()
    : mOutstanding0(camhal::outstandingBufferAcquires()),
      mBlocks0(lentParameterBlocks()),
      mMisuse0(camhal::metadataMisuseCount()) {
    camhal::ledgerReset();
}

void Ledger::check() const {
    const std::string report = camhal::ledgerReport();
    FUZZ_CHECK(report.empty(), "ledger:\n%s", report.c_str());
    FUZZ_CHECK(camhal::outstandingBufferAcquires() == mOutstanding0, "%ld buffer acquires not released",
               camhal::outstandingBufferAcquires() - mOutstanding0);
    FUZZ_CHECK(lentParameterBlocks() == mBlocks0, "%ld parameter blocks made and not deleted",
               lentParameterBlocks() - mBlocks0);
    if (!mAllowMisuse)
        FUZZ_CHECK(camhal::metadataMisuseCount() == mMisuse0, "%lu metadata reads outside an entry",
                   camhal::metadataMisuseCount() - mMisuse0);
    // Forget this input's records (the ledger keeps every request's control
    // block): an input that ends holding more allocations than it started
    // with is run a second time by libFuzzer, looking for a leak.
    camhal::ledgerReset();
}

}  // namespace kfuzz
