// The page maker's operator new and delete, over a pool of small blocks. The tag library makes and
// frees many small blocks for every file it reads, and the system's heap takes a lock and searches
// its free lists for each: small blocks come instead from lists of their own, by size, carved from
// large chunks and reused, so that the heap sees a few large requests. Larger blocks go to the heap
// as before. Without it, a first run over the benchmark's library costs 1.69 times its floor
// instead of 1.28 (the goal is 1.5).
//
// Safe with any number of threads: the lists come in shards, each with its own lock, and each
// thread takes one shard for its life, in turn as threads first allocate, so that the walk's
// reading threads (at most eight) and the window's each have their own. A lock is a spin lock,
// held for a few instructions, that yields its time slice while another thread holds it: a shard is
// shared only where more threads have come than there are shards, or where one thread frees what
// another made. A block goes back to the shard that it came from. What the pool holds is never
// given back before the process ends, so the program's peak is what the largest folder needed at
// once.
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
    size_t shard;  // the shard that it came from, and goes back to when freed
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

// More than the walk's threads and the window's together.
const LONG Shards = 16;

struct Pool {
    Lists shards[Shards];
    DWORD shardOfThread;  // the thread-local slot of its shard's number, plus one
    volatile LONG threadsSeen;
};

Pool* ThePool()
{
    // Made on first use, before any static object of the program or the library asks for memory,
    // and never destroyed: blocks may still be freed during the program's exit.
    static Pool* pool = [] {
        Pool* made = static_cast<Pool*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Pool)));
        if (made != nullptr) {
            made->shardOfThread = TlsAlloc();
            if (made->shardOfThread == TLS_OUT_OF_INDEXES) {
                HeapFree(GetProcessHeap(), 0, made);
                made = nullptr;
            }
        }
        return made;
    }();
    if (pool == nullptr) {
        throw std::bad_alloc();
    }
    return pool;
}

// The calling thread's shard, taken on its first call.
size_t ShardOfThread()
{
    Pool* pool = ThePool();
    // The thread-local slot is left as the system's last error was: a caller may be about to read it.
    const DWORD lastError = GetLastError();
    uintptr_t shard = reinterpret_cast<uintptr_t>(TlsGetValue(pool->shardOfThread));
    if (shard == 0) {
        shard = static_cast<uintptr_t>((InterlockedIncrement(&pool->threadsSeen) - 1) % Shards) + 1;
        TlsSetValue(pool->shardOfThread, reinterpret_cast<void*>(shard));
    }
    SetLastError(lastError);
    return shard - 1;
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
    const size_t shard = ShardOfThread();
    Lists& lists = ThePool()->shards[shard];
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
    static_cast<Header*>(memory)->shard = shard;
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
    // Back to the shard that it came from, whichever thread frees it: the facts that a reading
    // thread makes are freed on the walk's, and would otherwise pile up in the walk's shard while
    // the reading thread's carved more.
    Lists& lists = ThePool()->shards[header->shard];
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
