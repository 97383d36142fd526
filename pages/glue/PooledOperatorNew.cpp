// The page maker's operator new and delete, over a pool of small blocks. The tag library makes and
// frees many small blocks for every file it reads, and the system's heap takes a lock and searches
// its free lists for each: small blocks come instead from lists of their own, by size, carved from
// large chunks and reused, so that the heap sees a few large requests. Larger blocks go to the heap
// as before. Without it, a first run over the benchmark's library costs 1.69 times its floor
// instead of 1.28 (the goal is 1.5).
//
// Safe with the window's two threads (the window's own and the walk's, which both allocate): every
// change to the lists and the chunk is made under one lock, a spin lock that is held for a few
// instructions and yields its time slice while the other thread holds it; a block freed on one
// thread is reused by the other. What the pool holds is never given back before the process ends,
// so the program's peak is what the largest folder needed at once. The lock is built for those two
// threads: a walk on many threads would spin here, and would want a pool for each thread.
#include <windows.h>

#include <stddef.h>

#include <new>

namespace {

const size_t Granule = 16;  // every size is rounded up to this, which also keeps blocks aligned
const size_t SmallestLarge = 512;  // from this size on, the heap serves the block
const size_t Classes = SmallestLarge / Granule;
const size_t ChunkBytes = 256 * 1024;

// Each block is preceded by its size class (0 for a block of the heap's), padded to a granule.
struct alignas(16) Header {
    size_t sizeClass;
};

struct FreeBlock {
    FreeBlock* next;
};

struct Lists {
    volatile LONG locked;  // a spin lock: held for a few instructions, and rarely by two threads
    FreeBlock* free[Classes];
    char* chunk;  // what is left of the current chunk
    size_t chunkLeft;
};

Lists& TheLists()
{
    // Made on first use, before any static object of the program or the library asks for memory,
    // and never destroyed: blocks may still be freed during the program's exit.
    static Lists* lists = [] {
        void* memory = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Lists));
        if (memory == nullptr) {
            return static_cast<Lists*>(nullptr);
        }
        return static_cast<Lists*>(memory);
    }();
    if (lists == nullptr) {
        throw std::bad_alloc();
    }
    return *lists;
}

void Lock(Lists& lists)
{
    while (InterlockedExchange(&lists.locked, 1) != 0) {
        Sleep(0);
    }
}

void Unlock(Lists& lists)
{
    InterlockedExchange(&lists.locked, 0);
}

void* Allocate(size_t size)
{
    size_t rounded = (size + sizeof(Header) + Granule - 1) / Granule * Granule;
    if (rounded >= SmallestLarge) {
        void* memory = HeapAlloc(GetProcessHeap(), 0, size + sizeof(Header));
        if (memory == nullptr) {
            throw std::bad_alloc();
        }
        static_cast<Header*>(memory)->sizeClass = 0;
        return static_cast<Header*>(memory) + 1;
    }
    size_t sizeClass = rounded / Granule;
    Lists& lists = TheLists();
    Lock(lists);
    void* memory = lists.free[sizeClass];
    if (memory != nullptr) {
        lists.free[sizeClass] = lists.free[sizeClass]->next;
    } else {
        if (lists.chunkLeft < rounded) {
            lists.chunk = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, ChunkBytes));
            lists.chunkLeft = lists.chunk != nullptr ? ChunkBytes : 0;
        }
        if (lists.chunk != nullptr) {
            memory = lists.chunk;
            lists.chunk += rounded;
            lists.chunkLeft -= rounded;
        }
    }
    Unlock(lists);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    static_cast<Header*>(memory)->sizeClass = sizeClass;
    return static_cast<Header*>(memory) + 1;
}

void Release(void* block) noexcept
{
    if (block == nullptr) {
        return;
    }
    Header* header = static_cast<Header*>(block) - 1;
    size_t sizeClass = header->sizeClass;
    if (sizeClass == 0) {
        HeapFree(GetProcessHeap(), 0, header);
        return;
    }
    Lists& lists = TheLists();
    Lock(lists);
    FreeBlock* freed = reinterpret_cast<FreeBlock*>(header);
    freed->next = lists.free[sizeClass];
    lists.free[sizeClass] = freed;
    Unlock(lists);
}

}  // namespace

void* operator new(size_t size)
{
    return Allocate(size);
}

void* operator new[](size_t size)
{
    return Allocate(size);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete(void* block) noexcept
{
    Release(block);
}

void operator delete[](void* block) noexcept
{
    Release(block);
}

void operator delete(void* block, size_t) noexcept
{
    Release(block);
}

void operator delete[](void* block, size_t) noexcept
{
    Release(block);
}
