#include "PlugMain.h"

#include <windows.h>
#include <shellapi.h>

#include <string.h>

#include "ConfigDialog.h"
#include "MakerAddresses.h"
#include "PlugText.h"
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
const char FallbackPageTail[] = "\\temp\\index.html";
const size_t FallbackPageTailLength = sizeof FallbackPageTail - 1;
const char SettingsFileName[] = "plugin.ini";

const DWORD ModuleFileNameSize = 512;
const DWORD SettingsPathSize = 261;  // MAX_PATH and its NUL
const UINT WindowsDirectorySize = 1024;

// The ANSI code page's double-byte lead bytes, read once at init; null while double-byte support
// is off.
LeadByteSet AnsiLeadByteSet;
const LeadByteSet* AnsiLeadBytes;

// Set while the follower may run: from init until quit. A hook that quit had to leave in another
// window procedure's chain then only passes messages on.
bool FollowerRunning;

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

// Copies the Windows directory into `directory` and returns its length; 0 when the call fails or
// the directory does not fit (the call then reports the size it needs instead).
UINT GetWindowsDir(char (&directory)[WindowsDirectorySize])
{
    UINT length = GetWindowsDirectoryA(directory, WindowsDirectorySize);
    return length < WindowsDirectorySize ? length : 0;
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

bool PostFolderPage()
{
    Text& posted = NextPostedPage();
    if (LastPageAddress.length > static_cast<size_t>(-1) / 3 || !TextReserve(posted, LastPageAddress.length * 3)) {
        return false;
    }
    posted.length = EscapeAddress(LastPageAddress.bytes, LastPageAddress.length, posted.bytes);
    posted.bytes[posted.length] = '\0';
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

bool PostFallbackPage()
{
    char windowsDirectory[WindowsDirectorySize];
    UINT windowsDirectoryLength = GetWindowsDir(windowsDirectory);
    // The posted address is "file:///" + FallbackPagePath, so the path is built inside it.
    Text& posted = NextPostedPage();
    if (!TextAssign(posted, AddressPrefix, AddressPrefixLength) ||
        !TextAppend(posted, windowsDirectory, windowsDirectoryLength) ||
        !TextAppend(posted, FallbackPageTail, FallbackPageTailLength)) {
        return false;
    }
    WriteFallbackPage(posted.bytes + AddressPrefixLength);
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
    return CallWindowProcA(PreviousWindowProc, window, message, wParam, lParam);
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

void LoadSettings()
{
    char settingsPath[SettingsPathSize];
    if (!GetSettingsPath(settingsPath)) {
        EnablePlugIn = 1;
        RunOnStartUp = 0;
        return;
    }
    EnablePlugIn = static_cast<int32_t>(GetPrivateProfileIntA(PluginTitle, "EnablePlugIn", 1, settingsPath));
    RunOnStartUp = static_cast<int32_t>(GetPrivateProfileIntA(PluginTitle, "RunOnStartUp", 0, settingsPath));
}

void SaveSettings()
{
    char settingsPath[SettingsPathSize];
    if (!GetSettingsPath(settingsPath)) {
        return;  // nowhere sound to write; a guessed place could overwrite another program's file
    }
    char value[DecimalTextSize];
    FormatSignedDecimal(EnablePlugIn, value);
    WritePrivateProfileStringA(PluginTitle, "EnablePlugIn", value, settingsPath);
    FormatSignedDecimal(RunOnStartUp, value);
    WritePrivateProfileStringA(PluginTitle, "RunOnStartUp", value, settingsPath);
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
    PreviousWindowProc = reinterpret_cast<WNDPROC>(GetWindowLongA(Plugin.hostWindow, GWL_WNDPROC));
    if (SetWindowLongA(Plugin.hostWindow, GWL_WNDPROC, reinterpret_cast<LONG>(HostWindowHook)) == 0) {
        PreviousWindowProc = nullptr;  // not installed: nothing to take out at quit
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
    if (PreviousWindowProc == nullptr) {
        return;
    }
    if (reinterpret_cast<WNDPROC>(GetWindowLongA(Plugin.hostWindow, GWL_WNDPROC)) == HostWindowHook) {
        SetWindowLongA(Plugin.hostWindow, GWL_WNDPROC, reinterpret_cast<LONG>(PreviousWindowProc));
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
