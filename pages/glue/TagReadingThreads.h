// The walk's tag reader on several threads: a folder's files are read a few at once, which on a
// network share or a cold disk hides each read's wait behind the others'.
#pragma once

#include <windows.h>

#include <exception>
#include <memory>
#include <vector>

#include "TagLibReader.h"

// How many files a run reads at once where it is not told: one for each processor, at most four.
int DefaultReadingThreads();

// The tag reader for a walk of `threads` threads: the plain reader for one.
std::unique_ptr<TagReader> MakeWalkTagReader(int threads);

// Reads on threads of its own, below normal priority, so that the player plays on while a library
// is read. Each thread has its own tag reader, and so its own blocks; the walking thread waits
// while they read, and reads alone where no thread could be started.
class TagReadingThreads : public TagReader {
public:
    explicit TagReadingThreads(int threads);
    ~TagReadingThreads() override;
    TagReadingThreads(const TagReadingThreads&) = delete;
    TagReadingThreads& operator=(const TagReadingThreads&) = delete;

    TrackFacts Read(const std::wstring& path, EmbeddedCover* cover) override;
    void ReadAll(std::vector<TagRead>& reads) override;
    size_t Concurrency() const override;
    AnsiDecoder AnsiText() const override;

private:
    struct Worker;
    static unsigned __stdcall RunWorker(void* parameter);
    void ReadShare(TagLibReader& reader);

    TagLibReader own_;  // the walking thread's, for a single read
    std::vector<std::unique_ptr<Worker>> workers_;
    HANDLE batchDone_ = nullptr;
    // The batch being read: each thread takes the next file by `next_`; the last to finish says so.
    std::vector<TagRead>* batch_ = nullptr;
    volatile LONG next_ = 0;
    volatile LONG reading_ = 0;
    volatile LONG stopping_ = 0;
    CRITICAL_SECTION failureLock_;
    std::exception_ptr failure_;  // the first that a read threw, thrown again on the walking thread
};
