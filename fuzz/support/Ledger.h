#pragma once
// What every run must leave behind, checked at the end of each input with the
// host's ledger (camhal_testing/Ledger.h): every buffer and metadata handle
// acquired is released exactly once, every request handed over with a
// callback gets exactly one outcome; every parameter block made is deleted;
// and nothing is read outside a metadata entry (a wrong item type or past the
// items).
#include <camhal_testing/Handles.h>
#include <camhal_testing/Ledger.h>

#include "support/Check.h"

namespace kfuzz {

class Ledger {
public:
    // Starts a fresh ledger for this input.
    Ledger();
    // Metadata reads of a wrong type or past the items are what the run is
    // about (an accessor target probes them on purpose): not counted then.
    void allowMisuse() { mAllowMisuse = true; }
    // Stops the run on the first problem; then forgets what was recorded.
    void check() const;

private:
    long mOutstanding0;
    long mBlocks0;
    unsigned long mMisuse0;
    bool mAllowMisuse = false;
};

}  // namespace kfuzz
