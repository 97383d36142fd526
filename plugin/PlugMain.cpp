#include "PlugMain.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string.h>

#include "ConfigDialog.h"
#include "PrivateTempFolder.h"
#include "PluginTitle.h"
#include "MakerAddresses.h"
#include "TextRules.h"
#include "Text.h"
#include "UnguessableName.h"

namespace {

// Top-level windows of the mini-browser's title that a lookup looks at before it gives up: other
// processes (a second player, say) may show some of their own.
const int MiniBrowserCandidateLimit = 64;
// While no mini-browser has been found, the ticks between two lookups: one made later is noticed
// within that many seconds, and a player without one pays one lookup in that time.
const unsigned MiniBrowserLookupTicks = 10;
const UINT FollowTimerPeriodMs = 1000;

const char HomePageAddress[] = HOME_PAGE_ADDRESS_TEXT;

const char AddressPrefix[] = "file:///";
const size_t AddressPrefixLength = sizeof AddressPrefix - 1;
const char IndexPageName[] = "index.html";
const size_t IndexPageNameLength = sizeof IndexPageName - 1;
const char FallbackPageName[] = "tessaline-fallback.html";
const size_t FallbackPageNameLength = sizeof FallbackPageName - 1;
// Enough for the fallback page and one byte more, by which a longer file tells itself apart.
const size_t FallbackPageBytesSize = 1024;
// Names tried for a temporary file before a write gives up: one that exists was planted, or is
// left from a crash, and the next name is as unguessable as the first.
const int TemporaryNameAttempts = 4;
#define WIDE_TEXT_OF(text) L##text
#define WIDE_TEXT(text) WIDE_TEXT_OF(text)
const wchar_t WidePluginTitle[] = WIDE_TEXT(PLUGIN_TITLE_TEXT);
const char SettingsFileName[] = "plugin.ini";
const wchar_t WideSettingsFileName[] = L"plugin.ini";
// Where the switches go when the folder of the library cannot be written, below the user's
// application data folder.
const wchar_t UserSettingsFolderName[] = L"\\" WIDE_TEXT(PLUGIN_TITLE_TEXT);
const wchar_t UserSettingsFileName[] = L"\\plugin.ini";

const DWORD ModuleFileNameSize = 512;
const DWORD SettingsPathSize = 261;  // MAX_PATH and its NUL
const DWORD TempFolderSize = 1024;
// The application data folder as the shell gives it (at most MAX_PATH characters), then our folder
// and file name.
const size_t UserSettingsPathSize = MAX_PATH + ARRAYSIZE(UserSettingsFolderName) + ARRAYSIZE(UserSettingsFileName);

// The switches: each key once, with the value taken where it is missing, and the settings dialog's
// check box that shows it, in the order in which a new file lists them.
struct StoredSwitch {
    const char* key;
    const wchar_t* wideKey;
    int32_t fallback;
    int32_t* value;
    int checkBoxId;
};
const StoredSwitch StoredSwitches[] = {
    {"EnablePlugIn", L"EnablePlugIn", 1, &EnablePlugIn, ENABLE_PLUG_IN_BOX_ID},
    {"RunOnStartUp", L"RunOnStartUp", 0, &RunOnStartUp, RUN_ON_START_UP_BOX_ID},
    {"AlbumPages", L"AlbumPages", 1, &AlbumPages, ALBUM_PAGES_BOX_ID},
};
const size_t StoredSwitchCount = ARRAYSIZE(StoredSwitches);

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
// Whether a run goes, a start waits or a fallback is due: the one test that an unchanged tick pays.
bool ShownPagesBusy;
// Whether the tick at hand was brought by the page maker's nudge, and when the last nudge came.
bool TickIsNudge;
DWORD LastNudgeTime;
bool FollowTimerQuick;

// The user's own folder for the fallback page and the shown pages, in ANSI, with its length; 0
// while it has not been looked for, or was forgotten after a failed write.
char PrivateFolder[TempFolderSize];
DWORD PrivateFolderLength;

// The ANSI code page's double-byte lead bytes, read once at init; null while double-byte support
// is off.
LeadByteSet AnsiLeadByteSet;
const LeadByteSet* AnsiLeadBytes;

// Set while the follower may run: from init until quit. A hook that quit had to leave in another
// window procedure's chain then only passes messages on.
bool FollowerRunning;

// Ticks since the last lookup of the mini-browser, counted while none has been found.
unsigned TicksSinceMiniBrowserLookup;

// The settings dialog while it is open: Configure pressed again then brings it to the front instead
// of opening a second one over it.
HWND ConfigDialogWindow;

// The window whose chain holds our hook, null once quit has taken it out. When quit had to leave it
// in and the library is loaded and started again, the hook is still there: installing it a second
// time would make it its own previous procedure.
HWND HookedWindow;
// A Unicode window keeps its wide messages only while its procedures are set and called with the
// wide forms; the ANSI forms would turn it into an ANSI window.
bool HookedWindowIsUnicode;

int PluginInit();
void PluginConfig();
void PluginQuit();

}  // namespace

