#include "WindowWork.h"

#include <exception>

#include "PagesWindowText.h"
#include "RememberedFoldersFile.h"
#include "TagReadingThreads.h"
#include "WideText.h"
#include "WindowsFiles.h"

namespace {

class WindowEvents : public WalkEvents {
public:
    explicit WindowEvents(Work& work)
        : work_(work)
    {
    }

    void FolderStarted(const std::wstring& folder) override
    {
        EnterCriticalSection(&work_.lock);
        work_.current = folder;
        LeaveCriticalSection(&work_.lock);
    }
    void FolderDone(const std::wstring& folder, FolderAction, KeptBecause why, const WalkCounts& counts) override
    {
        EnterCriticalSection(&work_.lock);
        work_.counts = counts;
        if (why != KeptBecause::NotKept) {
            work_.listed.push_back(KeptLine(folder, why));
        }
        LeaveCriticalSection(&work_.lock);
    }
    void FolderFailed(const std::wstring& folder, const std::string& error, const WalkCounts& counts) override
    {
        EnterCriticalSection(&work_.lock);
        work_.counts = counts;
        work_.listed.push_back(folder + L": " + Widen(error, CP_UTF8));
        LeaveCriticalSection(&work_.lock);
    }
    bool Cancelled() override { return work_.cancelled != 0; }

private:
    Work& work_;
};

// Cancel stops the count as it stops the walk; so does the walk's end.
class CountEvents : public WalkEvents {
public:
    explicit CountEvents(Work& work)
        : work_(work)
    {
    }
    bool Cancelled() override { return work_.cancelled != 0; }

private:
    Work& work_;
};

}  // namespace

DWORD WINAPI RunWork(void* parameter)
{
    Work& work = *static_cast<Work*>(parameter);
    try {
        WindowEvents events(work);
        WalkCounts counts = WalkAndRecord(work.folder, work.options, DefaultReadingThreads(), events);
        EnterCriticalSection(&work.lock);
        work.counts = counts;
        LeaveCriticalSection(&work.lock);
    } catch (const std::exception& failure) {
        EnterCriticalSection(&work.lock);
        work.listed.push_back(work.folder + L": " + Widen(failure.what(), CP_UTF8));
        ++work.counts.failed;
        LeaveCriticalSection(&work.lock);
    }
    PostMessageW(work.window, DoneMessage, 0, 0);
    return 0;
}

DWORD WINAPI RunCount(void* parameter)
{
    Work& work = *static_cast<Work*>(parameter);
    int albumFolders = 0;
    try {
        WindowsFiles files;
        CountEvents events(work);
        if (CountAlbumFolders(work.folder, files, events, albumFolders)) {
            InterlockedExchange(&work.albumFolders, albumFolders);
        }
    } catch (const std::exception&) {
        // Without a count, the bar stays a marquee.
    }
    return 0;
}
