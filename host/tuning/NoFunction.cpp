// A build of the tuning library that lacks getLowlightMergeNumSAT: what the
// product finds when the maker's library on the device is of another version.
extern "C" __attribute__((visibility("default"))) int kelo_tuning_variant_without_function(void) { return 1; }
