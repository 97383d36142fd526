// The DLL as the player meets it: the file itself, the descriptor, init, the hook on the main
// window, quit and unloading.
#include <windows.h>

#include <stdlib.h>

#include <algorithm>
#include <set>
#include <type_traits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ExpectedFallbackPage.h"
#include "ImportPatch.h"
#include "PluginContract.h"
#include "StandInHost.h"

namespace {

std::string Description(const StandInHost& host)
{
    return host.Descriptor()->description;
}

bool SawTimer(const StandInHost& host, UINT_PTR id)
{
    return std::count(host.timerIds.begin(), host.timerIds.end(), id) > 0;
}

int subclassMessages;
WNDPROC SubclassedProc;
bool SubclassedWindowIsUnicode;

LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ++subclassMessages;
    return SubclassedWindowIsUnicode ? CallWindowProcW(SubclassedProc, window, message, wParam, lParam)
                                     : CallWindowProcA(SubclassedProc, window, message, wParam, lParam);
}

// A window procedure that a test puts in front of the main window's procedure after init, as
// another plug-in might, with the forms that match the window's kind; it passes every message on
// to the procedure it replaced.
void SubclassAfterPlugin(HWND window)
{
    SubclassedWindowIsUnicode = IsWindowUnicode(window) != FALSE;
    LONG procedure = reinterpret_cast<LONG>(SubclassProc);
    SubclassedProc =
        reinterpret_cast<WNDPROC>(SubclassedWindowIsUnicode ? SetWindowLongW(window, GWL_WNDPROC, procedure)
                                                            : SetWindowLongA(window, GWL_WNDPROC, procedure));
}

}  // namespace

// ---- The file

TEST(LibraryFile, ExportsOnlyTheEntryFunction)
{
    StandInHost host;
    ASSERT_TRUE(host.Load());
    EXPECT_EQ(ListExports(host.Module()), std::vector<std::string> {"winampGetGeneralPurposePlugin"});
}

