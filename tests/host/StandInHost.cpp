#include "StandInHost.h"

#include <stdexcept>

#include "FileBytes.h"
#include "HostFiles.h"
#include "WideText.h"

static BOOL CALLBACK TakeDialogWindow(HWND window, LPARAM dialogs)
{
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    if (lstrcmpA(className, "#32770") == 0) {
        reinterpret_cast<std::vector<HWND>*>(dialogs)->push_back(window);
    }
    return TRUE;
}

std::vector<HWND> OpenDialogs()
{
    std::vector<HWND> dialogs;
    EnumThreadWindows(GetCurrentThreadId(), TakeDialogWindow, reinterpret_cast<LPARAM>(&dialogs));
    return dialogs;
}

HWND FindOpenDialog()
{
    std::vector<HWND> dialogs = OpenDialogs();
    return dialogs.empty() ? nullptr : dialogs.front();
}

// ---- The host

StandInHost::StandInHost(const std::string& dllFileName, MainWindowKind kind)
    : core_(*this, kind)
{
    static int hostsMade = 0;
    std::string built = ProgramFolder() + "gen_tessaline.dll";
    std::string name = "tessaline-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++hostsMade);
    folder_ = MakePlayerFolder(name, built, dllFileName);
    if (folder_.empty()) {
        throw std::runtime_error("cannot make a player folder with a copy of " + built);
    }
    pluginFolder_ = folder_ + "Plugins\\";
    pluginPath_ = pluginFolder_ + dllFileName;
    imports.ReportTempFolder(folder_ + "user temp & co\\");
    CreateDirectoryA(imports.TempFolder().c_str(), nullptr);
    imports.ReportAppDataFolder(folder_ + "AppData");
    CreateDirectoryA(imports.AppDataFolder().c_str(), nullptr);

    char currentDirectory[MAX_PATH + 1];
    previousDirectory_.assign(currentDirectory, GetCurrentDirectoryA(sizeof currentDirectory, currentDirectory));
    SetCurrentDirectoryA(folder_.c_str());
}

StandInHost::~StandInHost()
{
    Unload();
    HandlePostedMessages();
    SetCurrentDirectoryA(previousDirectory_.c_str());
    DeleteTree(folder_);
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

void StandInHost::InstallPageMaker(const std::string& program) const
{
    if (!CopyFileA(program.c_str(), (pluginFolder_ + "tessaline-pages.exe").c_str(), FALSE)) {
        throw std::runtime_error("cannot copy " + program + " beside the DLL");
    }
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
    return Load(Widen(pluginPath_, CP_ACP));
}

bool StandInHost::Load(const std::wstring& dllPath)
{
    if (plugin_.Load(dllPath) != PluginLoadError::None) {
        return false;
    }
    imports.Watch(plugin_.Module());
    return true;
}

void StandInHost::Init()
{
    plugin_.Start(core_.MainWindow());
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
