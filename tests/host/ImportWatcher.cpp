#include "ImportWatcher.h"

#include <malloc.h>
#include <shellapi.h>
#include <stdlib.h>
#include <string.h>

#include "ImportPatch.h"

namespace {

ImportWatcher* ActiveWatcher;  // the watcher of the running test: the stand-ins report to it

}  // namespace

// ---- Stand-ins for the plug-in's Windows calls, reached through its import table.

struct WatchedCalls {
    static DWORD WINAPI TempPathCall(DWORD size, LPSTR buffer)
    {
        ImportWatcher& watcher = *ActiveWatcher;
        switch (watcher.tempFolderMode_) {
        case ImportWatcher::Mode::Real:
            return GetTempPathA(size, buffer);
        case ImportWatcher::Mode::Fail:
            return 0;
        case ImportWatcher::Mode::TooLong:
            return size + 500;  // the size it would need; the buffer is left as it was
        case ImportWatcher::Mode::Report:
            break;
        }
        const std::string& folder = watcher.tempFolder_;
        if (folder.size() + 1 > size) {
            return static_cast<DWORD>(folder.size() + 1);
        }
        memcpy(buffer, folder.c_str(), folder.size() + 1);
        return static_cast<DWORD>(folder.size());
    }

    static HRESULT WINAPI FolderPathCall(HWND, int, HANDLE, DWORD, LPSTR path)
    {
        ImportWatcher& watcher = *ActiveWatcher;
        if (watcher.appDataFolderMode_ == ImportWatcher::Mode::Fail) {
            return E_FAIL;
        }
        lstrcpynA(path, watcher.appDataFolder_.c_str(), MAX_PATH);
        return S_OK;
    }

    static DWORD WINAPI ModuleFileNameCall(HMODULE module, LPSTR buffer, DWORD size)
    {
        ImportWatcher& watcher = *ActiveWatcher;
        switch (watcher.moduleFileNameMode_) {
        case ImportWatcher::Mode::Real:
            return GetModuleFileNameA(module, buffer, size);
        case ImportWatcher::Mode::Fail:
            memset(buffer, 'y', size);  // the buffer is undefined after a failure
            return 0;
        case ImportWatcher::Mode::TooLong:
            memset(buffer, 'x', size);  // a cut-short name fills the buffer with no NUL
            return size;
        case ImportWatcher::Mode::Report:
            break;
        }
        const std::string& name = watcher.moduleFileName_;
        if (name.size() >= size) {
            memcpy(buffer, name.data(), size);
            return size;
        }
        memcpy(buffer, name.c_str(), name.size() + 1);
        return static_cast<DWORD>(name.size());
    }

    // Every block that the plug-in gives back or moves is overwritten first, so that a text the
    // player reads after its storage was released shows up as garbage rather than as luck.
    static void* __cdecl Reallocate(void* block, size_t size)
    {
        ImportWatcher& watcher = *ActiveWatcher;
        ++watcher.allocationCalls;
        if (watcher.allocationsUntilFailure_ > 0 && --watcher.allocationsUntilFailure_ == 0) {
            return nullptr;
        }
        if (size == 0) {
            Release(block);
            return nullptr;
        }
        void* moved = malloc(size);
        if (moved == nullptr) {
            return nullptr;
        }
        watcher.pluginHeapBytes += _msize(moved);
        if (block != nullptr) {
            size_t oldSize = _msize(block);
            memcpy(moved, block, oldSize < size ? oldSize : size);
            Release(block);
        }
        return moved;
    }

    static void __cdecl Release(void* block)
    {
        if (block != nullptr) {
            ActiveWatcher->pluginHeapBytes -= _msize(block);
            memset(block, 0xDD, _msize(block));
            free(block);
        }
    }

    static HANDLE WINAPI FindFirstFileCall(LPCSTR path, LPWIN32_FIND_DATAA entry)
    {
        ActiveWatcher->findFirstFilePaths.push_back(path);
        HANDLE search = FindFirstFileA(path, entry);
        ActiveWatcher->pluginOpenHandles += search != INVALID_HANDLE_VALUE;
        return search;
    }

