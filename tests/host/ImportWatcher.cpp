#include "ImportWatcher.h"

#include <malloc.h>
#include <stdint.h>

#include <algorithm>
#include <shellapi.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "ImportPatch.h"
#include "Utf8Text.h"
#include "WideText.h"

namespace {

ImportWatcher* ActiveWatcher;  // the watcher of the running test: the stand-ins report to it

}  // namespace

// ---- Stand-ins for the plug-in's Windows calls, reached through its import table.

struct WatchedCalls {
    // Copies `text` (UTF-8) into a wide buffer of `size` characters as the system's calls do: its
    // length, or the size it needs with its NUL when it does not fit.
    static DWORD CopyOut(const std::string& text, LPWSTR buffer, DWORD size)
    {
        std::wstring wide = Widen(text, CP_UTF8);
        if (wide.size() + 1 > size) {
            return static_cast<DWORD>(wide.size() + 1);
        }
        memcpy(buffer, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
        return static_cast<DWORD>(wide.size());
    }

    static DWORD WINAPI TempPathCall(DWORD size, LPWSTR buffer)
    {
        ImportWatcher& watcher = *ActiveWatcher;
        switch (watcher.tempFolderMode_) {
        case ImportWatcher::Mode::Real:
            return GetTempPathW(size, buffer);
        case ImportWatcher::Mode::Fail:
            return 0;
        case ImportWatcher::Mode::TooLong:
            return size + 500;  // the size it would need; the buffer is left as it was
        case ImportWatcher::Mode::Report:
            break;
        }
        return CopyOut(watcher.tempFolder_, buffer, size);
    }

    static DWORD WINAPI ShortPathNameCall(LPCWSTR path, LPWSTR shortPath, DWORD size)
    {
        if (ActiveWatcher->shortPathNameFails_) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return 0;
        }
        return GetShortPathNameW(path, shortPath, size);
    }

    static HRESULT WINAPI FolderPathCall(HWND, int, HANDLE, DWORD, LPWSTR path)
    {
        ImportWatcher& watcher = *ActiveWatcher;
        if (watcher.appDataFolderMode_ == ImportWatcher::Mode::Fail) {
            return E_FAIL;
        }
        lstrcpynW(path, Widen(watcher.appDataFolder_, CP_UTF8).c_str(), MAX_PATH);
        return S_OK;
    }