GeneralPurposePlugin Plugin = {0x10, PluginTitle, PluginInit, PluginConfig, PluginQuit, nullptr, nullptr};

namespace {

void ReadAnsiLeadBytes()
{
    CPINFO codePage;
    if (GetSystemMetrics(SM_DBCSENABLED) != 0 && GetCPInfo(CP_ACP, &codePage)) {
        LeadByteSetFromRanges(AnsiLeadByteSet, codePage.LeadByte, sizeof codePage.LeadByte);
        AnsiLeadBytes = &AnsiLeadByteSet;
    } else {
        AnsiLeadBytes = nullptr;
    }
}

// Converts `length` wide characters to the ANSI code page and returns the ANSI length, with the
// text and a NUL in `ansi` where they fit its `size` bytes; otherwise 0 and an empty text. A
// character that the code page lacks becomes "?" and sets `lossy`: the ANSI calls would put a
// look-alike in its place instead (an A for an A with a macron), and so name another file.
int AnsiFromWide(const wchar_t* wide, int length, char* ansi, int size, bool& lossy)
{
    // A UTF-8 code page holds every character, and takes neither the flag nor a default character.
    bool holdsEveryCharacter = GetACP() == CP_UTF8;
    DWORD flags = holdsEveryCharacter ? 0 : WC_NO_BEST_FIT_CHARS;
    const char* replacement = holdsEveryCharacter ? nullptr : "?";
    BOOL replaced = FALSE;
    int needed = WideCharToMultiByte(CP_ACP, flags, wide, length, nullptr, 0, replacement,
                                     holdsEveryCharacter ? nullptr : &replaced);
    lossy = replaced != FALSE;
    if (needed <= 0 || needed >= size) {
        ansi[0] = '\0';
        return 0;
    }
    WideCharToMultiByte(CP_ACP, flags, wide, length, ansi, needed, replacement, nullptr);
    ansi[needed] = '\0';
    return needed;
}

// Copies the user's own folder for the fallback page and the shown pages (a folder of ours below
// the temp folder, for the user alone), which ends in a backslash, into `folder` (TempFolderSize
// bytes) as ANSI text that names exactly that folder, and returns its length; 0 when there is no
// such text: there is no such folder, it does not fit, or neither its name nor its short name has
// an exact form in the code page. The mini-browser's address is ANSI text, so a folder outside the
// code page (a user name in another script) is reached through its short name.
DWORD FindPrivateFolder(char* folder)
{
    wchar_t wideFolder[PrivateTempFolderSize];
    DWORD length = GetPrivateTempFolder(wideFolder);
    if (length == 0) {
        return 0;
    }
    bool lossy;
    int ansiLength = AnsiFromWide(wideFolder, static_cast<int>(length), folder, TempFolderSize, lossy);
    if (!lossy) {
        return static_cast<DWORD>(ansiLength);
    }
    wchar_t shortFolder[TempFolderSize];
    length = GetShortPathNameW(wideFolder, shortFolder, TempFolderSize);
    if (length == 0 || length >= TempFolderSize) {
        return 0;
    }
    ansiLength = AnsiFromWide(shortFolder, static_cast<int>(length), folder, TempFolderSize, lossy);
    return lossy ? 0 : static_cast<DWORD>(ansiLength);
}

// The folder of FindPrivateFolder, looked for when first needed and kept; a write that fails there
// forgets it, so that the next need looks again (a disk clean-up may empty the temp folder while
// the player runs).
DWORD GetPrivateFolder(char* folder)
{
    if (PrivateFolderLength == 0) {
        PrivateFolderLength = FindPrivateFolder(PrivateFolder);
    }
    memcpy(folder, PrivateFolder, PrivateFolderLength + 1);
    return PrivateFolderLength;
}

void ForgetPrivateFolder()
{
    PrivateFolderLength = 0;
}

// The player's own mini-browser: the first top-level window of that title that belongs to this
// process. Another process may show a window of the same title, a second player among them.
HWND FindPlayersMiniBrowser()
{
    DWORD player = GetCurrentProcessId();
    HWND window = nullptr;
    for (int candidate = 0; candidate < MiniBrowserCandidateLimit; ++candidate) {
        window = FindWindowExA(nullptr, window, nullptr, MiniBrowserWindowTitle);
        if (window == nullptr) {
            return nullptr;
        }
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == player) {
            return window;
        }
    }
    return nullptr;
}

