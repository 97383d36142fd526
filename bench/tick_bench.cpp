// Measures what the plug-in costs the player, loading the real DLL as the player does: the hook on
// every message of the main window, the tick that finds nothing changed, and the ticks that post a
// page, each beside what it cannot avoid, measured in the same run. Prints one "name value" a line.
// Usage: tick_bench.exe [PLUGIN.dll]   (default: gen_tessaline.dll beside this program)
#include <windows.h>

#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "HostFiles.h"
#include "ImportPatch.h"
#include "LoadedPlugin.h"
#include "PlayerCore.h"

namespace {

const int Repeats = 15;
const int CheapIterations = 20000;
const int PageIterations = 400;

// ---- The plug-in's heap and file calls, counted through its import table.

long HeapCalls, FileCalls;
void*(__cdecl* RealRealloc)(void*, size_t);
void(__cdecl* RealFree)(void*);
void*(__cdecl* RealCalloc)(size_t, size_t);

void* __cdecl CountedRealloc(void* block, size_t size)
{
    ++HeapCalls;
    return RealRealloc(block, size);
}
void __cdecl CountedFree(void* block)
{
    ++HeapCalls;
    RealFree(block);
}
void* __cdecl CountedCalloc(size_t count, size_t size)
{
    ++HeapCalls;
    return RealCalloc(count, size);
}
HANDLE WINAPI CountedFindFirstFile(LPCSTR path, LPWIN32_FIND_DATAA entry)
{
    ++FileCalls;
    return FindFirstFileA(path, entry);
}
BOOL WINAPI CountedFindClose(HANDLE search)
{
    ++FileCalls;
    return FindClose(search);
}
HANDLE WINAPI CountedCreateFile(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                DWORD disposition, DWORD flags, HANDLE templateFile)
{
    ++FileCalls;
    return CreateFileA(path, access, share, security, disposition, flags, templateFile);
}
BOOL WINAPI CountedWriteFile(HANDLE file, LPCVOID bytes, DWORD count, LPDWORD written, LPOVERLAPPED overlapped)
{
    ++FileCalls;
    return WriteFile(file, bytes, count, written, overlapped);
}
BOOL WINAPI CountedCloseHandle(HANDLE handle)
{
    ++FileCalls;
    return CloseHandle(handle);
}
DWORD WINAPI CountedGetTempPath(DWORD size, LPWSTR folder)
{
    ++FileCalls;
    return GetTempPathW(size, folder);
}
DWORD WINAPI CountedGetShortPathName(LPCWSTR path, LPWSTR shortPath, DWORD size)
{
    ++FileCalls;
    return GetShortPathNameW(path, shortPath, size);
}

void CountPluginCalls(HMODULE module)
{
    HMODULE crt = GetModuleHandleA("msvcrt.dll");
    RealRealloc = reinterpret_cast<void* (*)(void*, size_t)>(reinterpret_cast<void*>(GetProcAddress(crt, "realloc")));
    RealFree = reinterpret_cast<void (*)(void*)>(reinterpret_cast<void*>(GetProcAddress(crt, "free")));
    RealCalloc = reinterpret_cast<void* (*)(size_t, size_t)>(reinterpret_cast<void*>(GetProcAddress(crt, "calloc")));
    PatchImport(module, "msvcrt.dll", "realloc", reinterpret_cast<void*>(CountedRealloc));
    PatchImport(module, "msvcrt.dll", "free", reinterpret_cast<void*>(CountedFree));
    PatchImport(module, "msvcrt.dll", "calloc", reinterpret_cast<void*>(CountedCalloc));
    PatchImport(module, "KERNEL32.dll", "FindFirstFileA", reinterpret_cast<void*>(CountedFindFirstFile));
    PatchImport(module, "KERNEL32.dll", "FindClose", reinterpret_cast<void*>(CountedFindClose));
    PatchImport(module, "KERNEL32.dll", "CreateFileA", reinterpret_cast<void*>(CountedCreateFile));
    PatchImport(module, "KERNEL32.dll", "WriteFile", reinterpret_cast<void*>(CountedWriteFile));
    PatchImport(module, "KERNEL32.dll", "CloseHandle", reinterpret_cast<void*>(CountedCloseHandle));
    PatchImport(module, "KERNEL32.dll", "GetTempPathW", reinterpret_cast<void*>(CountedGetTempPath));
    PatchImport(module, "KERNEL32.dll", "GetShortPathNameW", reinterpret_cast<void*>(CountedGetShortPathName));
}

// ---- The yardstick: the least that any subclass of the main window does, with the wide forms
// that the player's Unicode main window keeps, as the plug-in's hook does.

WNDPROC MinimalPreviousProc;

LRESULT CALLBACK MinimalPassOn(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallWindowProcW(MinimalPreviousProc, window, message, wParam, lParam);
}

void InstallMinimalSubclass(HWND window)
{
    MinimalPreviousProc = reinterpret_cast<WNDPROC>(GetWindowLongW(window, GWL_WNDPROC));
    SetWindowLongW(window, GWL_WNDPROC, reinterpret_cast<LONG>(MinimalPassOn));
}

// ---- Timing

double TicksPerNanosecond()
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(frequency.QuadPart) / 1e9;
}
const double ClockRate = TicksPerNanosecond();

