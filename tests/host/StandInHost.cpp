#include "StandInHost.h"

#include <malloc.h>
#include <shellapi.h>
#include <stdlib.h>
#include <string.h>

#include <stdexcept>

#include "FileBytes.h"
#include "HostFiles.h"
#include "ImportPatch.h"

namespace {

StandInHost* ActiveHost;  // the one host of the running test: the patched imports find it here

WNDPROC SubclassedProc;
bool SubclassedWindowIsUnicode;

LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ++subclassMessages;
    return SubclassedWindowIsUnicode ? CallWindowProcW(SubclassedProc, window, message, wParam, lParam)
                                     : CallWindowProcA(SubclassedProc, window, message, wParam, lParam);
}

}  // namespace

int subclassMessages;

void SubclassAfterPlugin(HWND window)
{
    SubclassedWindowIsUnicode = IsWindowUnicode(window) != FALSE;
    LONG procedure = reinterpret_cast<LONG>(SubclassProc);
    SubclassedProc =
        reinterpret_cast<WNDPROC>(SubclassedWindowIsUnicode ? SetWindowLongW(window, GWL_WNDPROC, procedure)
                                                            : SetWindowLongA(window, GWL_WNDPROC, procedure));
}

static BOOL CALLBACK TakeDialogWindow(HWND window, LPARAM result)
{
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    if (lstrcmpA(className, "#32770") == 0) {
        *reinterpret_cast<HWND*>(result) = window;
        return FALSE;
    }
    return TRUE;
}

HWND FindOpenDialog()
{
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), TakeDialogWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

// ---- Stand-ins for the plug-in's Windows calls, reached through its import table.

struct HostCalls {
    static DWORD WINAPI TempPathCall(DWORD size, LPSTR buffer)
    {
        StandInHost& host = *ActiveHost;
        switch (host.tempFolderMode_) {
        case StandInHost::Mode::Real:
            return GetTempPathA(size, buffer);
        case StandInHost::Mode::Fail:
            return 0;
        case StandInHost::Mode::TooLong:
            return size + 500;  // the size it would need; the buffer is left as it was
        case StandInHost::Mode::Report:
            break;
        }
        const std::string& folder = host.tempFolder_;
        if (folder.size() + 1 > size) {
            return static_cast<DWORD>(folder.size() + 1);
        }
        memcpy(buffer, folder.c_str(), folder.size() + 1);
        return static_cast<DWORD>(folder.size());
    }

    static HRESULT WINAPI FolderPathCall(HWND, int, HANDLE, DWORD, LPSTR path)
    {
        StandInHost& host = *ActiveHost;
        if (host.appDataFolderMode_ == StandInHost::Mode::Fail) {
            return E_FAIL;
        }
        lstrcpynA(path, host.appDataFolder_.c_str(), MAX_PATH);
        return S_OK;
    }

    static DWORD WINAPI ModuleFileNameCall(HMODULE module, LPSTR buffer, DWORD size)
    {
        StandInHost& host = *ActiveHost;
        switch (host.moduleFileNameMode_) {
        case StandInHost::Mode::Real:
            return GetModuleFileNameA(module, buffer, size);
        case StandInHost::Mode::Fail:
            memset(buffer, 'y', size);  // the buffer is undefined after a failure
            return 0;
        case StandInHost::Mode::TooLong:
            memset(buffer, 'x', size);  // a cut-short name fills the buffer with no NUL
            return size;
        case StandInHost::Mode::Report:
            break;
        }
        const std::string& name = host.moduleFileName_;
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
        StandInHost& host = *ActiveHost;
        ++host.allocationCalls;
        if (host.allocationsUntilFailure_ > 0 && --host.allocationsUntilFailure_ == 0) {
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
        host.pluginHeapBytes += _msize(moved);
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
            ActiveHost->pluginHeapBytes -= _msize(block);
            memset(block, 0xDD, _msize(block));
            free(block);
        }
    }

    static HANDLE WINAPI FindFirstFileCall(LPCSTR path, LPWIN32_FIND_DATAA entry)
    {
        ActiveHost->findFirstFilePaths.push_back(path);
        HANDLE search = FindFirstFileA(path, entry);
        ActiveHost->pluginOpenHandles += search != INVALID_HANDLE_VALUE;
        return search;
    }

