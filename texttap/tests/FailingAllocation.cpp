/*
 * Serves the global new and delete from malloc and free, and turns chosen requests into
 * std::bad_alloc while a FailingAllocation lives. The new forms here go through allocate, which
 * asks shouldFail before it takes memory; the nothrow forms turn the exception into null. The size
 * range and counters are shared by all threads.
 */
#include "FailingAllocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Written only while no FailingAllocation lives, read by every allocation.
std::size_t minimumSize = 0;
std::size_t maximumSize = 0;
std::atomic<bool> armed{false};
std::atomic<int> spared{0};
std::atomic<int> failing{0};
std::atomic<int> failed{0};

bool shouldFail(std::size_t size) {
    if (!armed.load(std::memory_order_acquire) || size < minimumSize || size > maximumSize) return false;
    // With spared 1 and failing 2, the first request in range passes, the next two fail and later
    // ones pass. A spared request leaves failing untouched, since || stops at the first true test.
    if (spared.fetch_sub(1) > 0 || failing.fetch_sub(1) <= 0) return false;
    ++failed;
    return true;
}

void* allocate(std::size_t size) {
    if (shouldFail(size)) throw std::bad_alloc();
    // malloc(0) may return null, which would look like exhausted memory, so a request for 0 bytes
    // takes 1.
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

void* allocateOrNull(std::size_t size) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

FailingAllocation::FailingAllocation(std::size_t minimum, std::size_t maximum, int spare, int fail) {
    minimumSize = minimum;
    maximumSize = maximum;
    spared = spare;
    failing = fail;
    failed = 0;
    // Armed last: a thread that sees true here through the acquire load also sees the sizes and
    // counts set above.
    armed.store(true, std::memory_order_release);
}

FailingAllocation::~FailingAllocation() { armed.store(false, std::memory_order_release); }

int FailingAllocation::failures() const { return failed.load(); }

// Every form that takes its memory from the heap, so that each pair of new
// and delete meets the same allocator.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