LONGLONG Now()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

template <typename Work> double NanosecondsPerIteration(int iterations, Work work)
{
    LONGLONG start = Now();
    for (int at = 0; at < iterations; ++at) {
        work(at);
    }
    return static_cast<double>(Now() - start) / ClockRate / iterations;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void Print(const char* name, double value);
void WriteEmptyPage(const std::string& path);

class QuietPlayer : public PlayerEvents { };

// A player that notes when each page is shown, and where.
class TimedPlayer : public PlayerEvents {
public:
    void AddressShown(const std::string&, const PageFound& page) override
    {
        ++shown;
        lastShown = Now();
        lastPath = page.path;
    }
    int shown = 0;
    LONGLONG lastShown = 0;
    std::string lastPath;
};

std::wstring Wide(const std::string& text)
{
    std::wstring wide(text.size(), L'\0');
    wide.resize(static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                                        &wide[0], static_cast<int>(wide.size()))));
    return wide;
}

// Copies the files of `from` into the new folder `to`.
void CopyFolder(const std::string& from, const std::string& to)
{
    CreateDirectoryA(to.c_str(), nullptr);
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((from + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            CopyFileA((from + "\\" + entry.cFileName).c_str(), (to + "\\" + entry.cFileName).c_str(), FALSE);
        }
    } while (FindNextFileA(search, &entry));
    FindClose(search);
}

// The page shown for a folder and its cover, gone, so that the next run makes them anew.
void DeleteShownPage(const std::string& page)
{
    if (page.empty()) {
        return;
    }
    DeleteFileA(page.c_str());
    std::string stem = page.substr(0, page.size() - 5);  // without ".html"
    for (const char* extension : {".png", ".jpg", ".gif", ".bmp"}) {
        DeleteFileA((stem + "-cover" + extension).c_str());
    }
}

// The page maker's run for `folder` alone, started as the plug-in starts it (its timer message to
// `window` included) and timed as a whole process; its milliseconds, or -1 where it could not be run.
double TimePageMakerAlone(const std::string& program, const std::string& folder, const std::string& page, HWND window)
{
    std::wstring commandLine = L"\"" + Wide(program) + L"\" --show \"" + Wide(folder) + L"\\\\\" \"" + Wide(page) +
        L"\" --notify " + std::to_wstring(reinterpret_cast<uintptr_t>(window)) + L" " + std::to_wstring(PluginTimerId);
    STARTUPINFOW startUp = {};
    startUp.cb = sizeof startUp;
    startUp.dwFlags = STARTF_USESTDHANDLES;
    PROCESS_INFORMATION started;
    LONGLONG start = Now();
    if (!CreateProcessW(Wide(program).c_str(), &commandLine[0], nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW | BELOW_NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startUp, &started)) {
        return -1;
    }
    WaitForSingleObject(started.hProcess, INFINITE);
    double ms = static_cast<double>(Now() - start) / ClockRate / 1e6;
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return ms;
}

