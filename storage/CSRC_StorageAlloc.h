// The storage engine's records come from one place, so that they join the program's tracked blocks.
#pragma once

#include <cstddef>

// A zeroed block of count x size bytes in the empty holder; the block, or none after a fatal report.
void* StorageAllocZeroed(void** holder, size_t count, size_t size, const char* typeName, const char* caller);