    static BOOL WINAPI FindCloseCall(HANDLE search)
    {
        BOOL closed = FindClose(search);
        ActiveHost->pluginOpenHandles -= closed != FALSE;
        return closed;
    }

    static HANDLE WINAPI CreateFileCall(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                        DWORD disposition, DWORD flags, HANDLE templateFile)
    {
        ActiveHost->createFilePaths.push_back(path);
        HANDLE file = CreateFileA(path, access, share, security, disposition, flags, templateFile);
        ActiveHost->pluginOpenHandles += file != INVALID_HANDLE_VALUE;
        return file;
    }

    static BOOL WINAPI CloseHandleCall(HANDLE handle)
    {
        BOOL closed = CloseHandle(handle);
        ActiveHost->pluginOpenHandles -= closed != FALSE;
        return closed;
    }

    static UINT WINAPI ProfileIntCall(LPCSTR section, LPCSTR key, INT fallback, LPCSTR path)
    {
        ActiveHost->profileReadPaths.push_back(path);
        return GetPrivateProfileIntA(section, key, fallback, path);
    }

    static BOOL WINAPI ProfileWriteCall(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR path)
    {
        ActiveHost->profileWritePaths.push_back(path);
        return WritePrivateProfileStringA(section, key, value, path);
    }

    static HINSTANCE WINAPI OpenCall(HWND window, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                                     INT show)
    {
        auto text = [](LPCSTR value) { return value ? std::optional<std::string>(value) : std::nullopt; };
        ActiveHost->shellExecuteCalls.push_back(
            {window, text(verb), text(file), text(parameters), text(directory), show});
        return reinterpret_cast<HINSTANCE>(42);
    }
};

// ---- The host

StandInHost::StandInHost(const std::string& dllFileName, MainWindowKind kind)
    : core_(*this, kind)
{
    static int hostsMade = 0;
    ActiveHost = this;
    std::string built = ProgramFolder() + "gen_tessaline.dll";
    std::string name = "tessaline-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++hostsMade);
    folder_ = MakePlayerFolder(name, built, dllFileName);
    if (folder_.empty()) {
        throw std::runtime_error("cannot make a player folder with a copy of " + built);
    }
    pluginFolder_ = folder_ + "Plugins\\";
    pluginPath_ = pluginFolder_ + dllFileName;
    tempFolder_ = folder_ + "user temp & co\\";
    CreateDirectoryA(tempFolder_.c_str(), nullptr);
    appDataFolder_ = folder_ + "AppData";
    CreateDirectoryA(appDataFolder_.c_str(), nullptr);

    char currentDirectory[MAX_PATH + 1];
    previousDirectory_.assign(currentDirectory, GetCurrentDirectoryA(sizeof currentDirectory, currentDirectory));
    SetCurrentDirectoryA(folder_.c_str());
}

StandInHost::~StandInHost()
{
    if (initialised_ && !quit_) {
        Quit();
    }
    Unload();
    HandlePostedMessages();
    SetCurrentDirectoryA(previousDirectory_.c_str());
    DeleteTree(folder_);
    ActiveHost = nullptr;
}

void StandInHost::MakeDirectory(const std::string& relative) const
{
    CreateDirectoryA(PathOf(relative).c_str(), nullptr);
}

