#include "common/MemoryRelease.h"

#include <cstdlib> // defines __GLIBC__ on the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void MemoryRelease::afterJob()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
