#include "ShownPageRuns.h"

#include <windows.h>

#include <string.h>

#include "FallbackPage.h"
#include "GenPlugStructures.h"
#include "OwnModule.h"
#include "PlugMain.h"
#include "PostedPages.h"
#include "TextConversion.h"
#include "TextRules.h"

bool ShownPagesBusy;
bool TickIsNudge;

namespace {

// The shown pages: the page maker beside the library writes the album page of a folder without one
// into the user's temp folder, and its page is posted once it has ended well.
const wchar_t PageMakerFileName[] = L"tessaline-pages.exe";
// Runs of the page maker at a time; a folder change while that many run waits for one to end.
const size_t ShownPageRunSlots = 2;
// A folder whose page has not come by then shows the fallback page; a run still going at its time
// limit is ended (one stalled on a lost share, say).
const DWORD ShownPageWaitMs = 5000;
const DWORD ShownPageRunLimitMs = 30000;
// The page maker posts a timer message of its own id once its page is there, but it has not quite
// ended when that message comes: after such a nudge the follower's timer runs at the quick period
// until a run has ended, for at most the bound.
const UINT QuickTimerPeriodMs = 10;
const DWORD QuickTimerBoundMs = 500;
// The folders of entries, as the page maker gets them, and its command line.
const size_t ShownFolderSize = 1024;
const size_t ShownPageAddressSize = AddressPrefixLength + TempFolderSize + ShownPageNameSize;
const size_t ShowCommandLineSize = ModuleFileNameSize + 2 * ShownFolderSize + 2 * ShownPageAddressSize + 64;

struct ShownPageRun {
    HANDLE process;  // null while the slot is free
    DWORD startTime;
    uint32_t folderChange;  // FolderChanges when it was started
    char address[ShownPageAddressSize];  // "file:///" and the page's path, unescaped
};
ShownPageRun ShownPageRuns[ShownPageRunSlots];
// Counts the follower's changes of address, pauses included: a run's page is posted only while the
// change that started it is the last one.
uint32_t FolderChanges;
// Whether the last change waits for a free slot to start its run.
bool ShownPageStartWaiting;
// Whether the last change has shown neither its page nor the fallback page yet, and since when.
bool ShownPageFallbackDue;
DWORD FolderChangeTime;
// When the last nudge came.
DWORD LastNudgeTime;
bool FollowTimerQuick;

// Starts the page maker beside the library for the `folderLength` bytes of `folder`, its page to go
// into the user's temp folder; false when there is no such page maker, no such folder name or no
// temp folder. By its full path, never by the search path, with no window and no handle of ours,
// below the player's priority.
bool StartShownPageRun(ShownPageRun& run, const char* folder, size_t folderLength)
{
    wchar_t program[ModuleFileNameSize];
    DWORD programLength = GetWholeModuleFileName(program, ModuleFileNameSize);
    // A library installed without the page maker beside it asks for nothing: under Wine a start
    // that fails takes milliseconds.
    if (programLength == 0 || !ReplaceWideFileNamePart(program, ModuleFileNameSize, programLength, PageMakerFileName) ||
        GetFileAttributesW(program) == INVALID_FILE_ATTRIBUTES) {
        return false;
    }
    char* pagePath = run.address + AddressPrefixLength;
    DWORD privateFolderLength = GetPrivateFolder(pagePath);
    if (privateFolderLength == 0) {
        return false;
    }
    memcpy(run.address, AddressPrefix, AddressPrefixLength);
    char pageName[ShownPageNameSize];
    size_t pageNameLength = ShownPageName(folder, folderLength, pageName);
    memcpy(pagePath + privateFolderLength, pageName, pageNameLength + 1);

    wchar_t wideFolder[ShownFolderSize];
    int wideFolderLength = WideFromAnsi(folder, folderLength, wideFolder, ShownFolderSize);
    wchar_t widePage[ShownPageAddressSize];
    int widePageLength = WideFromAnsi(pagePath, privateFolderLength + pageNameLength, widePage, ShownPageAddressSize);
    wchar_t commandLine[ShowCommandLineSize];
    if (wideFolderLength == 0 || widePageLength == 0 ||
        BuildShowCommandLine(commandLine, ShowCommandLineSize, program, lstrlenW(program), wideFolder,
                             static_cast<size_t>(wideFolderLength), widePage, static_cast<size_t>(widePageLength),
                             static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Plugin.hostWindow)),
                             static_cast<uint32_t>(ShownPageNudgeId)) == 0) {
        return false;
    }
    // A child started without inheritance still gets the player's standard handles on some
    // systems, and one that hangs would then hold the player's output open: it gets none.
    STARTUPINFOW startUp;
    memset(&startUp, 0, sizeof startUp);
    startUp.cb = sizeof startUp;
    startUp.dwFlags = STARTF_USESTDHANDLES;
    PROCESS_INFORMATION started;
    if (!CreateProcessW(program, commandLine, nullptr, nullptr, FALSE, CREATE_NO_WINDOW | BELOW_NORMAL_PRIORITY_CLASS,
                        nullptr, nullptr, &startUp, &started)) {
        return false;
    }
    CloseHandle(started.hThread);
    run.process = started.hProcess;
    run.startTime = GetTickCount();
    run.folderChange = FolderChanges;
    return true;
}

