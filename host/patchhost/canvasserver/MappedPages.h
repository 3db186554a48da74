#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <new>
#include <string>

// An allocator that takes memory straight from the system (mmap) and gives
// it back the moment it is freed (munmap). For the large texts that the
// canvas builds again and again, on whichever of its threads a request came
// in: from the C library's heap, each thread's arena would go on holding
// the largest text that thread ever built, and the C library raises its
// bound for mapping a block alone to the size of one freed, so that the
// next text of that size stays in an arena too.
template <typename T>
struct MappedPages {
    using value_type = T;

    MappedPages() = default;
    template <typename U>
    MappedPages(const MappedPages<U>&) {}

    T* allocate(size_t count) {
        void* pages =
            ::mmap(nullptr, count * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED) throw std::bad_alloc();
        return static_cast<T*>(pages);
    }
    void deallocate(T* pages, size_t count) { ::munmap(pages, count * sizeof(T)); }
};

template <typename T, typename U>
bool operator==(const MappedPages<T>&, const MappedPages<U>&) {
    return true;
}
template <typename T, typename U>
bool operator!=(const MappedPages<T>&, const MappedPages<U>&) {
    return false;
}

// A text in pages of its own.
using MappedText = std::basic_string<char, std::char_traits<char>, MappedPages<char>>;
