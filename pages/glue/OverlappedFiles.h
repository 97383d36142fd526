// A file layer that overlaps the walk's waits: it lists the walk's next folders ahead, on threads of
// its own, while the walk is busy with the folder at hand, and puts a folder's page in place on a
// thread of its own while the walk reads the next folder's files. On a network share each entry of
// a listing, each file made, renamed or removed costs the server's round trip, and the walk would
// otherwise wait for every one of them in turn.
#pragma once

#include <windows.h>

#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LibraryWalk.h"

// Everything else goes to the layer below as it is; that layer's List is called on this layer's
// threads too, and must allow it (WindowsFiles keeps no state for a listing).
class OverlappedFiles : public FileLayer {
public:
    OverlappedFiles(FileLayer& files, int threads);
    ~OverlappedFiles() override;
    OverlappedFiles(const OverlappedFiles&) = delete;
    OverlappedFiles& operator=(const OverlappedFiles&) = delete;

    void Behind(std::function<void()> writes) override;
    void AwaitBehind() override;
    void ListSoon(const std::wstring& folder) override;
    bool ListAhead(const std::wstring& folder, std::vector<FolderEntry>& entries, std::string& error) override;

    bool List(const std::wstring& folder, std::vector<FolderEntry>& entries, std::string& error) override
    {
        return files_.List(folder, entries, error);
    }
    bool Find(const std::wstring& path, FolderEntry& entry, bool& exists, std::string& error) override
    {
        return files_.Find(path, entry, exists, error);
    }
    bool ReadAt(const std::wstring& path, uint64_t offset, size_t limit, std::string& bytes,
                std::string& error) override
    {
        return files_.ReadAt(path, offset, limit, bytes, error);
    }
    bool Put(const std::wstring& path, const std::string& bytes, bool replace, std::string& error) override
    {
        return files_.Put(path, bytes, replace, error);
    }
    bool Remove(const std::wstring& path, std::string& error) override { return files_.Remove(path, error); }
    bool MakeFolder(const std::wstring& path, std::string& error) override { return files_.MakeFolder(path, error); }
    bool RemoveFolder(const std::wstring& path, std::string& error) override
    {
        return files_.RemoveFolder(path, error);
    }
    bool Hold(const std::wstring& folder, std::string& error) override { return files_.Hold(folder, error); }
    void Release() override { files_.Release(); }
    bool Touch(const std::wstring& path, std::string& error) override { return files_.Touch(path, error); }

private:
    struct Listing {
        std::wstring folder;
        enum class State { Waiting, Listing, Done } state = State::Waiting;
        bool listed = false;
        std::vector<FolderEntry> entries;
        std::string error;
    };
    static unsigned __stdcall RunLister(void* parameter);
    static unsigned __stdcall RunWriter(void* parameter);
    void ListWhatComes();
    void WriteWhatComes();

    FileLayer& files_;
    CRITICAL_SECTION lock_;
    HANDLE toList_ = nullptr;  // a semaphore: one count for each listing asked for
    HANDLE oneListed_ = nullptr;  // set as each listing is done
    bool stopping_ = false;
    std::deque<std::shared_ptr<Listing>> queue_;  // asked for, in order, not yet begun
    std::map<std::wstring, std::shared_ptr<Listing>> soon_;  // asked for and not yet taken, by folder
    std::vector<HANDLE> threads_;

    // The thread that writes behind the walk, one folder's writes at a time.
    HANDLE writer_ = nullptr;
    HANDLE writesGiven_ = nullptr, writesDone_ = nullptr;
    std::function<void()> writes_;
    bool writing_ = false;  // given and not yet awaited
    std::exception_ptr writesFailure_;
};
