#pragma once
// The library is built with hidden visibility: only the names the HAL and the
// algorithm library look up by name leave it, marked with KELO_EXPORT (the
// version script libkelocam_customer.map lists the same set). Everything
// else, the HAL's templates instantiated here included, stays inside, so it
// cannot interpose on the HAL's own definitions in the camera process.
#define KELO_EXPORT __attribute__((visibility("default")))
