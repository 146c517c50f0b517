/*
 * Passes requests for zeroed storage records on to the tracked allocator, converting count and
 * size to its parameter types; a null holder is refused here.
 */
#include "storage/CSRC_StorageAlloc.h"

#include "runtime/CSRC_TrackedAlloc.h"

void* StorageAllocZeroed(void** holder, size_t count, size_t size, const char* typeName, const char* caller) {
    if (!holder) return nullptr;
    return AllocTrackedObjects(holder, static_cast<unsigned long>(count), typeName, static_cast<int>(size),
                               caller);
}