// From the tick that starts the page maker for a folder without a page to the post of the page
// it made, in the player, beside that page maker's run for the folder alone, in interleaved rounds.
bool MeasureShownPageLatency(const std::string& builtDll, const std::string& album)
{
    const int Rounds = 9;
    std::string folder = MakePlayerFolder("tessaline-bench-shown-" + std::to_string(GetCurrentProcessId()), builtDll,
                                          "gen_tessaline.dll");
    if (folder.empty()) {
        return false;
    }
    const std::string pageMaker = folder + "Plugins\\tessaline-pages.exe";
    const std::string withPage = folder + "With Page", withoutPage = folder + "Album";
    CopyFileA((ProgramFolder() + "tessaline-pages.exe").c_str(), pageMaker.c_str(), FALSE);
    CreateDirectoryA(withPage.c_str(), nullptr);
    WriteEmptyPage(withPage + "\\index.html");
    CopyFolder(album, withoutPage);

    TimedPlayer events;
    PlayerCore player(events);
    player.ShowMiniBrowser(true);
    player.SetPlaylist({withoutPage + "\\01.mp3", withPage + "\\01.mp3"});
    LoadedPlugin plugin;
    if (plugin.Load(folder + "Plugins\\gen_tessaline.dll") != PluginLoadError::None) {
        return false;
    }
    plugin.Start(player.MainWindow());
    HWND window = player.MainWindow();

    std::vector<double> latency, alone;
    std::string page;
    for (int round = 0; round < Rounds; ++round) {
        player.SetPosition(1);
        SendMessageA(window, WM_TIMER, PluginTimerId, 0);
        player.HandlePostedMessages();
        DeleteShownPage(page);
        player.SetPosition(0);
        int shownBefore = events.shown;
        LONGLONG start = Now();
        SendMessageA(window, WM_TIMER, PluginTimerId, 0);
        if (!player.RunMessageLoopUntil([&] { return events.shown > shownBefore; }, 60000)) {
            return false;
        }
        latency.push_back(static_cast<double>(events.lastShown - start) / ClockRate / 1e6);
        page = events.lastPath;

        DeleteShownPage(page);
        double ms = TimePageMakerAlone(pageMaker, withoutPage, page, window);
        if (ms < 0) {
            return false;
        }
        alone.push_back(ms);
    }
    DeleteShownPage(page);
    plugin.Stop();
    plugin.Unload();
    player.DestroyMiniBrowser();
    DeleteTree(folder);

    Print("shown_page_latency_ratio", Median(latency) / Median(alone));
    Print("shown_page_ms", Median(latency));
    Print("shown_page_alone_ms", Median(alone));
    return true;
}

void WriteEmptyPage(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written;
    WriteFile(file, "<html></html>", 13, &written, nullptr);
    CloseHandle(file);
}