// Whether the mini-browser is shown. A player may make it only when it is first opened, or destroy
// it and make another: a window that is gone is looked up again at once, and while none has been
// found, once every MiniBrowserLookupTicks ticks. A visible window costs only the one test; a
// hidden one, one test more, of whether it still is a window.
bool IsMiniBrowserShown()
{
    if (IsWindowVisible(MiniBrowserWindow)) {
        return true;
    }
    bool lookAgain = MiniBrowserWindow != nullptr ? !IsWindow(MiniBrowserWindow)
                                                  : ++TicksSinceMiniBrowserLookup >= MiniBrowserLookupTicks;
    if (!lookAgain) {
        return false;
    }
    TicksSinceMiniBrowserLookup = 0;
    MiniBrowserWindow = FindPlayersMiniBrowser();
    return IsWindowVisible(MiniBrowserWindow) != FALSE;
}

// While following is paused, a marker stands in for the address: it never equals one, so the
// first tick after the pause acts even for the page shown before it.
void RememberPauseMarker()
{
    char marker[DecimalTextSize];
    size_t markerLength = FormatSignedDecimal(static_cast<int32_t>(NextMarker(MarkerState)), marker);
    if (!TextAssign(LastPageAddress, marker, markerLength)) {
        TextTruncate(LastPageAddress, 0);  // empty text never equals an address either
    }
}

bool IsLastPageAddress(const Text& indexPagePath)
{
    return LastPageAddress.length == AddressPrefixLength + indexPagePath.length &&
        memcmp(LastPageAddress.bytes, AddressPrefix, AddressPrefixLength) == 0 &&
        memcmp(LastPageAddress.bytes + AddressPrefixLength, indexPagePath.bytes, indexPagePath.length) == 0;
}

bool RememberPageAddress(const Text& indexPagePath)
{
    // Reserving first keeps the old address whole when memory runs out.
    return TextReserve(LastPageAddress, AddressPrefixLength + indexPagePath.length) &&
        TextAssign(LastPageAddress, AddressPrefix, AddressPrefixLength) &&
        TextAppend(LastPageAddress, indexPagePath.bytes, indexPagePath.length);
}