namespace {

const IMAGE_NT_HEADERS32* HeadersOf(HMODULE module)
{
    auto* base = reinterpret_cast<const BYTE*>(module);
    return reinterpret_cast<const IMAGE_NT_HEADERS32*>(base +
                                                       reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
}

}  // namespace

TEST(LibraryFile, IsA32BitDllForWindowsXP)
{
    StandInHost host;
    ASSERT_TRUE(host.Load());
    const IMAGE_NT_HEADERS32* headers = HeadersOf(host.Module());
    EXPECT_EQ(headers->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
    EXPECT_TRUE(headers->FileHeader.Characteristics & IMAGE_FILE_DLL);
    EXPECT_LE(headers->OptionalHeader.MajorSubsystemVersion * 100 + headers->OptionalHeader.MinorSubsystemVersion, 501);
    EXPECT_LE(headers->OptionalHeader.MajorOperatingSystemVersion * 100 +
                  headers->OptionalHeader.MinorOperatingSystemVersion,
              501);
}

// A TLS callback runs at every detach, process exit included: the DLL has none, so that DllMain is
// all that runs at a detach.
TEST(LibraryFile, HasNoTlsCallbacks)
{
    StandInHost host;
    ASSERT_TRUE(host.Load());
    const IMAGE_NT_HEADERS32* headers = HeadersOf(host.Module());
    EXPECT_EQ(headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_TLS].VirtualAddress, 0u);
}

// Every import must exist on Windows XP's system DLLs; a new one has to be checked and added here.
TEST(LibraryFile, ImportsOnlyFromWindowsXPSystemDlls)
{
    const std::set<std::string> allowed = {
        // kernel32
        "CloseHandle",
        "CompareStringW",
        "CreateDirectoryW",
        "CreateFileA",
        "CreateFileW",
        "CreateProcessW",  // the page maker beside the library
        "DeleteFileA",
        "DeleteFileW",
        "FindClose",
        "FindFirstFileA",
        "FindFirstFileW",  // the pages that earlier versions left in the temp folder, by our names
        "FindNextFileW",
        "GetACP",
        "GetCPInfo",
        "GetCurrentProcess",
        "GetCurrentProcessId",
        "GetExitCodeProcess",
        "GetFileAttributesW",
        "GetFileInformationByHandle",
        "GetLastError",
        "GetModuleFileNameW",
        "GetModuleHandleExA",
        "GetPrivateProfileIntA",
        "GetPrivateProfileIntW",
        "GetShortPathNameW",
        "GetTempPathW",
        "GetTickCount",
        "GetWindowsDirectoryW",  // never the Windows folder for our pages
        "LocalFree",
        "lstrcatW",
        "lstrcmpiW",
        "lstrlenW",
        "MoveFileExA",
        "MultiByteToWideChar",
        "ReadFile",
        "TerminateProcess",
        "WaitForMultipleObjects",
        "WideCharToMultiByte",
        "WriteFile",
        "WritePrivateProfileStringA",
        "WritePrivateProfileStringW",
        // advapi32
        "SystemFunction036",  // RtlGenRandom: names of temporary files that nobody can guess
        // the user's own folder for our pages, made for the user alone, or checked to be theirs
        "ConvertSidToStringSidW",
        "ConvertStringSecurityDescriptorToSecurityDescriptorW",
        "EqualSid",
        "GetSecurityInfo",
        "GetTokenInformation",
        "OpenProcessToken",
        // user32
        "CallWindowProcA",
        "CallWindowProcW",
        "CheckDlgButton",
        "DialogBoxParamA",
        "EndDialog",
        "FindWindowExA",
        "GetSystemMetrics",
        "GetWindowLongA",
        "GetWindowLongW",
        "GetWindowThreadProcessId",
        "IsDlgButtonChecked",
        "IsWindow",
        "IsWindowUnicode",
        "IsWindowVisible",
        "KillTimer",
        "PostMessageA",
        "SendMessageA",
        "SetForegroundWindow",
        "SetTimer",
        "SetWindowLongA",
        "SetWindowLongW",
        // shell32
        "SHGetFolderPathW",
        "ShellExecuteA",
        // msvcrt, the C runtime that every Windows since XP ships
        "free",
        "memcmp",
        "memmove",
        "realloc",
        "strlen",
    };
    const std::set<std::string> systemDlls = {"KERNEL32.DLL", "USER32.DLL", "SHELL32.DLL", "MSVCRT.DLL",
                                              "ADVAPI32.DLL"};
    StandInHost host;
    ASSERT_TRUE(host.Load());
    auto imports = ListImports(host.Module());
    ASSERT_FALSE(imports.empty());
    for (const ImportedFunction& import : imports) {
        std::string dll = import.dll;
        std::transform(dll.begin(), dll.end(), dll.begin(),
                       [](unsigned char c) { return static_cast<char>(toupper(c)); });
        EXPECT_TRUE(systemDlls.count(dll)) << import.dll;
        EXPECT_TRUE(allowed.count(import.name)) << import.dll << "!" << import.name;
    }
}

// ---- The descriptor

TEST(Descriptor, BeforeInit)
{
    StandInHost host;
    ASSERT_TRUE(host.Load());
    PluginDescriptor* descriptor = host.Descriptor();
    auto entry = reinterpret_cast<PluginDescriptor* (*)()>(
        reinterpret_cast<void*>(GetProcAddress(host.Module(), "winampGetGeneralPurposePlugin")));
    EXPECT_EQ(entry(), descriptor);
    EXPECT_EQ(entry(), descriptor);
    EXPECT_EQ(descriptor->version, 0x10);
    EXPECT_STREQ(descriptor->description, Contract::PluginTitle);
    EXPECT_NE(descriptor->init, nullptr);
    EXPECT_NE(descriptor->config, nullptr);
    EXPECT_NE(descriptor->quit, nullptr);
    EXPECT_EQ(descriptor->hostWindow, nullptr);
    EXPECT_EQ(descriptor->moduleInstance, nullptr);
    EXPECT_TRUE(host.timerIds.empty());
}

TEST(Descriptor, InitBuildsTheDescriptionFromTheLibraryFileName)
{
    using Mode = ImportWatcher::Mode;
    const struct {
        const char* what;
        Mode mode;
        std::string moduleFileName;
        std::string description;
    } cases[] = {
        {"real", Mode::Real, "", Contract::Description("gen_tessaline.dll")},
        {"no backslash", Mode::Report, "gen_tessaline.dll", Contract::Description("gen_tessaline.dll")},
        {"renamed", Mode::Report, "D:\\Player\\Plugins\\gen_other.dll", Contract::Description("gen_other.dll")},
        {"failing", Mode::Fail, "", Contract::Description("")},
        {"cut short", Mode::TooLong, "", Contract::Description("")},
    };
    for (const auto& c : cases) {
        // Each row runs on its own: a failed ASSERT ends its row only.
        [&] {
            SCOPED_TRACE(c.what);
            StandInHost host;
            ASSERT_TRUE(host.Load());
            host.imports.SetModuleFileName(c.mode, c.moduleFileName);
            host.Init();
            EXPECT_EQ(Description(host), c.description);
        }();
    }
}

// ---- Init: the start-up request to open the mini-browser

TEST(StartUp, OpenRequestOnlyForExactlyOneAndAHiddenMiniBrowser)
{
    const struct {
        const char* settings;
        bool visible;
        bool windowExists;
        int requests;
    } cases[] = {
        {"", false, true, 0},
        {"RunOnStartUp=0", false, true, 0},
        {"RunOnStartUp=1", false, true, 1},
        {"RunOnStartUp=1", true, true, 0},
        {"RunOnStartUp=1", false, false, 1},
        {"RunOnStartUp=2", false, true, 0},
        {"RunOnStartUp=-1", false, true, 0},
    };
    for (const auto& c : cases) {
        // Each row runs on its own: a failed ASSERT ends its row only.
        [&] {
            SCOPED_TRACE(std::string(c.settings) + (c.visible ? ", visible" : ", hidden") +
                         (c.windowExists ? "" : ", no window"));
            StandInHost host;
            host.WriteSettingsFile(Contract::SettingsSection + c.settings + "\r\n");
            if (!c.windowExists) {
                host.DestroyMiniBrowser();
            } else {
                host.ShowMiniBrowser(c.visible);
            }
            ASSERT_TRUE(host.Load());
            host.Init();
            EXPECT_EQ(host.openRequests, c.requests);
            if (c.windowExists) {
                EXPECT_EQ(IsWindowVisible(host.MiniBrowser()) != 0, c.visible || c.requests == 1);
            }
        }();
    }
}

// ---- The hook on the main window

TEST(Hook, PassesEveryMessageOnUnchanged)
{
    StandInHost host;
    ASSERT_TRUE(host.Load());
    host.Init();
    EXPECT_NE(host.CurrentMainProc(), host.PlayerProc());
    const ReceivedMessage messages[] = {
        {WM_APP, 0, 0},
        {WM_APP + 7, 5, 9},
        {WM_APP + 1, 0xFFFFFFFF, 0x7FFFFFFF},
        {0xC123, 177, 177},
    };
    for (const ReceivedMessage& sent : messages) {
        // Each row runs on its own: a failed ASSERT ends its row only.
        [&] {
            LRESULT result = SendMessageA(host.MainWindow(), sent.message, sent.wParam, sent.lParam);
            ASSERT_FALSE(host.appMessages.empty());
            const ReceivedMessage& got = host.appMessages.back();
            EXPECT_EQ(got.message, sent.message);
            EXPECT_EQ(got.wParam, sent.wParam);
            EXPECT_EQ(got.lParam, sent.lParam);
            EXPECT_EQ(result, static_cast<LRESULT>(sent.wParam * 3 + sent.lParam)) << "the player's result comes back";
        }();
    }
    EXPECT_EQ(host.appMessages.size(), 4u);
    EXPECT_EQ(host.QueriesSoFar(), 0);
}

TEST(Hook, RunsTheFollowerOnlyForItsOwnTimer)
{
    StandInHost host;
    host.ShowMiniBrowser(true);
    host.SetEntry("C:\\Music\\a.mp3");
    ASSERT_TRUE(host.Load());
    host.Init();
    const struct {
        UINT message;
        WPARAM wParam;
        bool runsFollower;
    } cases[] = {
        {WM_TIMER, 1, false},  {WM_TIMER, 176, false}, {WM_TIMER, 178, false}, {WM_TIMER, 177 + 0x10000, false},
        {WM_USER, 177, false}, {WM_APP, 177, false},   {WM_TIMER, 177, true},
    };
    for (const auto& c : cases) {
        // Each row runs on its own: a failed ASSERT ends its row only.
        [&] {
            int queriesBefore = host.QueriesSoFar();
            size_t timersBefore = host.timerIds.size();
            SendMessageA(host.MainWindow(), c.message, c.wParam, 0);
            host.HandlePostedMessages();
            EXPECT_EQ(host.QueriesSoFar() > queriesBefore, c.runsFollower) << c.message << " " << c.wParam;
            if (c.message == WM_TIMER) {
                ASSERT_EQ(host.timerIds.size(), timersBefore + 1) << "the player's procedure still gets the timer";
                EXPECT_EQ(host.timerIds.back(), c.wParam);
            }
        }();
    }
    EXPECT_EQ(host.pages.size(), 1u);
}

TEST(Hook, TheRealTimerDrivesTheFollowerOnceASecond)
{
    StandInHost host;
    host.ShowMiniBrowser(true);
    ASSERT_TRUE(host.Load());
    host.Init();
    host.SetEntry("C:\\first\\a.mp3");
    ASSERT_TRUE(host.RunMessageLoopUntil([&] { return host.pages.size() == 1; }, 5000));
    host.SetEntry("C:\\second\\a.mp3");
    ASSERT_TRUE(host.RunMessageLoopUntil([&] { return host.pages.size() == 2; }, 5000));
    EXPECT_TRUE(SawTimer(host, PluginTimerId));
    EXPECT_EQ(host.pages[1], ExpectedFallbackAddress(host.imports.TempFolder()));
}

// ---- Quit and unloading

TEST(Quit, StopsTheTimerAndRestoresThePlayersProcedure)
{
    StandInHost host;
    host.ShowMiniBrowser(true);
    ASSERT_TRUE(host.Load());
    host.Init();
    host.Quit();
    EXPECT_EQ(host.CurrentMainProc(), host.PlayerProc());
    EXPECT_FALSE(KillTimer(host.MainWindow(), PluginTimerId)) << "no timer 177 is left on the main window";
    host.timerIds.clear();
    host.RunMessageLoopFor(1500);
    EXPECT_FALSE(SawTimer(host, PluginTimerId));

    host.Unload();
    EXPECT_FALSE(host.IsModuleLoaded());
    // The player's window lives on after the library has gone.
    SendMessageA(host.MainWindow(), WM_TIMER, PluginTimerId, 0);
    SendMessageA(host.MainWindow(), WM_APP + 3, 1, 2);
    host.RunMessageLoopFor(50);
    EXPECT_EQ(host.appMessages.size(), 1u);
    EXPECT_EQ(host.QueriesSoFar(), 0);
}

TEST(Quit, AProcedurePutInFrontOfTheHookKeepsTheLibraryLoaded)
{
    StandInHost host;
    host.ShowMiniBrowser(true);
    host.SetEntry("C:\\Music\\a.mp3");
    ASSERT_TRUE(host.Load());
    host.Init();
    SubclassAfterPlugin(host.MainWindow());
    host.Tick();
    ASSERT_EQ(host.pages.size(), 1u);

    host.Quit();
    host.Unload();
    ASSERT_TRUE(host.IsModuleLoaded()) << "our hook is still in the chain: the library must stay";

    int seenBySubclass = subclassMessages;
    int queries = host.QueriesSoFar();
    host.SetEntry("C:\\Other\\b.mp3");
    SendMessageA(host.MainWindow(), WM_TIMER, PluginTimerId, 0);
    LRESULT result = SendMessageA(host.MainWindow(), WM_APP + 4, 2, 1);
    host.HandlePostedMessages();
    EXPECT_EQ(result, 7);
    EXPECT_EQ(subclassMessages, seenBySubclass + 2);
    EXPECT_EQ(host.appMessages.size(), 1u);
    EXPECT_EQ(host.QueriesSoFar(), queries) << "the follower is stopped after quit";
    EXPECT_EQ(host.pages.size(), 1u);
}

TEST(Quit, ALibraryLeftInTheChainIsNotInstalledTwiceWhenLoadedAgain)
{
    // Loaded, started, covered by a later subclass, stopped and unloaded, three times over in one
    // process: a hook installed a second time would call itself through the subclass for ever.
    StandInHost host;
    host.ShowMiniBrowser(true);
    for (int load = 1; load <= 3; ++load) {
        SCOPED_TRACE("load " + std::to_string(load));
        ASSERT_TRUE(host.Load());
        host.Init();
        if (load == 1) {
            SubclassAfterPlugin(host.MainWindow());
        }
        host.SetEntry("C:\\load " + std::to_string(load) + "\\a.mp3");
        host.Tick();
        EXPECT_EQ(host.pages.size(), static_cast<size_t>(load)) << "following again";
        EXPECT_EQ(SendMessageA(host.MainWindow(), WM_APP + 4, 2, 1), 7);

        host.Quit();
        host.Unload();
        EXPECT_TRUE(host.IsModuleLoaded());
        int queries = host.QueriesSoFar();
        host.SetEntry("C:\\after quit\\a.mp3");
        host.Tick();
        EXPECT_EQ(host.QueriesSoFar(), queries) << "the follower is stopped after quit";
    }
}

// ---- The kind of the main window

class HookOnWindowKind : public testing::TestWithParam<MainWindowKind> { };

TEST_P(HookOnWindowKind, TheWindowKeepsItsKindAndItsTextWhileThePluginIsIn)
{
    bool unicode = GetParam() == MainWindowKind::Unicode;
    StandInHost host(GetParam());
    host.ShowMiniBrowser(true);
    host.SetEntry("C:\\Music\\a.mp3");
    ASSERT_EQ(IsWindowUnicode(host.MainWindow()) != FALSE, unicode);
    ASSERT_TRUE(host.Load());
    host.Init();
    EXPECT_EQ(IsWindowUnicode(host.MainWindow()) != FALSE, unicode);
    EXPECT_NE(host.CurrentMainProc(), host.PlayerProc());

    // A Unicode window gets text from outside any code page; an ANSI window, text that its code
    // page (1252 here) holds.
    const std::wstring title = unicode ? L"\u03A9mega \u65E5\u672C \u2013 Caf\u00E9" : L"Caf\u00E9 \u2013 1252";
    const wchar_t typed = unicode ? L'\u03A9' : L'\u00E9';
    SetWindowTextW(host.MainWindow(), title.c_str());
    SendMessageW(host.MainWindow(), WM_CHAR, typed, 0);
    EXPECT_EQ(host.texts,
              (std::vector<std::pair<UINT, std::wstring>> {{WM_SETTEXT, title}, {WM_CHAR, std::wstring(1, typed)}}));
    host.Tick();
    EXPECT_EQ(host.pages.size(), 1u) << "the follower runs through the hook";

    host.Quit();
    EXPECT_EQ(host.CurrentMainProc(), host.PlayerProc()) << "quit gives the window its own procedure back";
    EXPECT_EQ(IsWindowUnicode(host.MainWindow()) != FALSE, unicode);
}

INSTANTIATE_TEST_SUITE_P(MainWindow, HookOnWindowKind, testing::Values(MainWindowKind::Unicode, MainWindowKind::Ansi),
                         [](const testing::TestParamInfo<MainWindowKind>& info) {
                             return info.param == MainWindowKind::Unicode ? "Unicode" : "Ansi";
                         });

// ---- Process exit

namespace {

// The follower's texts are the plug-in's only blocks from realloc; these stand-ins keep count of
// them.
std::set<void*> TextBlocks;

void* __cdecl RememberingReallocate(void* block, size_t size)
{
    TextBlocks.erase(block);
    void* moved = realloc(block, size);
    if (moved != nullptr) {
        TextBlocks.insert(moved);
    }
    return moved;
}

void __cdecl ForgettingRelease(void* block)
{
    TextBlocks.erase(block);
    free(block);
}

void WatchTextBlocks(HMODULE module)
{
    PatchImport(module, "msvcrt.dll", "realloc", reinterpret_cast<void*>(RememberingReallocate));
    PatchImport(module, "msvcrt.dll", "free", reinterpret_cast<void*>(ForgettingRelease));
}

// Every release and lock that a DLL may import, watched at its import table: once the process is
// ending, each call says so on stderr and then goes on to the real function.
bool ProcessEnding;

void SayDuringExit(const char* name)
{
    if (ProcessEnding) {
        std::string line = std::string("during exit: ") + name + "\n";
        DWORD written;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }
}

using FreeFunction = void(__cdecl*)(void*);
using LockFunction = void(__cdecl*)(int);
using HeapFreeFunction = BOOL(WINAPI*)(HANDLE, DWORD, LPVOID);
using CriticalSectionFunction = void(WINAPI*)(LPCRITICAL_SECTION);

FreeFunction OriginalFree;
LockFunction OriginalLock, OriginalUnlock;
HeapFreeFunction OriginalHeapFree;
CriticalSectionFunction OriginalEnter, OriginalLeave, OriginalDelete;

void __cdecl FreeCall(void* block)
{
    SayDuringExit("free");
    OriginalFree(block);
}
void __cdecl LockCall(int lock)
{
    SayDuringExit("_lock");
    OriginalLock(lock);
}
void __cdecl UnlockCall(int lock)
{
    SayDuringExit("_unlock");
    OriginalUnlock(lock);
}
BOOL WINAPI HeapFreeCall(HANDLE heap, DWORD flags, LPVOID block)
{
    SayDuringExit("HeapFree");
    return OriginalHeapFree(heap, flags, block);
}
void WINAPI EnterCall(LPCRITICAL_SECTION section)
{
    SayDuringExit("EnterCriticalSection");
    OriginalEnter(section);
}
void WINAPI LeaveCall(LPCRITICAL_SECTION section)
{
    SayDuringExit("LeaveCriticalSection");
    OriginalLeave(section);
}
void WINAPI DeleteCall(LPCRITICAL_SECTION section)
{
    SayDuringExit("DeleteCriticalSection");
    OriginalDelete(section);
}

// Points each of these imports of `module` at its watcher; one that the DLL does not import is left
// out, since the DLL cannot call it.
void WatchReleasesAndLocks(HMODULE module)
{
    auto watch = [module](const char* dll, const char* name, void* watcher, auto& original) {
        void* previous = PatchImport(module, dll, name, watcher);
        original = reinterpret_cast<std::remove_reference_t<decltype(original)>>(previous);
    };
    watch("msvcrt.dll", "free", reinterpret_cast<void*>(FreeCall), OriginalFree);
    watch("msvcrt.dll", "_lock", reinterpret_cast<void*>(LockCall), OriginalLock);
    watch("msvcrt.dll", "_unlock", reinterpret_cast<void*>(UnlockCall), OriginalUnlock);
    watch("KERNEL32.dll", "HeapFree", reinterpret_cast<void*>(HeapFreeCall), OriginalHeapFree);
    watch("KERNEL32.dll", "EnterCriticalSection", reinterpret_cast<void*>(EnterCall), OriginalEnter);
    watch("KERNEL32.dll", "LeaveCriticalSection", reinterpret_cast<void*>(LeaveCall), OriginalLeave);
    watch("KERNEL32.dll", "DeleteCriticalSection", reinterpret_cast<void*>(DeleteCall), OriginalDelete);
}

}  // namespace

TEST(ProcessExit, TheLibraryReleasesAndLocksNothingWhenTheProcessEnds)
{
    // A library still loaded when the process ends meets DLL_PROCESS_DETACH during the exit, when a
    // thread that was killed may have held a lock or the heap's lock.
    EXPECT_EXIT(
        {
            auto* host = new StandInHost;  // never destroyed: the process ends with the DLL loaded
            host->ShowMiniBrowser(true);
            host->SetEntry("C:\\Music\\a.mp3");
            if (host->Load()) {
                WatchReleasesAndLocks(host->Module());
                host->Init();
                host->Tick();
            }
            fprintf(stderr, "%s\n", host->pages.size() == 1 ? "posted" : "no post");
            fflush(stderr);
            ProcessEnding = true;
            exit(7);
        },
        testing::ExitedWithCode(7), "^posted\\s*$");
}

TEST(Unload, ReleasesTheTextsWhileTheProcessGoesOn)
{
    StandInHost host;
    host.ShowMiniBrowser(true);
    host.SetEntry("C:\\Music\\a.mp3");
    ASSERT_TRUE(host.Load());
    WatchTextBlocks(host.Module());
    host.Init();
    host.Tick();
    ASSERT_FALSE(TextBlocks.empty());
    host.Quit();
    host.Unload();
    EXPECT_FALSE(host.IsModuleLoaded());
    EXPECT_TRUE(TextBlocks.empty());
}

// The host's own loader never frees a started plug-in behind its back: quit comes first, so the
// player's window is left with its own procedure and no timer of a library that is gone.
TEST(Unload, AStartedPluginIsQuitBeforeItsLibraryGoes)
{
    StandInHost host;
    host.ShowMiniBrowser(true);
    host.SetEntry("C:\\Music\\a.mp3");
    ASSERT_TRUE(host.Load());
    host.Init();
    host.Tick();
    ASSERT_EQ(host.pages.size(), 1u);
    host.Unload();
    EXPECT_FALSE(host.IsModuleLoaded());
    EXPECT_EQ(host.CurrentMainProc(), host.PlayerProc());
    EXPECT_FALSE(KillTimer(host.MainWindow(), PluginTimerId));
    host.SetEntry("C:\\Other\\b.mp3");
    host.RunMessageLoopFor(1200);
    EXPECT_EQ(host.pages.size(), 1u);
}