ShownPageRun* FreeShownPageRun()
{
    for (ShownPageRun& run : ShownPageRuns) {
        if (run.process == nullptr) {
            return &run;
        }
    }
    return nullptr;
}

void PostDueFallbackPage()
{
    if (ShownPageFallbackDue) {
        ShownPageFallbackDue = false;
        PostFallbackPage();
    }
}

// The run has ended: its page is posted where it ended well, its page is there and its folder is
// still the follower's; where it failed for that folder, the fallback page is.
void EndShownPageRun(ShownPageRun& run)
{
    DWORD status = 1;
    GetExitCodeProcess(run.process, &status);
    CloseHandle(run.process);
    run.process = nullptr;
    if (run.folderChange != FolderChanges) {
        return;
    }
    if (status == 0 && IsExistingFile(run.address + AddressPrefixLength)) {
        if (PostEscapedAddress(run.address, strlen(run.address))) {
            ShownPageFallbackDue = false;
        }
    } else {
        PostDueFallbackPage();
    }
}

// Starts the waiting run, where a slot is free, for the folder of the address that the follower
// remembers: the waiting change is the last one.
void StartWaitingShownPageRun()
{
    ShownPageRun* run = FreeShownPageRun();
    if (run == nullptr) {
        return;
    }
    ShownPageStartWaiting = false;
    const char* folder = LastPageAddress.bytes + AddressPrefixLength;
    size_t folderLength = LastPageAddress.length - AddressPrefixLength - FolderPageNameLength;
    if (!StartShownPageRun(*run, folder, folderLength)) {
        PostDueFallbackPage();
    }
}

}  // namespace

void LookAfterShownPages()
{
    bool anyEnded = false;
    for (;;) {
        HANDLE processes[ShownPageRunSlots];
        ShownPageRun* going[ShownPageRunSlots];
        DWORD count = 0;
        for (ShownPageRun& run : ShownPageRuns) {
            if (run.process != nullptr) {
                processes[count] = run.process;
                going[count++] = &run;
            }
        }
        DWORD ended = count == 0 ? WAIT_TIMEOUT : WaitForMultipleObjects(count, processes, FALSE, 0);
        if (ended >= WAIT_OBJECT_0 + count) {
            break;
        }
        EndShownPageRun(*going[ended - WAIT_OBJECT_0]);
        anyEnded = true;
    }

    DWORD now = GetTickCount();
    bool nudged = TickIsNudge;
    TickIsNudge = false;
    if (nudged) {
        LastNudgeTime = now;
    }
    for (ShownPageRun& run : ShownPageRuns) {
        if (run.process != nullptr && now - run.startTime >= ShownPageRunLimitMs) {
            TerminateProcess(run.process, 1);
            CloseHandle(run.process);
            run.process = nullptr;
        }
    }
    if (ShownPageStartWaiting) {
        StartWaitingShownPageRun();
    }
    bool anyGoing = false;
    for (const ShownPageRun& run : ShownPageRuns) {
        anyGoing = anyGoing || run.process != nullptr;
    }
    if (ShownPageFallbackDue && now - FolderChangeTime >= ShownPageWaitMs) {
        PostDueFallbackPage();
    }

    bool quick = anyGoing && !anyEnded && (nudged || FollowTimerQuick) && now - LastNudgeTime < QuickTimerBoundMs;
    if (quick != FollowTimerQuick) {
        FollowTimerQuick = quick;
        SetTimer(Plugin.hostWindow, FollowTimerId, quick ? QuickTimerPeriodMs : FollowTimerPeriodMs, nullptr);
    }
    ShownPagesBusy = anyGoing || ShownPageStartWaiting || ShownPageFallbackDue || FollowTimerQuick;
}

void NoteFolderChange()
{
    ++FolderChanges;
    ShownPageStartWaiting = false;
    ShownPageFallbackDue = false;
}

bool AskForShownPage(size_t folderLength)
{
    FolderChangeTime = GetTickCount();
    ShownPageRun* run = FreeShownPageRun();
    if (run == nullptr) {
        ShownPageStartWaiting = true;
    } else if (!StartShownPageRun(*run, IndexPagePath.bytes, folderLength)) {
        return false;
    }
    ShownPageFallbackDue = true;
    ShownPagesBusy = true;
    return true;
}

void LetShownPageRunsGo()
{
    for (ShownPageRun& run : ShownPageRuns) {
        if (run.process != nullptr) {
            CloseHandle(run.process);
            run.process = nullptr;
        }
    }
    NoteFolderChange();
    ShownPagesBusy = false;
    FollowTimerQuick = false;
}
