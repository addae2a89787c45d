// Giving memory that the program has freed back to the system.
#pragma once

namespace ringwell::platform {

// Returns to the system the whole pages that the C library's allocator holds free, in every thread's
// arena. The allocator keeps freed memory for later use, so without this the room a burst of work took
// stays resident after the burst; it is worth its cost (a walk over the free lists) only after one.
void ReleaseFreeMemory();

}  // namespace ringwell::platform