bool IsExistingFile(const char* path)
{
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(path, &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    FindClose(search);
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The slot that the next post fills: the one whose text was posted PostedPageSlots posts ago.
Text& NextPostedPage()
{
    return PostedPageAddresses[NextPostedPageSlot];
}

// Posts the text of the slot that NextPostedPage gave. The player reads it when it handles the
// message, after the tick has returned, so it stays in its slot until PostedPageSlots more posts
// have been made.
void PostPageAddress(const Text& posted)
{
    PostMessageA(Plugin.hostWindow, WM_USER, reinterpret_cast<WPARAM>(posted.bytes), HostMsgOpenMiniBrowser);
    NextPostedPageSlot = (NextPostedPageSlot + 1) % PostedPageSlots;
}

// Fills `escaped` with the escaped form of the `length` bytes of `address`.
bool EscapeInto(Text& escaped, const char* address, size_t length)
{
    if (length > static_cast<size_t>(-1) / 3 || !TextReserve(escaped, length * 3)) {
        return false;
    }
    escaped.length = EscapeAddress(address, length, escaped.bytes);
    escaped.bytes[escaped.length] = '\0';
    return true;
}

// Posts the escaped form of the `length` bytes of `address`; false when memory ran out first.
bool PostEscapedAddress(const char* address, size_t length)
{
    Text& posted = NextPostedPage();
    if (!EscapeInto(posted, address, length)) {
        return false;
    }
    PostPageAddress(posted);
    return true;
}

bool PostFolderPage()
{
    return PostEscapedAddress(LastPageAddress.bytes, LastPageAddress.length);
}

// Whether the file at `path` holds exactly the fallback page's bytes, which never change: then it
// is shown as it is, and a full disk never costs the page that is there.
bool HoldsFallbackPage(const char* path)
{
    HANDLE page = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (page == INVALID_HANDLE_VALUE) {
        return false;
    }
    char bytes[FallbackPageBytesSize];
    DWORD got = 0;
    BOOL read = ReadFile(page, bytes, sizeof bytes, &got, nullptr);
    CloseHandle(page);
    return read && got == FallbackPageLength && memcmp(bytes, FallbackPage, FallbackPageLength) == 0;
}

// Puts the whole fallback page at `path` (`length` bytes): first into a file of its own beside it,
// under a name that nobody can guess and only where nothing of that name exists (CREATE_NEW never
// opens a file or a link that is there), then moved into place, which replaces a link planted
// under the page's name rather than the file that it names. False where no whole page is there.
// Nothing waits: a write that cannot be made now is tried again at the next folder change.
bool WriteFallbackPage(const char* path, size_t length)
{
    char temporary[TempFolderSize + FallbackPageNameLength + TemporarySuffixSize];
    memcpy(temporary, path, length);
    HANDLE page = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < TemporaryNameAttempts && page == INVALID_HANDLE_VALUE; ++attempt) {
        char digits[UnguessableDigitsSize];
        char suffix[TemporarySuffixSize];
        if (!UnguessableDigits(digits)) {
            return false;
        }
        size_t suffixLength = FormatTemporarySuffix(suffix, GetCurrentProcessId(), digits);
        memcpy(temporary + length, suffix, suffixLength + 1);
        page = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (page == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            return false;
        }
    }
    if (page == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    bool whole = WriteFile(page, FallbackPage, static_cast<DWORD>(FallbackPageLength), &written, nullptr) &&
        written == FallbackPageLength;
    CloseHandle(page);
    if (!whole || !MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(temporary);
        return false;
    }
    return true;
}

// The fallback page lives in the user's own temp folder: a folder that all users share would let
// another user put a page of theirs in its place. Without that folder, or where no whole page can
// be put there (a full disk), nothing is written anywhere and the missing folder page itself is
// posted, so that the mini-browser says the page is missing instead of showing the page of the
// folder before.
bool PostFallbackPage()
{
    // "file:///" and the fallback page's path (the temp folder and the page's name), unescaped.
    char fallbackAddress[AddressPrefixLength + TempFolderSize + FallbackPageNameLength];
    char* fallbackPagePath = fallbackAddress + AddressPrefixLength;
    DWORD privateFolderLength = GetPrivateFolder(fallbackPagePath);
    if (privateFolderLength == 0) {
        return PostFolderPage();
    }
    memcpy(fallbackAddress, AddressPrefix, AddressPrefixLength);
    memcpy(fallbackPagePath + privateFolderLength, FallbackPageName, FallbackPageNameLength + 1);
    size_t pathLength = privateFolderLength + FallbackPageNameLength;
    if (!HoldsFallbackPage(fallbackPagePath) && !WriteFallbackPage(fallbackPagePath, pathLength)) {
        // The folder may have gone since it was checked: it is looked for, and made, once more.
        ForgetPrivateFolder();
        char again[TempFolderSize];
        if (GetPrivateFolder(again) != privateFolderLength || memcmp(again, fallbackPagePath, privateFolderLength) != 0 ||
            !WriteFallbackPage(fallbackPagePath, pathLength)) {
            return PostFolderPage();
        }
    }
    return PostEscapedAddress(fallbackAddress, AddressPrefixLength + pathLength);
}

// Converts `length` bytes of ANSI text to wide text in `wide` (`size` characters, a NUL included);
// 0 when it does not fit or is no valid text of the code page.
int WideFromAnsi(const char* ansi, size_t length, wchar_t* wide, size_t size)
{
    if (length == 0 || length >= size) {
        return 0;
    }
    int wideLength = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi, static_cast<int>(length), wide,
                                         static_cast<int>(size) - 1);
    if (wideLength > 0) {
        wide[wideLength] = L'\0';
    }
    return wideLength > 0 ? wideLength : 0;
}

DWORD GetWholeModuleFileName(wchar_t* buffer, DWORD size);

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
    size_t folderLength = LastPageAddress.length - AddressPrefixLength - IndexPageNameLength;
    if (!StartShownPageRun(*run, folder, folderLength)) {
        PostDueFallbackPage();
    }
}

