// The plug-in's Windows calls, seen and steered through the DLL's import table: the stand-ins
// answer as a test asks, and record what the plug-in asked for. The DLL itself stays as users
// get it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "PluginContract.h"

// What the plug-in asked CreateProcessW for.
struct ProcessStart {
    std::string program, commandLine;  // UTF-8
    bool inheritsHandles;
    DWORD flags;
    DWORD startUpFlags;
    bool standardHandlesNull;  // all three of STARTUPINFO's standard handles
};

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

    // ---- What the plug-in called. Paths that it gives the wide forms are recorded in UTF-8.
    std::vector<std::string> findFirstFilePaths;
    std::vector<std::string> createFilePaths;  // the file argument of CreateFileA, and of CreateFileW in UTF-8
    std::vector<std::string> profileReadPaths;  // GetPrivateProfileInt's file argument
    std::vector<std::string> profileWritePaths;  // WritePrivateProfileString's file argument
    std::vector<ShellExecuteCall> shellExecuteCalls;  // recorded, never carried out
    int miniBrowserLookups = 0;  // searches for the mini-browser's title from the first window on
    std::vector<UINT> followTimerPeriods;  // the period of every SetTimer of the follower's timer

    // GetTempPathW: by default the host's own "user temp & co\" folder (UTF-8 here, like every
    // folder and name that the watcher reports).
    const std::string& TempFolder() const { return tempFolder_; }  // ends with a backslash
    void ReportTempFolder(const std::string& folder)
    {
        tempFolder_ = folder;
        tempFolderMode_ = Mode::Report;
    }
    void FailTempFolder() { tempFolderMode_ = Mode::Fail; }
    void ReportTempFolderTooLong() { tempFolderMode_ = Mode::TooLong; }
    void UseRealTempFolder() { tempFolderMode_ = Mode::Real; }
    // GetShortPathNameW: the real call, or a volume that keeps no short names.
    void FailShortPathName() { shortPathNameFails_ = true; }

    // SHGetFolderPathW for the application data folder: by default the host's own "AppData"
    // folder; Fail makes the shell report that the user has none.
    const std::string& AppDataFolder() const { return appDataFolder_; }
    void ReportAppDataFolder(const std::string& folder) { appDataFolder_ = folder; }
    void FailAppDataFolder() { appDataFolderMode_ = Mode::Fail; }
    std::string UserSettingsPath() const { return appDataFolder_ + "\\" + Contract::PluginTitle + "\\plugin.ini"; }

    // GetModuleFileNameW: the real call (Real), `name` (Report), a failure with the buffer left as
    // garbage (Fail), or a name cut short that fills the buffer without a NUL (TooLong).
    void SetModuleFileName(Mode mode, const std::string& name = "")
    {
        moduleFileNameMode_ = mode;
        moduleFileName_ = name;
    }

    // realloc: the `count`-th call from now, and only that one, returns null; 0 ends the fault.
    void FailAllocationNumber(int count) { allocationsUntilFailure_ = count; }
    int allocationCalls = 0;
    int failedAllocations = 0;  // the calls that FailAllocationNumber made fail
    long long pluginHeapBytes = 0;  // what the plug-in holds through realloc, as the heap sizes it

    // Search and file handles that the plug-in opened and has not closed, and those of the
    // processes that it started.
    int pluginOpenHandles = 0;
    std::vector<ProcessStart> processStarts;
    int openProcessHandles = 0;
    int mostOpenProcessHandles = 0;

    // GetTickCount: the real clock, moved on by what a test adds here.
    void AdvanceClock(DWORD ms) { clockAhead_ += ms; }

    // Counts, from now on, every call that the DLL makes through its import table, by function
    // name; each call still goes where it went before (to a stand-in of this watcher, say).
    void CountEveryCall(HMODULE module);
    std::vector<std::pair<std::string, int>> CallCounts() const;  // the functions called, by name
    void ResetCallCounts();

private:
    friend struct WatchedCalls;

    std::string tempFolder_, appDataFolder_;
    Mode tempFolderMode_ = Mode::Report;
    Mode appDataFolderMode_ = Mode::Report;
    bool shortPathNameFails_ = false;
    Mode moduleFileNameMode_ = Mode::Real;
    std::string moduleFileName_;
    int allocationsUntilFailure_ = 0;
    DWORD clockAhead_ = 0;
    struct CallCounter;
    std::vector<std::pair<std::string, CallCounter*>> counters_;
};