    static DWORD WINAPI ModuleFileNameCall(HMODULE module, LPWSTR buffer, DWORD size)
    {
        ImportWatcher& watcher = *ActiveWatcher;
        switch (watcher.moduleFileNameMode_) {
        case ImportWatcher::Mode::Real:
            return GetModuleFileNameW(module, buffer, size);
        case ImportWatcher::Mode::Fail:
            wmemset(buffer, L'y', size);  // the buffer is undefined after a failure
            return 0;
        case ImportWatcher::Mode::TooLong:
            wmemset(buffer, L'x', size);  // a cut-short name fills the buffer with no NUL
            return size;
        case ImportWatcher::Mode::Report:
            break;
        }
        std::wstring name = Widen(watcher.moduleFileName_, CP_UTF8);
        if (name.size() >= size) {
            memcpy(buffer, name.data(), size * sizeof(wchar_t));
            return size;
        }
        memcpy(buffer, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
        return static_cast<DWORD>(name.size());
    }

    static HWND WINAPI FindWindowCall(HWND parent, HWND after, LPCSTR className, LPCSTR title)
    {
        ActiveWatcher->miniBrowserLookups += after == nullptr;
        return FindWindowExA(parent, after, className, title);
    }

    // Every block that the plug-in gives back or moves is overwritten first, so that a text the
    // player reads after its storage was released shows up as garbage rather than as luck.
    static void* __cdecl Reallocate(void* block, size_t size)
    {
        ImportWatcher& watcher = *ActiveWatcher;
        ++watcher.allocationCalls;
        if (watcher.allocationsUntilFailure_ > 0 && --watcher.allocationsUntilFailure_ == 0) {
            ++watcher.failedAllocations;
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

    // The plug-in's look for what earlier versions left in the temp folder: counted, not recorded.
    static HANDLE WINAPI WideFindFirstFileCall(LPCWSTR path, LPWIN32_FIND_DATAW entry)
    {
        HANDLE search = FindFirstFileW(path, entry);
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

    static HANDLE WINAPI WideCreateFileCall(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                            DWORD disposition, DWORD flags, HANDLE templateFile)
    {
        ActiveWatcher->createFilePaths.push_back(Utf8FromWide(path));
        HANDLE file = CreateFileW(path, access, share, security, disposition, flags, templateFile);
        ActiveWatcher->pluginOpenHandles += file != INVALID_HANDLE_VALUE;
        return file;
    }

    static BOOL WINAPI ProcessTokenCall(HANDLE process, DWORD access, PHANDLE token)
    {
        BOOL opened = OpenProcessToken(process, access, token);
        ActiveWatcher->pluginOpenHandles += opened != FALSE;
        return opened;
    }

    static BOOL WINAPI CloseHandleCall(HANDLE handle)
    {
        ImportWatcher& watcher = *ActiveWatcher;
        DWORD process = GetProcessId(handle);
        BOOL closed = CloseHandle(handle);
        watcher.pluginOpenHandles -= closed != FALSE;
        watcher.openProcessHandles -= closed != FALSE && process != 0;
        return closed;
    }

    static std::wstring EnvironmentValue(const wchar_t* name)
    {
        wchar_t value[32768];
        DWORD length = GetEnvironmentVariableW(name, value, ARRAYSIZE(value));
        return length > 0 && length < ARRAYSIZE(value) ? std::wstring(value, length) : std::wstring();
    }

    static BOOL WINAPI CreateProcessCall(LPCWSTR program, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processSecurity,
                                         LPSECURITY_ATTRIBUTES threadSecurity, BOOL inheritHandles, DWORD flags,
                                         LPVOID environment, LPCWSTR directory, LPSTARTUPINFOW startUp,
                                         LPPROCESS_INFORMATION started)
    {
        ImportWatcher& watcher = *ActiveWatcher;
        ProcessStart call {program != nullptr ? Utf8FromWide(program) : "",
                           commandLine != nullptr ? Utf8FromWide(commandLine) : "",
                           inheritHandles != FALSE,
                           flags,
                           startUp->dwFlags,
                           startUp->hStdInput == nullptr && startUp->hStdOutput == nullptr &&
                               startUp->hStdError == nullptr};
        // The page maker that the plug-in starts finds the temp folder that the plug-in was given.
        const bool reportsTempFolder = watcher.tempFolderMode_ == ImportWatcher::Mode::Report && environment == nullptr;
        const std::wstring tmpBefore = EnvironmentValue(L"TMP"), tempBefore = EnvironmentValue(L"TEMP");
        if (reportsTempFolder) {
            const std::wstring temp = Widen(watcher.tempFolder_, CP_UTF8);
            SetEnvironmentVariableW(L"TMP", temp.c_str());
            SetEnvironmentVariableW(L"TEMP", temp.c_str());
        }
        BOOL result = CreateProcessW(program, commandLine, processSecurity, threadSecurity, inheritHandles, flags,
                                     environment, directory, startUp, started);
        DWORD startError = GetLastError();
        if (reportsTempFolder) {
            SetEnvironmentVariableW(L"TMP", tmpBefore.empty() ? nullptr : tmpBefore.c_str());
            SetEnvironmentVariableW(L"TEMP", tempBefore.empty() ? nullptr : tempBefore.c_str());
        }
        SetLastError(startError);
        watcher.processStarts.push_back(call);
        if (result) {
            watcher.pluginOpenHandles += 2;
            watcher.openProcessHandles += 1;
            watcher.mostOpenProcessHandles = std::max(watcher.mostOpenProcessHandles, watcher.openProcessHandles);
        }
        return result;
    }

    static UINT_PTR WINAPI SetTimerCall(HWND window, UINT_PTR id, UINT period, TIMERPROC procedure)
    {
        if (id == 177) {
            ActiveWatcher->followTimerPeriods.push_back(period);
        }
        return SetTimer(window, id, period, procedure);
    }

    static DWORD WINAPI TickCountCall() { return GetTickCount() + ActiveWatcher->clockAhead_; }

    static UINT WINAPI ProfileIntCall(LPCSTR section, LPCSTR key, INT fallback, LPCSTR path)
    {
        ActiveWatcher->profileReadPaths.push_back(path);
        return GetPrivateProfileIntA(section, key, fallback, path);
    }

    static UINT WINAPI WideProfileIntCall(LPCWSTR section, LPCWSTR key, INT fallback, LPCWSTR path)
    {
        ActiveWatcher->profileReadPaths.push_back(Utf8FromWide(path));
        return GetPrivateProfileIntW(section, key, fallback, path);
    }

    static BOOL WINAPI ProfileWriteCall(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR path)
    {
        ActiveWatcher->profileWritePaths.push_back(path);
        return WritePrivateProfileStringA(section, key, value, path);
    }

    static BOOL WINAPI WideProfileWriteCall(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR path)
    {
        ActiveWatcher->profileWritePaths.push_back(Utf8FromWide(path));
        return WritePrivateProfileStringW(section, key, value, path);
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
    const struct {
        const char* dll;
        const char* name;
        void* standIn;
    } watched[] = {
        {"KERNEL32.dll", "GetTempPathW", reinterpret_cast<void*>(WatchedCalls::TempPathCall)},
        {"KERNEL32.dll", "GetShortPathNameW", reinterpret_cast<void*>(WatchedCalls::ShortPathNameCall)},
        {"SHELL32.dll", "SHGetFolderPathW", reinterpret_cast<void*>(WatchedCalls::FolderPathCall)},
        {"KERNEL32.dll", "GetModuleFileNameW", reinterpret_cast<void*>(WatchedCalls::ModuleFileNameCall)},
        {"USER32.dll", "FindWindowExA", reinterpret_cast<void*>(WatchedCalls::FindWindowCall)},
        {"KERNEL32.dll", "FindFirstFileA", reinterpret_cast<void*>(WatchedCalls::FindFirstFileCall)},
        {"KERNEL32.dll", "FindFirstFileW", reinterpret_cast<void*>(WatchedCalls::WideFindFirstFileCall)},
        {"KERNEL32.dll", "FindClose", reinterpret_cast<void*>(WatchedCalls::FindCloseCall)},
        {"KERNEL32.dll", "CreateFileA", reinterpret_cast<void*>(WatchedCalls::CreateFileCall)},
        {"KERNEL32.dll", "CloseHandle", reinterpret_cast<void*>(WatchedCalls::CloseHandleCall)},
        {"KERNEL32.dll", "CreateProcessW", reinterpret_cast<void*>(WatchedCalls::CreateProcessCall)},
        {"KERNEL32.dll", "CreateFileW", reinterpret_cast<void*>(WatchedCalls::WideCreateFileCall)},
        {"ADVAPI32.dll", "OpenProcessToken", reinterpret_cast<void*>(WatchedCalls::ProcessTokenCall)},
        {"KERNEL32.dll", "GetTickCount", reinterpret_cast<void*>(WatchedCalls::TickCountCall)},
        {"USER32.dll", "SetTimer", reinterpret_cast<void*>(WatchedCalls::SetTimerCall)},
        {"KERNEL32.dll", "GetPrivateProfileIntA", reinterpret_cast<void*>(WatchedCalls::ProfileIntCall)},
        {"KERNEL32.dll", "GetPrivateProfileIntW", reinterpret_cast<void*>(WatchedCalls::WideProfileIntCall)},
        {"KERNEL32.dll", "WritePrivateProfileStringA", reinterpret_cast<void*>(WatchedCalls::ProfileWriteCall)},
        {"KERNEL32.dll", "WritePrivateProfileStringW", reinterpret_cast<void*>(WatchedCalls::WideProfileWriteCall)},
        {"msvcrt.dll", "realloc", reinterpret_cast<void*>(WatchedCalls::Reallocate)},
        {"msvcrt.dll", "free", reinterpret_cast<void*>(WatchedCalls::Release)},
        {"SHELL32.dll", "ShellExecuteA", reinterpret_cast<void*>(WatchedCalls::OpenCall)},
    };
    for (const auto& call : watched) {
        PatchImport(module, call.dll, call.name, call.standIn);
    }
}

ImportWatcher::~ImportWatcher()
{
    if (ActiveWatcher == this) {
        ActiveWatcher = nullptr;
    }
}

// A counter in front of one import: x86 code that adds one to its count and jumps on to the
// address that the import table held. Counters live until the process ends, since a library left
// loaded may call through them at any time.
struct ImportWatcher::CallCounter {
    unsigned char code[12];
    uint32_t count;
    void* target;
};

void ImportWatcher::CountEveryCall(HMODULE module)
{
    for (const ImportedFunction& import : ListImports(module)) {
        auto* counter = static_cast<CallCounter*>(
            VirtualAlloc(nullptr, sizeof(CallCounter), MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
        if (counter == nullptr) {
            continue;
        }
        const unsigned char increment[] = {0xFF, 0x05};  // inc dword ptr [count]
        const unsigned char jump[] = {0xFF, 0x25};  // jmp dword ptr [target]
        uint32_t countAddress = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&counter->count));
        uint32_t targetAddress = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&counter->target));
        memcpy(counter->code, increment, 2);
        memcpy(counter->code + 2, &countAddress, 4);
        memcpy(counter->code + 6, jump, 2);
        memcpy(counter->code + 8, &targetAddress, 4);
        counter->count = 0;
        // The counter is in place before it is reached: its target is the call it stands in front of.
        counter->target = PatchImport(module, import.dll.c_str(), import.name.c_str(), counter);
        if (counter->target == nullptr) {
            continue;
        }
        FlushInstructionCache(GetCurrentProcess(), counter, sizeof(CallCounter));
        counters_.push_back({import.name, counter});
    }
}

std::vector<std::pair<std::string, int>> ImportWatcher::CallCounts() const
{
    std::vector<std::pair<std::string, int>> counts;
    for (const auto& counter : counters_) {
        if (counter.second->count != 0) {
            counts.push_back({counter.first, static_cast<int>(counter.second->count)});
        }
    }
    std::sort(counts.begin(), counts.end());
    return counts;
}

void ImportWatcher::ResetCallCounts()
{
    for (const auto& counter : counters_) {
        counter.second->count = 0;
    }
}