// On the ticks while ShownPagesBusy: ended runs are taken in, runs past their time ended, a waiting
// run started, and a page that has not come in time replaced by the fallback page.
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

// A change of the follower's address: what an older change waits for is no longer shown.
void NoteFolderChange()
{
    ++FolderChanges;
    ShownPageStartWaiting = false;
    ShownPageFallbackDue = false;
}

// Asks for the shown page of the folder of the remembered index page (its first `folderLength`
// bytes); false, having started nothing, when the page maker could not be started.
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

void FollowTick()
{
    if (!IsMiniBrowserShown() || EnablePlugIn != 1) {
        RememberPauseMarker();
        if (ShownPagesBusy) {
            NoteFolderChange();
            LookAfterShownPages();
        }
        return;
    }
    if (ShownPagesBusy) {
        LookAfterShownPages();
    }

    LRESULT position = SendMessageA(Plugin.hostWindow, WM_USER, 0, HostMsgGetListPos);
    const char* entryName = reinterpret_cast<const char*>(
        SendMessageA(Plugin.hostWindow, WM_USER, static_cast<WPARAM>(position), HostMsgGetPlaylistFile));
    if (entryName == nullptr) {
        entryName = "";
    }

    // IndexPagePath := folder of the entry + "index.html", built in place from a copy of the name.
    size_t entryNameLength = strlen(entryName);
    if (!TextAssign(IndexPagePath, entryName, entryNameLength)) {
        return;
    }
    size_t folderLength = FolderPartLength(IndexPagePath.bytes, entryNameLength, AnsiLeadBytes);
    TextTruncate(IndexPagePath, folderLength);
    if (!TextAppend(IndexPagePath, IndexPageName, IndexPageNameLength)) {
        return;
    }

    if (IsLastPageAddress(IndexPagePath) || !RememberPageAddress(IndexPagePath)) {
        return;
    }
    NoteFolderChange();
    bool posted;
    if (IsExistingFile(IndexPagePath.bytes)) {
        posted = PostFolderPage();
    } else if (AlbumPages == 1 && IsDriveOrSharePath(IndexPagePath.bytes, folderLength, AnsiLeadBytes) &&
               AskForShownPage(folderLength)) {
        posted = true;  // the mini-browser keeps what it shows until the page or the fallback comes
    } else {
        posted = PostFallbackPage();
    }
    if (!posted) {
        TextTruncate(LastPageAddress, 0);  // memory ran out before the post: try again next tick
    }
}