void StandInHost::WriteFileBytes(const std::string& relative, const std::string& bytes) const
{
    HANDLE file =
        CreateFileA(PathOf(relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot write " + PathOf(relative));
    }
    DWORD written;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

std::string StandInHost::PathOf(const std::string& path) const
{
    bool absolute = path.size() > 1 && (path[1] == ':' || path[0] == '\\');
    return absolute ? path : folder_ + path;
}

std::optional<std::string> StandInHost::ReadFileBytes(const std::string& path) const
{
    return ::ReadFileBytes(PathOf(path));
}

void StandInHost::DeleteFileAt(const std::string& path) const
{
    DeleteFileA(PathOf(path).c_str());
}

HANDLE StandInHost::HoldFileOpen(const std::string& path) const
{
    return CreateFileA(PathOf(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

std::string StandInHost::SettingsFileBytes() const
{
    return ReadFileBytes(pluginFolder_ + "plugin.ini").value_or("");
}

void StandInHost::WriteSettingsFile(const std::string& bytes) const
{
    WriteFileBytes("Plugins\\plugin.ini", bytes);
}

bool StandInHost::Load()
{
    if (plugin_.Load(pluginPath_) != PluginLoadError::None) {
        return false;
    }
    PatchPluginImports();
    return true;
}

void StandInHost::PatchPluginImports()
{
    HMODULE module = plugin_.Module();
    PatchImport(module, "KERNEL32.dll", "GetTempPathA", reinterpret_cast<void*>(HostCalls::TempPathCall));
    PatchImport(module, "SHELL32.dll", "SHGetFolderPathA", reinterpret_cast<void*>(HostCalls::FolderPathCall));
    PatchImport(module, "KERNEL32.dll", "GetModuleFileNameA", reinterpret_cast<void*>(HostCalls::ModuleFileNameCall));
    PatchImport(module, "KERNEL32.dll", "FindFirstFileA", reinterpret_cast<void*>(HostCalls::FindFirstFileCall));
    PatchImport(module, "KERNEL32.dll", "FindClose", reinterpret_cast<void*>(HostCalls::FindCloseCall));
    PatchImport(module, "KERNEL32.dll", "CreateFileA", reinterpret_cast<void*>(HostCalls::CreateFileCall));
    PatchImport(module, "KERNEL32.dll", "CloseHandle", reinterpret_cast<void*>(HostCalls::CloseHandleCall));
    PatchImport(module, "KERNEL32.dll", "GetPrivateProfileIntA", reinterpret_cast<void*>(HostCalls::ProfileIntCall));
    PatchImport(module, "KERNEL32.dll", "WritePrivateProfileStringA",
                reinterpret_cast<void*>(HostCalls::ProfileWriteCall));
    PatchImport(module, "msvcrt.dll", "realloc", reinterpret_cast<void*>(HostCalls::Reallocate));
    PatchImport(module, "msvcrt.dll", "free", reinterpret_cast<void*>(HostCalls::Release));
    PatchImport(module, "SHELL32.dll", "ShellExecuteA", reinterpret_cast<void*>(HostCalls::OpenCall));
}

void StandInHost::Init()
{
    plugin_.Start(core_.MainWindow());
    initialised_ = true;
    quit_ = false;
}

namespace {

const std::function<void(HWND)>* DialogScript;

// Runs the script once the dialog exists, from inside its modal loop, on the player's thread.
void CALLBACK RunDialogScript(HWND, UINT, UINT_PTR timer, DWORD)
{
    // The modal loop shows the dialog once its queue first runs empty; wait for that.
    HWND dialog = FindOpenDialog();
    if (dialog == nullptr || !IsWindowVisible(dialog) || DialogScript == nullptr) {
        return;
    }
    KillTimer(nullptr, timer);
    auto* script = DialogScript;
    DialogScript = nullptr;
    (*script)(dialog);
}

}  // namespace

void StandInHost::Config(const std::function<void(HWND dialog)>& whileOpen)
{
    DialogScript = &whileOpen;
    UINT_PTR timer = SetTimer(nullptr, 0, 10, RunDialogScript);
    plugin_.Configure();
    KillTimer(nullptr, timer);
    DialogScript = nullptr;
}

void StandInHost::Quit()
{
    plugin_.Stop();
    quit_ = true;
}

void StandInHost::Unload()
{
    plugin_.Unload();
}

bool StandInHost::IsModuleLoaded() const
{
    return GetModuleHandleA(pluginPath_.c_str()) != nullptr;
}

WNDPROC StandInHost::CurrentMainProc() const
{
    HWND window = core_.MainWindow();
    return reinterpret_cast<WNDPROC>(IsWindowUnicode(window) ? GetWindowLongW(window, GWL_WNDPROC)
                                                             : GetWindowLongA(window, GWL_WNDPROC));
}

void StandInHost::Tick()
{
    SendTick();
    HandlePostedMessages();
}

void StandInHost::SendTick()
{
    SendMessageA(core_.MainWindow(), WM_TIMER, PluginTimerId, 0);
}

void StandInHost::RunMessageLoopFor(DWORD ms)
{
    RunMessageLoopUntil([] { return false; }, ms);
}
