#pragma once

// Hands memory a finished job freed back to the system. The C library keeps freed memory for
// later allocations; after a label job of hundreds of megabytes the dock would keep that much
// resident while it waits for the next request.
namespace MemoryRelease {

void afterJob();

} // namespace MemoryRelease
