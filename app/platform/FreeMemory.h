#pragma once

// Hands the pages the allocator holds free back to the system, so that the memory a closed
// page held leaves the process instead of waiting in the allocator for the next large list.
// Does nothing where the C library has no such call.
void returnFreeMemory();