LRESULT CALLBACK HostWindowHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && FollowerRunning) {
        if (wParam == FollowTimerId) {
            FollowTick();
        } else if (wParam == ShownPageNudgeId) {
            // The page maker's nudge: a tick at once, which may then take the quick period. It goes
            // on to the player's procedure as every message does, so a timer of the player's own of
            // that id keeps working.
            TickIsNudge = true;
            FollowTick();
            TickIsNudge = false;
        }
    }
    return HookedWindowIsUnicode ? CallWindowProcW(PreviousWindowProc, window, message, wParam, lParam)
                                 : CallWindowProcA(PreviousWindowProc, window, message, wParam, lParam);
}

WNDPROC GetHostWindowProc()
{
    return reinterpret_cast<WNDPROC>(HookedWindowIsUnicode ? GetWindowLongW(Plugin.hostWindow, GWL_WNDPROC)
                                                           : GetWindowLongA(Plugin.hostWindow, GWL_WNDPROC));
}

// Sets the main window's procedure; returns the one it had, null when it could not be set.
WNDPROC SetHostWindowProc(WNDPROC procedure)
{
    LONG value = reinterpret_cast<LONG>(procedure);
    return reinterpret_cast<WNDPROC>(HookedWindowIsUnicode ? SetWindowLongW(Plugin.hostWindow, GWL_WNDPROC, value)
                                                           : SetWindowLongA(Plugin.hostWindow, GWL_WNDPROC, value));
}

// The library's own module: the handle that the player wrote into the descriptor, or, before the
// player has written it (a configuration asked for before init), the module that holds this code.
HMODULE OwnModule()
{
    if (Plugin.moduleInstance != nullptr) {
        return Plugin.moduleInstance;
    }
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&OwnModule), &module);
    return module;
}

// The library's own file name, NUL-terminated, and its length; 0 and an empty text when the call
// fails or the name fills the buffer, since a name cut short carries no NUL on every system. Wide,
// since the ANSI form maps a name outside the code page onto a look-alike.
DWORD GetWholeModuleFileName(wchar_t* buffer, DWORD size)
{
    DWORD length = GetModuleFileNameW(OwnModule(), buffer, size);
    if (length == 0 || length >= size) {
        length = 0;
    }
    buffer[length] = L'\0';
    return length;
}

// A settings file as the profile functions get it: an ANSI path, or a wide one where `isWide`.
struct SettingsFile {
    bool isWide;
    const char* ansiPath;
    const wchar_t* widePath;
};

// SettingsPath: "plugin.ini" in the folder of the library's own file, in ANSI where that path has
// an exact form in the code page, as on most machines, and in wide form where it has none. False
// when the library's file name cannot be had whole or the path would not fit the buffer.
struct SettingsPath {
    char ansi[SettingsPathSize];
    wchar_t wide[SettingsPathSize];
    bool isWide;

    SettingsFile File() const { return {isWide, ansi, wide}; }
};

bool GetSettingsPath(SettingsPath& path)
{
    DWORD wideLength = GetWholeModuleFileName(path.wide, SettingsPathSize);
    if (wideLength == 0) {
        return false;
    }
    bool lossy;
    int ansiLength = AnsiFromWide(path.wide, static_cast<int>(wideLength), path.ansi, SettingsPathSize, lossy);
    path.isWide = lossy;
    if (lossy) {
        return ReplaceWideFileNamePart(path.wide, SettingsPathSize, wideLength, WideSettingsFileName);
    }
    return ansiLength != 0 &&
        ReplaceFileNamePart(path.ansi, SettingsPathSize, static_cast<size_t>(ansiLength), SettingsFileName,
                            AnsiLeadBytes);
}

// The user's own "plugin.ini", in our folder of the user's application data folder; with
// `makeFolder`, that folder is made where it is missing. False when the shell has no such folder.
// Wide throughout: a user name is often one that the code page cannot hold.
bool GetUserSettingsPath(wchar_t (&userSettingsPath)[UserSettingsPathSize], bool makeFolder)
{
    if (SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, userSettingsPath) != S_OK) {
        return false;
    }
    userSettingsPath[MAX_PATH - 1] = L'\0';
    lstrcatW(userSettingsPath, UserSettingsFolderName);
    if (makeFolder) {
        CreateDirectoryW(userSettingsPath, nullptr);
    }
    lstrcatW(userSettingsPath, UserSettingsFileName);
    return true;
}