void Print(const char* name, double value)
{
    printf("%s %.3f\n", name, value);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string builtDll = argc > 1 ? argv[1] : ProgramFolder() + "gen_tessaline.dll";
    std::string folder =
        MakePlayerFolder("tessaline-bench-" + std::to_string(GetCurrentProcessId()), builtDll, "gen_tessaline.dll");
    if (folder.empty()) {
        fprintf(stderr, "tick_bench: cannot copy %s\n", builtDll.c_str());
        return 2;
    }
    std::string dll = folder + "Plugins\\gen_tessaline.dll";
    // Two folders with a page and two without, so that every page tick is a change.
    const std::string withPage[] = {folder + "Album One", folder + "Album Two"};
    const std::string withoutPage[] = {folder + "No Page One", folder + "No Page Two"};
    for (const std::string& album : withPage) {
        CreateDirectoryA(album.c_str(), nullptr);
        WriteEmptyPage(album + "\\index.html");
    }
    for (const std::string& album : withoutPage) {
        CreateDirectoryA(album.c_str(), nullptr);
    }

    // The yardstick's main window first, without a mini-browser, so that the plug-in finds the
    // player's.
    QuietPlayer events;
    PlayerCore yardstick(events);
    yardstick.DestroyMiniBrowser();
    yardstick.SetPlaylist({withPage[0] + "\\01.mp3"});
    InstallMinimalSubclass(yardstick.MainWindow());

    PlayerCore player(events);
    player.ShowMiniBrowser(true);
    player.SetPlaylist(
        {withPage[0] + "\\01.mp3", withPage[1] + "\\01.mp3", withoutPage[0] + "\\01.mp3", withoutPage[1] + "\\01.mp3"});
    LoadedPlugin plugin;
    if (plugin.Load(dll) != PluginLoadError::None) {
        fprintf(stderr, "tick_bench: %s is no plug-in\n", dll.c_str());
        return 2;
    }
    CountPluginCalls(plugin.Module());
    plugin.Start(player.MainWindow());

    HWND hooked = player.MainWindow(), yardstickWindow = yardstick.MainWindow(), miniBrowser = player.MiniBrowser();
    auto tick = [&](int) { SendMessageA(hooked, WM_TIMER, PluginTimerId, 0); };
    // Settle on the first folder, so that the ticks below find nothing changed.
    player.SetPosition(0);
    tick(0);
    player.HandlePostedMessages();

    std::vector<double> hook, hookYardstick, unchanged, unchangedYardstick, folderPage, fallbackPage;
    long heapCalls = 0, fileCalls = 0, unchangedTicks = 0;
    for (int repeat = 0; repeat < Repeats; ++repeat) {
        hook.push_back(NanosecondsPerIteration(CheapIterations, [&](int) { SendMessageA(hooked, WM_NULL, 0, 0); }));
        hookYardstick.push_back(
            NanosecondsPerIteration(CheapIterations, [&](int) { SendMessageA(yardstickWindow, WM_NULL, 0, 0); }));

        long heapBefore = HeapCalls, fileBefore = FileCalls;
        unchanged.push_back(NanosecondsPerIteration(CheapIterations, tick));
        heapCalls += HeapCalls - heapBefore;
        fileCalls += FileCalls - fileBefore;
        unchangedTicks += CheapIterations;
        // What such a tick cannot avoid: the timer message through a subclass, the gate's
        // visibility test and the two queries to the player.
        unchangedYardstick.push_back(NanosecondsPerIteration(CheapIterations, [&](int) {
            SendMessageA(yardstickWindow, WM_TIMER, PluginTimerId, 0);
            IsWindowVisible(miniBrowser);
            LRESULT position = SendMessageA(yardstickWindow, WM_USER, 0, GetListPosCode);
            SendMessageA(yardstickWindow, WM_USER, static_cast<WPARAM>(position), GetPlaylistFileCode);
        }));

        // Page ticks alternate between two folders; the player shows each page outside the timing.
        for (int firstEntry : {0, 2}) {
            double total = 0;
            for (int at = 0; at < PageIterations; ++at) {
                player.SetPosition(firstEntry + at % 2);
                total += NanosecondsPerIteration(1, tick);
                player.HandlePostedMessages();
            }
            (firstEntry == 0 ? folderPage : fallbackPage).push_back(total / PageIterations);
        }
        player.SetPosition(0);
        tick(0);
        player.HandlePostedMessages();
    }

    double unchangedNs = Median(unchanged);
    Print("hook_pass_on_ratio", Median(hook) / Median(hookYardstick));
    Print("unchanged_tick_ratio", unchangedNs / Median(unchangedYardstick));
    Print("unchanged_tick_allocations", static_cast<double>(heapCalls) / unchangedTicks);
    Print("unchanged_tick_file_calls", static_cast<double>(fileCalls) / unchangedTicks);
    Print("folder_page_tick_ratio", Median(folderPage) / unchangedNs);
    Print("fallback_page_tick_ratio", Median(fallbackPage) / unchangedNs);
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    GetFileAttributesExA(dll.c_str(), GetFileExInfoStandard, &attributes);
    printf("dll_bytes %lu\n", attributes.nFileSizeLow);
    // The measured times themselves, for reference.
    Print("hook_pass_on_ns", Median(hook));
    Print("hook_yardstick_ns", Median(hookYardstick));
    Print("unchanged_tick_ns", unchangedNs);
    Print("unchanged_tick_yardstick_ns", Median(unchangedYardstick));
    Print("folder_page_tick_ns", Median(folderPage));
    Print("fallback_page_tick_ns", Median(fallbackPage));

    plugin.Stop();
    plugin.Unload();
    player.DestroyMiniBrowser();
    DeleteTree(folder);

    if (!MeasureShownPageLatency(builtDll, ProgramFolder() + "..\\fixtures\\audio\\Big Album")) {
        fprintf(stderr, "tick_bench: the shown page's latency could not be measured\n");
        return 1;
    }
    return 0;
}
