// The plug-in's Windows calls, seen and steered through the DLL's import table: the stand-ins
// answer as a test asks, and record what the plug-in asked for. The DLL itself stays as users
// get it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

struct ShellExecuteCall {
    HWND window;
    std::optional<std::string> verb, file, parameters, directory;
    int show;
};

class ImportWatcher {
public:
    // How a watched Windows call answers the plug-in.
    enum class Mode { Real, Report, Fail, TooLong };

    ImportWatcher() = default;
    ~ImportWatcher();
    ImportWatcher(const ImportWatcher&) = delete;
    ImportWatcher& operator=(const ImportWatcher&) = delete;

    // Points the DLL's imports at the stand-ins, which report to this watcher from now on.
    void Watch(HMODULE module);

    // ---- What the plug-in called.
    std::vector<std::string> findFirstFilePaths;
    std::vector<std::string> createFilePaths;  // CreateFileA's file argument
    std::vector<std::string> profileReadPaths;  // GetPrivateProfileIntA's file argument
    std::vector<std::string> profileWritePaths;  // WritePrivateProfileStringA's file argument
    std::vector<ShellExecuteCall> shellExecuteCalls;  // recorded, never carried out

    // GetTempPathA: by default the host's own "user temp & co\" folder.
    const std::string& TempFolder() const { return tempFolder_; }  // ends with a backslash
    void ReportTempFolder(const std::string& folder)
    {
        tempFolder_ = folder;
        tempFolderMode_ = Mode::Report;
    }
    void FailTempFolder() { tempFolderMode_ = Mode::Fail; }
    void ReportTempFolderTooLong() { tempFolderMode_ = Mode::TooLong; }
    void UseRealTempFolder() { tempFolderMode_ = Mode::Real; }

    // SHGetFolderPathA for the application data folder: by default the host's own "AppData"
    // folder; Fail makes the shell report that the user has none.
    const std::string& AppDataFolder() const { return appDataFolder_; }
    void FailAppDataFolder() { appDataFolderMode_ = Mode::Fail; }
    std::string UserSettingsPath() const { return appDataFolder_ + "\\Morvandel Tessaline\\plugin.ini"; }

    // GetModuleFileNameA: the real call (Real), `name` (Report), a failure with the buffer left as
    // garbage (Fail), or a name cut short that fills the buffer without a NUL (TooLong).
    void SetModuleFileName(Mode mode, const std::string& name = "")
    {
        moduleFileNameMode_ = mode;
        moduleFileName_ = name;
    }

    // realloc: the `count`-th call from now, and only that one, returns null; 0 ends the fault.
    void FailAllocationNumber(int count) { allocationsUntilFailure_ = count; }
    int allocationCalls = 0;
    long long pluginHeapBytes = 0;  // what the plug-in holds through realloc, as the heap sizes it

    // Search and file handles that the plug-in opened and has not closed.
    int pluginOpenHandles = 0;
    void ReportAppDataFolder(const std::string& folder) { appDataFolder_ = folder; }

private:
    friend struct WatchedCalls;

    std::string tempFolder_, appDataFolder_;
    Mode tempFolderMode_ = Mode::Report;
    Mode appDataFolderMode_ = Mode::Report;
    Mode moduleFileNameMode_ = Mode::Real;
    std::string moduleFileName_;
    int allocationsUntilFailure_ = 0;
};
