// The walk's file layer on Windows: the wide calls, with the "\\?\" prefix so that a path may be
// longer than 260 characters.
#pragma once

#include <functional>
#include <string>

#include "LibraryWalk.h"

// Calls `act`, a move, replace or delete onto `target` that sets the last error where it fails,
// and calls it again with a short backoff for about two seconds while it fails as a passing reader
// of the file makes it fail (a scanner, the indexer, a sync client, another run); true once it has
// succeeded, else false with its last error.
bool RetryWhileHeld(const std::wstring& target, const std::function<bool()>& act);

// The address by which the mini-browser's engine opens `path`: its bytes in the ANSI code page,
// escaped as the plug-in posts a page's address; "" where the code page has no exact form of it.
std::string AnsiAddressOf(const std::wstring& path);

// Whether the file or folder `path` is owned by the user who runs the program: its owner is the
// user's account, or the owner that the user's token gives what it makes; false where it cannot be
// told (a drive without owners, such as FAT).
bool IsOwnedByTheUser(const std::wstring& path);

// Whether `path` names a folder that exists, at any length.
bool IsExistingFolder(const std::wstring& path);

// Holds a folder with a lock file of its own inside it ("tessaline-pages.lock", see OwnFiles.h),
// so that runs on other machines sharing the folder are held off too.
class WindowsFiles : public FileLayer {
public:
    WindowsFiles() = default;
    WindowsFiles(const WindowsFiles&) = delete;
    WindowsFiles& operator=(const WindowsFiles&) = delete;
    ~WindowsFiles() override { Release(); }

    bool List(const std::wstring& folder, std::vector<FolderEntry>& entries, std::string& error) override;
    bool Find(const std::wstring& path, FolderEntry& entry, bool& exists, std::string& error) override;
    bool ReadAt(const std::wstring& path, uint64_t offset, size_t limit, std::string& bytes,
                std::string& error) override;
    bool Put(const std::wstring& path, const std::string& bytes, bool replace, std::string& error) override;
    bool Remove(const std::wstring& path, std::string& error) override;
    bool MakeFolder(const std::wstring& path, std::string& error) override;
    bool RemoveFolder(const std::wstring& path, std::string& error) override;
    bool Hold(const std::wstring& folder, std::string& error) override;
    void Release() override;
    bool Touch(const std::wstring& path, std::string& error) override;

private:
    void* held_ = nullptr;  // the lock file's handle while a folder is held
};
