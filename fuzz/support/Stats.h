#pragma once
// Named counters of what the runs reached (frames used, answers given...),
// printed at exit when KELOCAM_FUZZ_STATS=1: shows that a corpus gets past the
// first checks.
namespace kfuzz {
void count(const char* what);
}  // namespace kfuzz
