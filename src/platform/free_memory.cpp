#include "platform/free_memory.h"

#include <malloc.h>

namespace ringwell::platform {

void ReleaseFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace ringwell::platform