// Reads each switch from `file`, keeping the value it has where the file lacks its key.
void ReadSwitches(const SettingsFile& file)
{
    for (const StoredSwitch& stored : StoredSwitches) {
        UINT value = file.isWide ? GetPrivateProfileIntW(WidePluginTitle, stored.wideKey, *stored.value, file.widePath)
                                 : GetPrivateProfileIntA(PluginTitle, stored.key, *stored.value, file.ansiPath);
        *stored.value = static_cast<int32_t>(value);
    }
}

// Writes every switch to `file`; false when a write failed.
bool WriteSwitches(const SettingsFile& file)
{
    bool written = true;
    for (const StoredSwitch& stored : StoredSwitches) {
        char value[DecimalTextSize];
        size_t length = FormatSignedDecimal(*stored.value, value);
        wchar_t wideValue[DecimalTextSize];
        for (size_t at = 0; at <= length; ++at) {
            wideValue[at] = static_cast<wchar_t>(value[at]);  // digits and a sign: ASCII
        }
        BOOL result = file.isWide
            ? WritePrivateProfileStringW(WidePluginTitle, stored.wideKey, wideValue, file.widePath)
            : WritePrivateProfileStringA(PluginTitle, stored.key, value, file.ansiPath);
        written = result != FALSE && written;
    }
    return written;
}

// The switches come from "plugin.ini" beside the library; the user's own copy exists only where an
// earlier quit could not write there, so its values win.
void LoadSettings()
{
    for (const StoredSwitch& stored : StoredSwitches) {
        *stored.value = stored.fallback;
    }
    SettingsPath settingsPath;
    if (GetSettingsPath(settingsPath)) {
        ReadSwitches(settingsPath.File());
    }
    wchar_t userSettingsPath[UserSettingsPathSize];
    if (GetUserSettingsPath(userSettingsPath, false)) {
        ReadSwitches({true, nullptr, userSettingsPath});
    }
}

// A player that runs as a normal user cannot write below Program Files: then the switches go to the
// user's own copy. Once they could be written beside the library, that copy goes, so that a stale
// one never wins at a later start.
void SaveSettings()
{
    SettingsPath settingsPath;
    // Without a sound path beside the library, a guessed place could overwrite another program's file.
    bool savedBesideLibrary = GetSettingsPath(settingsPath) && WriteSwitches(settingsPath.File());
    wchar_t userSettingsPath[UserSettingsPathSize];
    if (!GetUserSettingsPath(userSettingsPath, !savedBesideLibrary)) {
        return;
    }
    if (savedBesideLibrary) {
        WritePrivateProfileStringW(WidePluginTitle, nullptr, nullptr, userSettingsPath);
    } else {
        WriteSwitches({true, nullptr, userSettingsPath});
    }
}

INT_PTR CALLBACK ConfigDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        ConfigDialogWindow = dialog;
        for (const StoredSwitch& stored : StoredSwitches) {
            CheckDlgButton(dialog, stored.checkBoxId, *stored.value != 0 ? BST_CHECKED : BST_UNCHECKED);
        }
    } else if (message == WM_COMMAND) {
        WORD command = LOWORD(wParam);
        if (command == APPLY_BUTTON_ID || command == IDOK) {
            for (const StoredSwitch& stored : StoredSwitches) {
                *stored.value = IsDlgButtonChecked(dialog, stored.checkBoxId) != 0 ? 1 : 0;
            }
        }
        if (command == HOME_PAGE_BUTTON_ID) {
            ShellExecuteA(nullptr, nullptr, HomePageAddress, nullptr, nullptr, SW_SHOWNOACTIVATE);
        }
        if (command == IDCANCEL || command == IDOK) {
            EndDialog(dialog, 0);
        }
    }
    return FALSE;
}