    static BOOL WINAPI FindCloseCall(HANDLE search)
    {
        BOOL closed = FindClose(search);
        ActiveWatcher->pluginOpenHandles -= closed != FALSE;
        return closed;
    }

    static HANDLE WINAPI CreateFileCall(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                        DWORD disposition, DWORD flags, HANDLE templateFile)
    {
        ActiveWatcher->createFilePaths.push_back(path);
        HANDLE file = CreateFileA(path, access, share, security, disposition, flags, templateFile);
        ActiveWatcher->pluginOpenHandles += file != INVALID_HANDLE_VALUE;
        return file;
    }

    static BOOL WINAPI CloseHandleCall(HANDLE handle)
    {
        BOOL closed = CloseHandle(handle);
        ActiveWatcher->pluginOpenHandles -= closed != FALSE;
        return closed;
    }

    static UINT WINAPI ProfileIntCall(LPCSTR section, LPCSTR key, INT fallback, LPCSTR path)
    {
        ActiveWatcher->profileReadPaths.push_back(path);
        return GetPrivateProfileIntA(section, key, fallback, path);
    }

    static BOOL WINAPI ProfileWriteCall(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR path)
    {
        ActiveWatcher->profileWritePaths.push_back(path);
        return WritePrivateProfileStringA(section, key, value, path);
    }

    static HINSTANCE WINAPI OpenCall(HWND window, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                                     INT show)
    {
        auto text = [](LPCSTR value) { return value ? std::optional<std::string>(value) : std::nullopt; };
        ActiveWatcher->shellExecuteCalls.push_back(
            {window, text(verb), text(file), text(parameters), text(directory), show});
        return reinterpret_cast<HINSTANCE>(42);
    }
};

void ImportWatcher::Watch(HMODULE module)
{
    ActiveWatcher = this;
    PatchImport(module, "KERNEL32.dll", "GetTempPathA", reinterpret_cast<void*>(WatchedCalls::TempPathCall));
    PatchImport(module, "SHELL32.dll", "SHGetFolderPathA", reinterpret_cast<void*>(WatchedCalls::FolderPathCall));
    PatchImport(module, "KERNEL32.dll", "GetModuleFileNameA",
                reinterpret_cast<void*>(WatchedCalls::ModuleFileNameCall));
    PatchImport(module, "KERNEL32.dll", "FindFirstFileA", reinterpret_cast<void*>(WatchedCalls::FindFirstFileCall));
    PatchImport(module, "KERNEL32.dll", "FindClose", reinterpret_cast<void*>(WatchedCalls::FindCloseCall));
    PatchImport(module, "KERNEL32.dll", "CreateFileA", reinterpret_cast<void*>(WatchedCalls::CreateFileCall));
    PatchImport(module, "KERNEL32.dll", "CloseHandle", reinterpret_cast<void*>(WatchedCalls::CloseHandleCall));
    PatchImport(module, "KERNEL32.dll", "GetPrivateProfileIntA", reinterpret_cast<void*>(WatchedCalls::ProfileIntCall));
    PatchImport(module, "KERNEL32.dll", "WritePrivateProfileStringA",
                reinterpret_cast<void*>(WatchedCalls::ProfileWriteCall));
    PatchImport(module, "msvcrt.dll", "realloc", reinterpret_cast<void*>(WatchedCalls::Reallocate));
    PatchImport(module, "msvcrt.dll", "free", reinterpret_cast<void*>(WatchedCalls::Release));
    PatchImport(module, "SHELL32.dll", "ShellExecuteA", reinterpret_cast<void*>(WatchedCalls::OpenCall));
}

ImportWatcher::~ImportWatcher()
{
    if (ActiveWatcher == this) {
        ActiveWatcher = nullptr;
    }
}
