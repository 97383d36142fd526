#include "PlugMain.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string.h>

#include "ConfigDialog.h"
#include "PluginTitle.h"
#include "MakerAddresses.h"
#include "TextRules.h"
#include "Text.h"

namespace {

// Codes of the player's messages; each goes to its main window as WM_USER with the code in lParam.
const LPARAM HostMsgGetListPos = 125;
const LPARAM HostMsgGetPlaylistFile = 211;
const LPARAM HostMsgOpenMiniBrowser = 241;

const char MiniBrowserTitle[] = "Winamp Minibrowser";
const UINT_PTR FollowTimerId = 177;
const UINT FollowTimerPeriodMs = 1000;

const char HomePageAddress[] = HOME_PAGE_ADDRESS_TEXT;

const char AddressPrefix[] = "file:///";
const size_t AddressPrefixLength = sizeof AddressPrefix - 1;
const char IndexPageName[] = "index.html";
const size_t IndexPageNameLength = sizeof IndexPageName - 1;
const char FallbackPageName[] = "tessaline-fallback.html";
const size_t FallbackPageNameLength = sizeof FallbackPageName - 1;
const char SettingsFileName[] = "plugin.ini";
// Where the switches go when the folder of the library cannot be written, below the user's
// application data folder.
const char UserSettingsFolderName[] = "\\" PLUGIN_TITLE_TEXT;
const char UserSettingsFileName[] = "\\plugin.ini";

const DWORD ModuleFileNameSize = 512;
const DWORD SettingsPathSize = 261;  // MAX_PATH and its NUL
const DWORD TempFolderSize = 1024;
// The application data folder as the shell gives it (at most MAX_PATH bytes), then our folder and
// file name.
const size_t UserSettingsPathSize = MAX_PATH + sizeof UserSettingsFolderName + sizeof UserSettingsFileName;

// The switches as they are stored: each key once, with the value taken where it is missing, in the
// order in which a new file lists them.
struct StoredSwitch {
    const char* key;
    int32_t fallback;
    int32_t* value;
};
const StoredSwitch StoredSwitches[] = {
    {"EnablePlugIn", 1, &EnablePlugIn},
    {"RunOnStartUp", 0, &RunOnStartUp},
};

// The ANSI code page's double-byte lead bytes, read once at init; null while double-byte support
// is off.
LeadByteSet AnsiLeadByteSet;
const LeadByteSet* AnsiLeadBytes;

// Set while the follower may run: from init until quit. A hook that quit had to leave in another
// window procedure's chain then only passes messages on.
bool FollowerRunning;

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

// Copies the user's own temp folder, which ends in a backslash, into `folder` (TempFolderSize
// bytes) and returns its length; 0 when the call fails or the folder does not fit (the call then
// reports the size it needs instead).
DWORD GetUserTempFolder(char* folder)
{
    DWORD length = GetTempPathA(TempFolderSize, folder);
    return length < TempFolderSize ? length : 0;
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

bool PostFolderPage()
{
    Text& posted = NextPostedPage();
    if (!EscapeInto(posted, LastPageAddress.bytes, LastPageAddress.length)) {
        return false;
    }
    PostPageAddress(posted);
    return true;
}

void WriteFallbackPage(const char* fallbackPagePath)
{
    HANDLE page = CreateFileA(fallbackPagePath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (page == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD written;
    WriteFile(page, FallbackPage, static_cast<DWORD>(FallbackPageLength), &written, nullptr);
    CloseHandle(page);
}

// The fallback page lives in the user's own temp folder: a folder that all users share would let
// another user put a page of theirs in its place. Without that folder nothing is written anywhere,
// and the missing folder page itself is posted, so that the mini-browser says the page is missing
// instead of showing the page of the folder before.
bool PostFallbackPage()
{
    // "file:///" + FallbackPagePath, unescaped; the path is the temp folder and the page's name.
    char fallbackAddress[AddressPrefixLength + TempFolderSize + FallbackPageNameLength];
    char* fallbackPagePath = fallbackAddress + AddressPrefixLength;
    DWORD tempFolderLength = GetUserTempFolder(fallbackPagePath);
    if (tempFolderLength == 0) {
        return PostFolderPage();
    }
    memcpy(fallbackAddress, AddressPrefix, AddressPrefixLength);
    memcpy(fallbackPagePath + tempFolderLength, FallbackPageName, FallbackPageNameLength + 1);

    Text& posted = NextPostedPage();
    if (!EscapeInto(posted, fallbackAddress, AddressPrefixLength + tempFolderLength + FallbackPageNameLength)) {
        return false;
    }
    WriteFallbackPage(fallbackPagePath);
    PostPageAddress(posted);
    return true;
}

void FollowTick()
{
    if (!IsWindowVisible(MiniBrowserWindow) || EnablePlugIn != 1) {
        RememberPauseMarker();
        return;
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
    TextTruncate(IndexPagePath, FolderPartLength(IndexPagePath.bytes, entryNameLength, AnsiLeadBytes));
    if (!TextAppend(IndexPagePath, IndexPageName, IndexPageNameLength)) {
        return;
    }

    if (IsLastPageAddress(IndexPagePath) || !RememberPageAddress(IndexPagePath)) {
        return;
    }
    bool posted = IsExistingFile(IndexPagePath.bytes) ? PostFolderPage() : PostFallbackPage();
    if (!posted) {
        TextTruncate(LastPageAddress, 0);  // memory ran out before the post: try again next tick
    }
}

LRESULT CALLBACK HostWindowHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == FollowTimerId && FollowerRunning) {
        FollowTick();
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

// The library's own file name, NUL-terminated, and its length; 0 and an empty text when the call
// fails or the name fills the buffer, since a name cut short carries no NUL on every system.
DWORD GetWholeModuleFileName(char* buffer, DWORD size)
{
    DWORD length = GetModuleFileNameA(Plugin.moduleInstance, buffer, size);
    if (length == 0 || length >= size) {
        length = 0;
    }
    buffer[length] = '\0';
    return length;
}

// SettingsPath: "plugin.ini" in the folder of the library's own file. False when the library's file
// name cannot be had whole or the path would not fit the buffer.
bool GetSettingsPath(char (&settingsPath)[SettingsPathSize])
{
    DWORD length = GetWholeModuleFileName(settingsPath, SettingsPathSize);
    return length != 0 && ReplaceFileNamePart(settingsPath, SettingsPathSize, length, SettingsFileName, AnsiLeadBytes);
}

// The user's own "plugin.ini", in our folder of the user's application data folder; with
// `makeFolder`, that folder is made where it is missing. False when the shell has no such folder.
bool GetUserSettingsPath(char (&userSettingsPath)[UserSettingsPathSize], bool makeFolder)
{
    if (SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, userSettingsPath) != S_OK) {
        return false;
    }
    userSettingsPath[MAX_PATH - 1] = '\0';
    lstrcatA(userSettingsPath, UserSettingsFolderName);
    if (makeFolder) {
        CreateDirectoryA(userSettingsPath, nullptr);
    }
    lstrcatA(userSettingsPath, UserSettingsFileName);
    return true;
}

// Reads each switch from `path`, keeping the value it has where the file lacks its key.
void ReadSwitches(const char* path)
{
    for (const StoredSwitch& stored : StoredSwitches) {
        *stored.value = static_cast<int32_t>(GetPrivateProfileIntA(PluginTitle, stored.key, *stored.value, path));
    }
}

// Writes both switches to `path`; false when a write failed.
bool WriteSwitches(const char* path)
{
    bool written = true;
    for (const StoredSwitch& stored : StoredSwitches) {
        char value[DecimalTextSize];
        FormatSignedDecimal(*stored.value, value);
        written = WritePrivateProfileStringA(PluginTitle, stored.key, value, path) != FALSE && written;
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
    char settingsPath[SettingsPathSize];
    if (GetSettingsPath(settingsPath)) {
        ReadSwitches(settingsPath);
    }
    char userSettingsPath[UserSettingsPathSize];
    if (GetUserSettingsPath(userSettingsPath, false)) {
        ReadSwitches(userSettingsPath);
    }
}

// A player that runs as a normal user cannot write below Program Files: then the switches go to the
// user's own copy. Once they could be written beside the library, that copy goes, so that a stale
// one never wins at a later start.
void SaveSettings()
{
    char settingsPath[SettingsPathSize];
    // Without a sound path beside the library, a guessed place could overwrite another program's file.
    bool savedBesideLibrary = GetSettingsPath(settingsPath) && WriteSwitches(settingsPath);
    char userSettingsPath[UserSettingsPathSize];
    if (!GetUserSettingsPath(userSettingsPath, !savedBesideLibrary)) {
        return;
    }
    if (savedBesideLibrary) {
        WritePrivateProfileStringA(PluginTitle, nullptr, nullptr, userSettingsPath);
    } else {
        WriteSwitches(userSettingsPath);
    }
}

INT_PTR CALLBACK ConfigDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        CheckDlgButton(dialog, ENABLE_PLUG_IN_BOX_ID, EnablePlugIn != 0 ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, RUN_ON_START_UP_BOX_ID, RunOnStartUp != 0 ? BST_CHECKED : BST_UNCHECKED);
    } else if (message == WM_COMMAND) {
        WORD command = LOWORD(wParam);
        if (command == APPLY_BUTTON_ID || command == IDOK) {
            EnablePlugIn = IsDlgButtonChecked(dialog, ENABLE_PLUG_IN_BOX_ID) != 0 ? 1 : 0;
            RunOnStartUp = IsDlgButtonChecked(dialog, RUN_ON_START_UP_BOX_ID) != 0 ? 1 : 0;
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

    char moduleFileName[ModuleFileNameSize];
    // A failed or cut-short name shows none rather than a wrong one.
    DWORD moduleFileNameLength = GetWholeModuleFileName(moduleFileName, ModuleFileNameSize);
    const char* fileNamePart =
        moduleFileName + DirectoryPartLength(moduleFileName, moduleFileNameLength, AnsiLeadBytes);
    Plugin.description = DescriptionBuffer;
    BuildDescription(DescriptionBuffer, DescriptionBufferSize, PluginTitle, fileNamePart);

    LoadSettings();

    MiniBrowserWindow = FindWindowA(nullptr, MiniBrowserTitle);
    if (RunOnStartUp == 1 && !IsWindowVisible(MiniBrowserWindow)) {
        SendMessageA(Plugin.hostWindow, WM_USER, 0, HostMsgOpenMiniBrowser);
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

void PluginConfig()
{
    DialogBoxParamA(Plugin.moduleInstance, MAKEINTRESOURCEA(CONFIG_DIALOG_ID), Plugin.hostWindow, ConfigDialogProc, 0);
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
    KillTimer(Plugin.hostWindow, FollowTimerId);
    FollowerRunning = false;
    RemoveHostWindowHook();
    SaveSettings();
}

}  // namespace