int PluginInit()
{
    ReadAnsiLeadBytes();

    wchar_t wideModuleFileName[ModuleFileNameSize];
    DWORD wideLength = GetWholeModuleFileName(wideModuleFileName, ModuleFileNameSize);
    // A failed or cut-short name shows none rather than a wrong one, and a character that the code
    // page lacks shows as "?".
    char moduleFileName[ModuleFileNameSize];
    bool lossy;
    int moduleFileNameLength =
        AnsiFromWide(wideModuleFileName, static_cast<int>(wideLength), moduleFileName, ModuleFileNameSize, lossy);
    const char* fileNamePart =
        moduleFileName + DirectoryPartLength(moduleFileName, static_cast<size_t>(moduleFileNameLength), AnsiLeadBytes);
    Plugin.description = DescriptionBuffer;
    BuildDescription(DescriptionBuffer, DescriptionBufferSize, PluginTitle, fileNamePart);

    LoadSettings();

    MiniBrowserWindow = FindPlayersMiniBrowser();
    TicksSinceMiniBrowserLookup = 0;
    if (RunOnStartUp == 1 && !IsWindowVisible(MiniBrowserWindow)) {
        SendMessageA(Plugin.hostWindow, WM_USER, 0, HostMsgOpenMiniBrowser);
        // A player may make its mini-browser only now, when it is first opened.
        MiniBrowserWindow = FindPlayersMiniBrowser();
    }

    SetTimer(Plugin.hostWindow, FollowTimerId, FollowTimerPeriodMs, nullptr);

    FollowerRunning = true;
    if (HookedWindow != Plugin.hostWindow) {
        HookedWindowIsUnicode = IsWindowUnicode(Plugin.hostWindow) != FALSE;
        PreviousWindowProc = GetHostWindowProc();
        // Not installed: nothing to take out at quit.
        HookedWindow = SetHostWindowProc(HostWindowHook) != nullptr ? Plugin.hostWindow : nullptr;
    }
    return 0;
}

// Outside init and quit nothing else loads or stores the switches: a configuration asked for before
// init or after quit shows what is stored, and stores a change at once.
void PluginConfig()
{
    if (ConfigDialogWindow != nullptr) {
        SetForegroundWindow(ConfigDialogWindow);
        return;
    }
    bool running = FollowerRunning;
    if (!running) {
        ReadAnsiLeadBytes();  // the path beside the library is split as init splits it
        LoadSettings();
    }
    int32_t shown[StoredSwitchCount];
    for (size_t at = 0; at < StoredSwitchCount; ++at) {
        shown[at] = *StoredSwitches[at].value;
    }
    DialogBoxParamA(OwnModule(), MAKEINTRESOURCEA(CONFIG_DIALOG_ID), Plugin.hostWindow, ConfigDialogProc, 0);
    ConfigDialogWindow = nullptr;
    bool changed = false;
    for (size_t at = 0; at < StoredSwitchCount; ++at) {
        changed = changed || *StoredSwitches[at].value != shown[at];
    }
    if (!running && changed) {
        SaveSettings();
    }
}

// Our hook may be taken out of the main window only while it is still the window's procedure: a
// procedure put in front of it later calls it through the address it saved, so then the library
// stays loaded for the rest of the process and the hook just passes messages on.
void RemoveHostWindowHook()
{
    if (HookedWindow != Plugin.hostWindow) {
        return;
    }
    if (GetHostWindowProc() == HostWindowHook) {
        SetHostWindowProc(PreviousWindowProc);
        HookedWindow = nullptr;
    } else {
        HMODULE pinned;
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                           reinterpret_cast<LPCSTR>(&HostWindowHook), &pinned);
    }
}

void PluginQuit()
{
    // A player may quit a plug-in that it never started, or quit it twice: there is then no timer or
    // hook of ours to take away, and no switches loaded by init to store over the user's.
    if (!FollowerRunning) {
        return;
    }
    KillTimer(Plugin.hostWindow, FollowTimerId);
    FollowerRunning = false;
    // A run still going finishes, or ends at its own time limit; its page is not posted.
    for (ShownPageRun& run : ShownPageRuns) {
        if (run.process != nullptr) {
            CloseHandle(run.process);
            run.process = nullptr;
        }
    }
    NoteFolderChange();
    ShownPagesBusy = false;
    FollowTimerQuick = false;
    RemoveHostWindowHook();
    SaveSettings();
}

}  // namespace
