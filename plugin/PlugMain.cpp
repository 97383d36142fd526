// What the player calls: the descriptor's routines (init, config, quit), the window hook, the
// follower's tick, the settings store and the settings dialog; the module state that they share is
// in GenPlugStructures, and each other job has a unit of its own beside this one.
#include "PlugMain.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string.h>

#include "ConfigDialog.h"
#include "FallbackPage.h"
#include "MakerAddresses.h"
#include "OwnModule.h"
#include "PluginTitle.h"
#include "PostedPages.h"
#include "ShownPageRuns.h"
#include "Text.h"
#include "TextConversion.h"
#include "TextRules.h"

namespace {

// Top-level windows of the mini-browser's title that a lookup looks at before it gives up: other
// processes (a second player, say) may show some of their own.
const int MiniBrowserCandidateLimit = 64;
// While no mini-browser has been found, the ticks between two lookups: one made later is noticed
// within that many seconds, and a player without one pays one lookup in that time.
const unsigned MiniBrowserLookupTicks = 10;

const char HomePageAddress[] = HOME_PAGE_ADDRESS_TEXT;

#define WIDE_TEXT_OF(text) L##text
#define WIDE_TEXT(text) WIDE_TEXT_OF(text)
const wchar_t WidePluginTitle[] = WIDE_TEXT(PLUGIN_TITLE_TEXT);
const char SettingsFileName[] = "plugin.ini";
const wchar_t WideSettingsFileName[] = L"plugin.ini";
// Where the switches go when the folder of the library cannot be written, below the user's
// application data folder.
const wchar_t UserSettingsFolderName[] = L"\\" WIDE_TEXT(PLUGIN_TITLE_TEXT);
const wchar_t UserSettingsFileName[] = L"\\plugin.ini";

const DWORD SettingsPathSize = 261;  // MAX_PATH and its NUL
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
    if (!TextAppend(IndexPagePath, FolderPageName, FolderPageNameLength)) {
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
    LetShownPageRunsGo();
    RemoveHostWindowHook();
    SaveSettings();
}

}  // namespace
