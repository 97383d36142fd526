// A stand-in for the player, as far as the plug-in sees it: the player core (main window, playlist,
// mini-browser) with a face for tests. It loads the real DLL from a fresh folder of its own, fills
// in the descriptor, and records what the plug-in asks for and posts. Through the DLL's import table it also watches or
// fails some of the plug-in's Windows calls.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ImportWatcher.h"
#include "LoadedPlugin.h"
#include "PlayerCore.h"

struct ReceivedMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class StandInHost : public PlayerEvents {
public:
    // `dllFileName` is the name that the DLL's copy gets in the host's plug-in folder.
    explicit StandInHost(const std::string& dllFileName = "gen_tessaline.dll",
                         MainWindowKind kind = MainWindowKind::Unicode);
    explicit StandInHost(MainWindowKind kind)
        : StandInHost("gen_tessaline.dll", kind)
    {
    }
    ~StandInHost();
    StandInHost(const StandInHost&) = delete;
    StandInHost& operator=(const StandInHost&) = delete;

    // ---- The host's own folder, fresh for each host; it is also the current directory.
    const std::string& Folder() const { return folder_; }  // ends with a backslash
    // Paths below are relative to Folder() unless they are absolute.
    std::string PathOf(const std::string& path) const;
    void MakeDirectory(const std::string& path) const;
    void WriteFileBytes(const std::string& path, const std::string& bytes) const;
    std::optional<std::string> ReadFileBytes(const std::string& path) const;
    void DeleteFileAt(const std::string& path) const;
    // Opens the file with no sharing, so that nobody else can write it until the handle is closed.
    // (Read-only attributes do not stop Wine's processes when they run as root.)
    HANDLE HoldFileOpen(const std::string& path) const;

    const std::string& PluginFolder() const { return pluginFolder_; }  // ends with a backslash
    const std::string& PluginPath() const { return pluginPath_; }
    // Copies `program` beside the DLL as its page maker, "tessaline-pages.exe".
    void InstallPageMaker(const std::string& program) const;
    std::string SettingsFileBytes() const;  // "" when there is no plugin.ini beside the DLL
    void WriteSettingsFile(const std::string& bytes) const;

    // ---- The plug-in's lifecycle, in the player's order.
    bool Load();  // LoadLibrary, patch the imports, call the export
    bool Load(const std::wstring& dllPath);  // the same for a copy of the DLL elsewhere
    void Init();
    void Config(const std::function<void(HWND dialog)>& whileOpen);
    void Quit();  // quit, even without init
    void Unload();  // quit first when started and not quit since, then FreeLibrary
    bool IsModuleLoaded() const;  // whether the DLL's copy is still mapped in the process
    PluginDescriptor* Descriptor() const { return plugin_.Descriptor(); }
    HMODULE Module() const { return plugin_.Module(); }
    WNDPROC PlayerProc() const { return core_.MainWindowProc(); }
    // The main window's procedure now, read with the form that matches the window's kind now.
    WNDPROC CurrentMainProc() const;

    // ---- The player's side.
    HWND MainWindow() const { return core_.MainWindow(); }
    HWND MiniBrowser() const { return core_.MiniBrowser(); }
    void ShowMiniBrowser(bool visible) { core_.ShowMiniBrowser(visible); }
    void DestroyMiniBrowser() { core_.DestroyMiniBrowser(); }
    void MakeMiniBrowser() { core_.MakeMiniBrowser(); }
    // The playlist: entries by position; std::nullopt makes the player answer with a null pointer.
    void SetPlaylist(std::vector<std::optional<std::string>> entries, int position = 0)
    {
        core_.SetPlaylist(std::move(entries), position);
    }
    void SetEntry(const std::optional<std::string>& entry) { SetPlaylist({entry}, 0); }
    void SetPosition(int position) { core_.SetPosition(position); }

    void Tick();  // a timer message 177 sent to the main window, then the posted messages handled
    void SendTick();  // the timer message alone: what the plug-in posts is left waiting
    void HandlePostedMessages() { core_.HandlePostedMessages(); }  // everything queued but timers
    bool RunMessageLoopUntil(const std::function<bool()>& done, DWORD timeoutMs)  // real timers too
    {
        return core_.RunMessageLoopUntil(done, timeoutMs);
    }
    void RunMessageLoopFor(DWORD ms);

    // ---- What the player saw.
    std::vector<std::string> pages;  // each posted address, read when the message was handled
    std::vector<PageFound> shownPages;  // what the mini-browser found at each of them
    int openRequests = 0;  // code 241 with wParam 0
    int positionQueries = 0;
    int fileQueries = 0;
    std::vector<WPARAM> fileQueryPositions;
    std::vector<UINT_PTR> timerIds;  // WM_TIMER identifiers that reached the player's procedure
    std::vector<ReceivedMessage> appMessages;  // WM_APP and above that reached the player's procedure
    std::vector<std::pair<UINT, std::wstring>> texts;  // WM_SETTEXT and WM_CHAR, as the player's procedure got them
    int QueriesSoFar() const { return positionQueries + fileQueries; }

    // ---- PlayerEvents
    void PositionQueried() override { ++positionQueries; }
    void FileQueried(WPARAM position) override
    {
        ++fileQueries;
        fileQueryPositions.push_back(position);
    }
    void OpenRequested() override { ++openRequests; }
    void AddressShown(const std::string& address, const PageFound& found) override
    {
        pages.push_back(address);
        shownPages.push_back(found);
    }
    void TextReceived(UINT message, const std::wstring& text) override { texts.push_back({message, text}); }
    void TimerReached(UINT_PTR id) override { timerIds.push_back(id); }
    // Answers with a result made from the arguments, so that a test sees results passed on whole.
    std::optional<LRESULT> AppMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        appMessages.push_back({message, wParam, lParam});
        return static_cast<LRESULT>(wParam * 3 + lParam);
    }

    // The plug-in's Windows calls, seen and steered through its import table.
    ImportWatcher imports;

private:
    std::string folder_, pluginFolder_, pluginPath_, previousDirectory_;
    PlayerCore core_;
    LoadedPlugin plugin_;
};

// The dialogs that the calling thread has open (an ended one until its modal loop returns), and the
// first of them or null.
std::vector<HWND> OpenDialogs();
HWND FindOpenDialog();
