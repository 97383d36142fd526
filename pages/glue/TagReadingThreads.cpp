#include "TagReadingThreads.h"

#include <process.h>

#include <algorithm>

#include "textidentificationframe.h"

namespace {

const int MostReadingThreads = 8;
// Where a run is not told: on a share, eight read little faster than four, and under Wine each
// thread costs its megabyte.
const int DefaultMostReadingThreads = 4;
// Each thread's stack, reserved: reading a tag or listing a folder goes nowhere deep, and a
// thread of the process's default size would take its megabytes for nothing.
const unsigned HelperStackBytes = 256 * 1024;

}  // namespace

struct TagReadingThreads::Worker {
    TagReadingThreads* owner = nullptr;
    TagLibReader reader;
    HANDLE thread = nullptr;
    HANDLE go = nullptr;  // set for each batch, and to stop
};

int DefaultReadingThreads()
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    return std::max(1, std::min(DefaultMostReadingThreads, static_cast<int>(system.dwNumberOfProcessors)));
}

std::unique_ptr<TagReader> MakeWalkTagReader(int threads)
{
    if (threads <= 1) {
        return std::make_unique<TagLibReader>();
    }
    return std::make_unique<TagReadingThreads>(threads);
}

TagReadingThreads::TagReadingThreads(int threads)
{
    InitializeCriticalSection(&failureLock_);
    // The one table that the tag library fills on first use rather than at its start (the roles of
    // ID3v2's TIPL frames) is filled here, before any thread reads.
    TagLib::ID3v2::TextIdentificationFrame::involvedPeopleMap();
    batchDone_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (batchDone_ == nullptr) {
        return;
    }
    for (int started = 0; started < std::min(threads, MostReadingThreads); ++started) {
        // Each reader is made here: the tag library's string handler is set once, on this thread.
        auto worker = std::make_unique<Worker>();
        worker->owner = this;
        worker->go = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (worker->go == nullptr) {
            break;
        }
        worker->thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, HelperStackBytes, RunWorker, worker.get(),
                                                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
        if (worker->thread == nullptr) {
            CloseHandle(worker->go);
            break;
        }
        SetThreadPriority(worker->thread, THREAD_PRIORITY_BELOW_NORMAL);
        workers_.push_back(std::move(worker));
    }
}

TagReadingThreads::~TagReadingThreads()
{
    InterlockedExchange(&stopping_, 1);
    for (const auto& worker : workers_) {
        SetEvent(worker->go);
    }
    for (const auto& worker : workers_) {
        WaitForSingleObject(worker->thread, INFINITE);
        CloseHandle(worker->thread);
        CloseHandle(worker->go);
    }
    if (batchDone_ != nullptr) {
        CloseHandle(batchDone_);
    }
    DeleteCriticalSection(&failureLock_);
}

TrackFacts TagReadingThreads::Read(const std::wstring& path, EmbeddedCover* cover)
{
    return own_.Read(path, cover);
}

size_t TagReadingThreads::Concurrency() const
{
    return std::max<size_t>(1, workers_.size());
}

AnsiDecoder TagReadingThreads::AnsiText() const
{
    return own_.AnsiText();
}

void TagReadingThreads::ReadAll(std::vector<TagRead>& reads)
{
    if (workers_.empty() || reads.size() <= 1) {
        TagReader::ReadAll(reads);
        return;
    }
    batch_ = &reads;
    failure_ = nullptr;
    InterlockedExchange(&next_, 0);
    InterlockedExchange(&reading_, static_cast<LONG>(workers_.size()));
    for (const auto& worker : workers_) {
        SetEvent(worker->go);
    }
    WaitForSingleObject(batchDone_, INFINITE);
    batch_ = nullptr;
    if (failure_ != nullptr) {
        std::rethrow_exception(failure_);
    }
}

void TagReadingThreads::ReadShare(TagLibReader& reader)
{
    std::vector<TagRead>& reads = *batch_;
    for (;;) {
        const size_t taken = static_cast<size_t>(InterlockedIncrement(&next_) - 1);
        if (taken >= reads.size()) {
            break;
        }
        TagRead& read = reads[taken];
        try {
            read.facts = reader.Read(read.path, read.wantCover ? &read.cover : nullptr);
        } catch (...) {
            // Memory ran out, most likely: the walk fails as it would on one thread.
            EnterCriticalSection(&failureLock_);
            if (failure_ == nullptr) {
                failure_ = std::current_exception();
            }
            LeaveCriticalSection(&failureLock_);
        }
    }
    if (InterlockedDecrement(&reading_) == 0) {
        SetEvent(batchDone_);
    }
}

unsigned __stdcall TagReadingThreads::RunWorker(void* parameter)
{
    Worker& worker = *static_cast<Worker*>(parameter);
    for (;;) {
        WaitForSingleObject(worker.go, INFINITE);
        if (worker.owner->stopping_ != 0) {
            return 0;
        }
        worker.owner->ReadShare(worker.reader);
    }
}
