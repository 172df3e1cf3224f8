/*
 * Caps glibc's arenas only when the soft address-space limit is finite; a failed query changes
 * nothing.
 */
#include "base/MallocArenas.h"

#include <malloc.h>
#include <sys/resource.h>

namespace vanto {

void MallocArenas::capUnderAddressSpaceLimit()
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        ::mallopt(M_ARENA_MAX, 2);
}

} // namespace vanto
