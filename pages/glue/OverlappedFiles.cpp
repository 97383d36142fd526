#include "OverlappedFiles.h"

#include <process.h>

#include <climits>

#include <algorithm>

namespace {

// A listing's round trips overlap well on a few threads; more would only queue at the server.
const int MostListingThreads = 2;
// Each thread's stack, reserved: reading a tag or listing a folder goes nowhere deep, and a
// thread of the process's default size would take its megabytes for nothing.
const unsigned HelperStackBytes = 256 * 1024;

}  // namespace

OverlappedFiles::OverlappedFiles(FileLayer& files, int threads)
    : files_(files)
{
    InitializeCriticalSection(&lock_);
    toList_ = CreateSemaphoreW(nullptr, 0, LONG_MAX, nullptr);
    oneListed_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (toList_ == nullptr || oneListed_ == nullptr) {
        return;  // no thread: every folder is listed when the walk comes to it
    }
    writesGiven_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    writesDone_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (threads > 0 && writesGiven_ != nullptr && writesDone_ != nullptr) {
        writer_ = reinterpret_cast<HANDLE>(
            _beginthreadex(nullptr, HelperStackBytes, RunWriter, this, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
        if (writer_ != nullptr) {
            SetThreadPriority(writer_, THREAD_PRIORITY_BELOW_NORMAL);
        }
    }
    for (int started = 0; started < std::min(threads, MostListingThreads); ++started) {
        HANDLE thread = reinterpret_cast<HANDLE>(
            _beginthreadex(nullptr, HelperStackBytes, RunLister, this, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
        if (thread == nullptr) {
            break;
        }
        SetThreadPriority(thread, THREAD_PRIORITY_BELOW_NORMAL);
        threads_.push_back(thread);
    }
}

OverlappedFiles::~OverlappedFiles()
{
    if (writing_) {
        WaitForSingleObject(writesDone_, INFINITE);  // never left unawaited by the walk, but for a failure
    }
    EnterCriticalSection(&lock_);
    stopping_ = true;
    LeaveCriticalSection(&lock_);
    if (writer_ != nullptr) {
        SetEvent(writesGiven_);
        WaitForSingleObject(writer_, INFINITE);
        CloseHandle(writer_);
    }
    if (!threads_.empty()) {
        ReleaseSemaphore(toList_, static_cast<LONG>(threads_.size()), nullptr);
    }
    for (HANDLE thread : threads_) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    for (HANDLE handle : {toList_, oneListed_, writesGiven_, writesDone_}) {
        if (handle != nullptr) {
            CloseHandle(handle);
        }
    }
    DeleteCriticalSection(&lock_);
}

void OverlappedFiles::Behind(std::function<void()> writes)
{
    AwaitBehind();
    if (writer_ == nullptr) {
        writes();
        return;
    }
    writes_ = std::move(writes);
    writesFailure_ = nullptr;
    writing_ = true;
    SetEvent(writesGiven_);
}

void OverlappedFiles::AwaitBehind()
{
    if (!writing_) {
        return;
    }
    WaitForSingleObject(writesDone_, INFINITE);
    writing_ = false;
    writes_ = nullptr;
    if (writesFailure_ != nullptr) {
        std::exception_ptr failure = writesFailure_;
        writesFailure_ = nullptr;
        std::rethrow_exception(failure);
    }
}

void OverlappedFiles::WriteWhatComes()
{
    for (;;) {
        WaitForSingleObject(writesGiven_, INFINITE);
        EnterCriticalSection(&lock_);
        const bool stopping = stopping_;
        LeaveCriticalSection(&lock_);
        if (stopping) {
            return;
        }
        try {
            writes_();
        } catch (...) {
            writesFailure_ = std::current_exception();  // memory ran out: thrown again on the walk's thread
        }
        SetEvent(writesDone_);
    }
}

unsigned __stdcall OverlappedFiles::RunWriter(void* parameter)
{
    static_cast<OverlappedFiles*>(parameter)->WriteWhatComes();
    return 0;
}

void OverlappedFiles::ListSoon(const std::wstring& folder)
{
    if (threads_.empty()) {
        return;
    }
    EnterCriticalSection(&lock_);
    auto listing = std::make_shared<Listing>();
    listing->folder = folder;
    const bool asked = soon_.emplace(folder, listing).second;
    if (asked) {
        queue_.push_back(listing);
    }
    LeaveCriticalSection(&lock_);
    if (asked) {
        ReleaseSemaphore(toList_, 1, nullptr);
    }
}

bool OverlappedFiles::ListAhead(const std::wstring& folder, std::vector<FolderEntry>& entries, std::string& error)
{
    std::shared_ptr<Listing> listing;
    EnterCriticalSection(&lock_);
    auto found = soon_.find(folder);
    if (found != soon_.end()) {
        listing = found->second;
        soon_.erase(found);
        if (listing->state == Listing::State::Waiting) {
            // Not begun: the walk lists it itself rather than wait for a thread to come to it.
            queue_.erase(std::find(queue_.begin(), queue_.end(), listing));
            listing.reset();
        }
    }
    while (listing != nullptr && listing->state != Listing::State::Done) {
        LeaveCriticalSection(&lock_);
        WaitForSingleObject(oneListed_, INFINITE);
        EnterCriticalSection(&lock_);
    }
    LeaveCriticalSection(&lock_);
    if (listing == nullptr) {
        return files_.List(folder, entries, error);
    }
    entries = std::move(listing->entries);
    error = std::move(listing->error);
    return listing->listed;
}

void OverlappedFiles::ListWhatComes()
{
    for (;;) {
        WaitForSingleObject(toList_, INFINITE);
        EnterCriticalSection(&lock_);
        if (stopping_) {
            LeaveCriticalSection(&lock_);
            return;
        }
        std::shared_ptr<Listing> listing;
        if (!queue_.empty()) {
            listing = queue_.front();
            queue_.pop_front();
            listing->state = Listing::State::Listing;
        }
        LeaveCriticalSection(&lock_);
        if (listing == nullptr) {
            continue;  // the walk took it before a thread came to it
        }
        std::vector<FolderEntry> entries;
        std::string error;
        bool listed = false;
        try {
            listed = files_.List(listing->folder, entries, error);
        } catch (const std::exception& failure) {
            error = failure.what();  // memory ran out: the folder fails, as it would listed now
        }
        EnterCriticalSection(&lock_);
        listing->entries = std::move(entries);
        listing->error = std::move(error);
        listing->listed = listed;
        listing->state = Listing::State::Done;
        LeaveCriticalSection(&lock_);
        SetEvent(oneListed_);
    }
}

unsigned __stdcall OverlappedFiles::RunLister(void* parameter)
{
    static_cast<OverlappedFiles*>(parameter)->ListWhatComes();
    return 0;
}
