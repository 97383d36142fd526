#include "PagesWindow.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LibraryWalk.h"
#include "PagesWindowIds.h"
#include "TagLibReader.h"
#include "TypedFolder.h"
#include "WideText.h"
#include "WindowsFiles.h"

namespace {

// What the worker tells the window, posted so that the window reads it on its own thread.
const UINT ProgressMessage = WM_APP + 1;
const UINT DoneMessage = WM_APP + 2;
// The folders that pages were made in, most recent first, in the user's own application data.
const wchar_t RememberedFoldersFile[] = L"\\Morvandel Tessaline\\pages-folders.txt";
const size_t RememberedFoldersLimit = 20;

// The window's calls, taken from their DLLs when the window opens: a run from a console loads none
// of them, and starts as it did before the program had a window (under Wine, user32 alone costs a
// program tens of milliseconds and megabytes as it starts).
struct WindowCalls {
    decltype(&::GetDlgItem) GetDlgItem;
    decltype(&::GetWindowTextLengthW) GetWindowTextLengthW;
    decltype(&::GetWindowTextW) GetWindowTextW;
    decltype(&::EnableWindow) EnableWindow;
    decltype(&::SetDlgItemTextW) SetDlgItemTextW;
    decltype(&::SendDlgItemMessageW) SendDlgItemMessageW;
    decltype(&::ShowWindow) ShowWindow;
    decltype(&::MessageBoxW) MessageBoxW;
    decltype(&::PostMessageW) PostMessageW;
    decltype(&::SendMessageW) SendMessageW;
    decltype(&::EndDialog) EndDialog;
    decltype(&::DialogBoxParamW) DialogBoxParamW;
    decltype(&::SHBrowseForFolderW) SHBrowseForFolderW;
    decltype(&::SHGetPathFromIDListW) SHGetPathFromIDListW;
    decltype(&::ShellExecuteW) ShellExecuteW;
    decltype(&::SHGetFolderPathW) SHGetFolderPathW;
    decltype(&::CoTaskMemFree) CoTaskMemFree;
    decltype(&::OleInitialize) OleInitialize;
    decltype(&::OleUninitialize) OleUninitialize;
    decltype(&::InitCommonControlsEx) InitCommonControlsEx;
};
WindowCalls Calls;

template <typename Function> bool Take(HMODULE dll, const char* name, Function& function)
{
    function =
        dll != nullptr ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(dll, name))) : nullptr;
    return function != nullptr;
}

// A system DLL from the system folder, never one that lies beside the program.
HMODULE LoadSystemDll(const wchar_t* name)
{
    wchar_t folder[MAX_PATH] = L"";
    UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return nullptr;
    }
    return LoadLibraryW((std::wstring(folder, length) + L"\\" + name).c_str());
}

bool TakeWindowCalls()
{
    HMODULE user32 = LoadSystemDll(L"user32.dll");
    HMODULE shell32 = LoadSystemDll(L"shell32.dll");
    HMODULE ole32 = LoadSystemDll(L"ole32.dll");
    // By name: the manifest's activation context leads it to common controls 6.
    HMODULE comctl32 = LoadLibraryW(L"comctl32.dll");
    return Take(user32, "GetDlgItem", Calls.GetDlgItem) &&
        Take(user32, "GetWindowTextLengthW", Calls.GetWindowTextLengthW) &&
        Take(user32, "GetWindowTextW", Calls.GetWindowTextW) && Take(user32, "EnableWindow", Calls.EnableWindow) &&
        Take(user32, "SetDlgItemTextW", Calls.SetDlgItemTextW) &&
        Take(user32, "SendDlgItemMessageW", Calls.SendDlgItemMessageW) &&
        Take(user32, "ShowWindow", Calls.ShowWindow) && Take(user32, "MessageBoxW", Calls.MessageBoxW) &&
        Take(user32, "PostMessageW", Calls.PostMessageW) && Take(user32, "SendMessageW", Calls.SendMessageW) &&
        Take(user32, "EndDialog", Calls.EndDialog) && Take(user32, "DialogBoxParamW", Calls.DialogBoxParamW) &&
        Take(shell32, "SHBrowseForFolderW", Calls.SHBrowseForFolderW) &&
        Take(shell32, "SHGetPathFromIDListW", Calls.SHGetPathFromIDListW) &&
        Take(shell32, "ShellExecuteW", Calls.ShellExecuteW) &&
        Take(shell32, "SHGetFolderPathW", Calls.SHGetFolderPathW) &&
        Take(ole32, "CoTaskMemFree", Calls.CoTaskMemFree) && Take(ole32, "OleInitialize", Calls.OleInitialize) &&
        Take(ole32, "OleUninitialize", Calls.OleUninitialize) &&
        Take(comctl32, "InitCommonControlsEx", Calls.InitCommonControlsEx);
}

// ---- The folders remembered for this user

std::wstring RememberedFoldersPath(bool makeFolder)
{
    wchar_t appData[MAX_PATH] = L"";
    if (Calls.SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData) != S_OK) {
        return L"";
    }
    std::wstring path = appData + std::wstring(RememberedFoldersFile);
    if (makeFolder) {
        CreateDirectoryW(path.substr(0, path.find_last_of(L'\\')).c_str(), nullptr);
    }
    return path;
}

// The file is UTF-16 with its byte order mark, a folder a line, so that the uninstaller's script
// reads it as it is.
std::vector<std::wstring> ReadRememberedFolders()
{
    std::vector<std::wstring> folders;
    WindowsFiles files;
    std::string bytes, error;
    std::wstring path = RememberedFoldersPath(false);
    if (path.empty() || !files.Read(path, 64 * 1024, bytes, error) || bytes.compare(0, 2, "\xFF\xFE") != 0) {
        return folders;
    }
    std::wstring text;
    for (size_t at = 2; at + 1 < bytes.size(); at += 2) {
        text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[at]) |
                                     static_cast<unsigned char>(bytes[at + 1]) << 8);
    }
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(L'\n', at);
        std::wstring line = text.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at);
        at = end == std::wstring::npos ? text.size() : end + 1;
        if (!line.empty() && line.back() == L'\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            folders.push_back(line);
        }
    }
    return folders;
}

// Puts `folder` first, or takes it out with `forget`.
void RememberFolder(const std::wstring& folder, bool forget)
{
    std::vector<std::wstring> folders = ReadRememberedFolders();
    std::vector<std::wstring> kept;
    if (!forget) {
        kept.push_back(folder);
    }
    for (const std::wstring& known : folders) {
        if (CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, known.c_str(), -1, folder.c_str(), -1) != CSTR_EQUAL &&
            kept.size() < RememberedFoldersLimit) {
            kept.push_back(known);
        }
    }
    std::string bytes = "\xFF\xFE";
    for (const std::wstring& known : kept) {
        for (wchar_t c : known + L"\r\n") {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>(c >> 8);
        }
    }
    std::wstring path = RememberedFoldersPath(true);
    std::string error;
    WindowsFiles files;
    if (!path.empty()) {
        files.Put(path, bytes, true, error);
    }
}

// ---- The work, on a thread of its own

struct Work {
    HWND window = nullptr;
    std::wstring folder;
    WalkOptions options;
    volatile LONG cancelled = 0;
    volatile LONG progressPending = 0;

    // Read by the window when it handles a progress message; written by the worker.
    CRITICAL_SECTION lock;
    std::wstring current;
    WalkCounts counts;
    std::vector<std::wstring> failures;
};

class WindowEvents : public WalkEvents {
public:
    explicit WindowEvents(Work& work)
        : work_(work)
    {
    }

    void FolderStarted(const std::wstring& folder) override
    {
        EnterCriticalSection(&work_.lock);
        work_.current = folder;
        LeaveCriticalSection(&work_.lock);
        Tell();
    }
    void FolderDone(const std::wstring&, FolderAction, const WalkCounts& counts) override
    {
        EnterCriticalSection(&work_.lock);
        work_.counts = counts;
        LeaveCriticalSection(&work_.lock);
        Tell();
    }
    void FolderFailed(const std::wstring& folder, const std::string& error, const WalkCounts& counts) override
    {
        EnterCriticalSection(&work_.lock);
        work_.counts = counts;
        work_.failures.push_back(folder + L": " + Widen(error, CP_UTF8));
        LeaveCriticalSection(&work_.lock);
        Tell();
    }
    bool Cancelled() override { return work_.cancelled != 0; }

private:
    // One progress message waits at a time: the window shows the latest state when it gets to it.
    void Tell()
    {
        if (InterlockedExchange(&work_.progressPending, 1) == 0) {
            Calls.PostMessageW(work_.window, ProgressMessage, 0, 0);
        }
    }

    Work& work_;
};

DWORD WINAPI RunWork(void* parameter)
{
    Work& work = *static_cast<Work*>(parameter);
    try {
        WindowsFiles files;
        TagLibReader tags;
        WindowEvents events(work);
        WalkCounts counts = WalkLibrary(work.folder, work.options, files, tags, events);
        EnterCriticalSection(&work.lock);
        work.counts = counts;
        LeaveCriticalSection(&work.lock);
    } catch (const std::exception& failure) {
        EnterCriticalSection(&work.lock);
        work.failures.push_back(work.folder + L": " + Widen(failure.what(), CP_UTF8));
        ++work.counts.failed;
        LeaveCriticalSection(&work.lock);
    }
    Calls.PostMessageW(work.window, DoneMessage, 0, 0);
    return 0;
}

// ---- The window

struct WindowState {
    Work* work = nullptr;  // while pages are made or removed
    HANDLE worker = nullptr;
    int status = 0;
    std::wstring lastRunFolder;  // the music folder of the run that ended last, which "Open" opens
    bool closeWhenDone = false;  // the close box was answered Yes during a run
};

WindowState State;

std::wstring ControlText(HWND dialog, int id)
{
    HWND control = Calls.GetDlgItem(dialog, id);
    int length = Calls.GetWindowTextLengthW(control);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    Calls.GetWindowTextW(control, &text[0], length + 1);
    text.resize(static_cast<size_t>(length));
    return text;
}

// Moves the focus as the dialog manager does, so that the default button's frame follows it.
void FocusControl(HWND dialog, int id)
{
    Calls.SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Calls.GetDlgItem(dialog, id)), TRUE);
}

void ShowWorking(HWND dialog, bool working)
{
    for (int id : {PAGES_FOLDER_ID, PAGES_BROWSE_ID, PAGES_MAKE_ID, PAGES_REMOVE_ID}) {
        Calls.EnableWindow(Calls.GetDlgItem(dialog, id), !working);
    }
    Calls.SetDlgItemTextW(dialog, IDCANCEL, working ? L"&Cancel" : L"&Close");
    Calls.SendDlgItemMessageW(dialog, PAGES_PROGRESS_ID, PBM_SETMARQUEE, working ? TRUE : FALSE, 50);
    Calls.ShowWindow(Calls.GetDlgItem(dialog, PAGES_PROGRESS_ID), working ? SW_SHOW : SW_HIDE);
    if (working) {
        FocusControl(dialog, IDCANCEL);
    }
}

void StartWork(HWND dialog, bool removing)
{
    // As typed or pasted: Explorer's "Copy as path" puts the folder in quotes.
    const std::wstring folder = FolderFromTyped(ControlText(dialog, PAGES_FOLDER_ID));
    std::wstring refusal;
    if (folder.empty()) {
        refusal = L"Type the full name of your music folder, or choose Browse...";
    } else if (!IsFullFolderPath(folder)) {
        refusal = L"\"" + folder +
            L"\" is not the full name of a folder.\n\nType it with its drive (C:\\Music) or "
            L"its share (\\\\server\\music), or choose Browse...";
    } else if (!IsExistingFolder(folder)) {
        refusal = L"There is no folder \"" + folder + L"\".\n\nType the name of your music folder, or choose Browse...";
    }
    if (!refusal.empty()) {
        Calls.MessageBoxW(dialog, refusal.c_str(), L"Make album pages", MB_OK | MB_ICONEXCLAMATION);
        FocusControl(dialog, PAGES_FOLDER_ID);
        return;
    }
    // Removing asks first, with No as the answer that Enter gives.
    const std::wstring question = L"Remove the pages that this program made in \"" + folder +
        L"\" and in the folders below it?\n\nYour own pages, and pages that you have edited, stay.";
    if (removing &&
        Calls.MessageBoxW(dialog, question.c_str(), L"Remove my pages", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) !=
            IDYES) {
        return;
    }
    Work* work = new Work;
    InitializeCriticalSection(&work->lock);
    work->window = dialog;
    work->folder = folder;
    work->options.removing = removing;
    Calls.SendDlgItemMessageW(dialog, PAGES_FAILURES_ID, LB_RESETCONTENT, 0, 0);
    Calls.SetDlgItemTextW(dialog, PAGES_COUNTS_ID,
                          removing ? L"Removing the pages that this program made..." : L"Making pages...");
    Calls.EnableWindow(Calls.GetDlgItem(dialog, PAGES_OPEN_ID), FALSE);
    State.work = work;
    State.worker = CreateThread(nullptr, 0, RunWork, work, 0, nullptr);
    if (State.worker == nullptr) {
        DeleteCriticalSection(&work->lock);
        delete work;
        State.work = nullptr;
        return;
    }
    ShowWorking(dialog, true);
}

// "1 folder", "1,531 folders": the digits grouped as the user's locale groups them.
std::wstring Counted(int count, const wchar_t* one, const wchar_t* many)
{
    wchar_t separator[8] = L",", grouping[16] = L"3;0", grouped[64] = L"";
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, sizeof separator / sizeof separator[0]);
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SGROUPING, grouping, sizeof grouping / sizeof grouping[0]);
    NUMBERFMTW format = {};
    format.Grouping = static_cast<UINT>(grouping[0] >= L'0' && grouping[0] <= L'9' ? grouping[0] - L'0' : 3);
    format.lpDecimalSep = const_cast<wchar_t*>(L".");
    format.lpThousandSep = separator;
    format.NegativeOrder = 1;
    const std::wstring digits = std::to_wstring(count);
    std::wstring number = GetNumberFormatW(LOCALE_USER_DEFAULT, 0, digits.c_str(), &format, grouped,
                                           sizeof grouped / sizeof grouped[0]) > 0
        ? grouped
        : digits;
    return number + L" " + (count == 1 ? one : many);
}

void ShowProgress(HWND dialog, bool done)
{
    Work& work = *State.work;
    InterlockedExchange(&work.progressPending, 0);
    // Only the failures that the list does not show yet are taken.
    LRESULT listed = Calls.SendDlgItemMessageW(dialog, PAGES_FAILURES_ID, LB_GETCOUNT, 0, 0);
    size_t shown = static_cast<size_t>(listed > 0 ? listed : 0);
    EnterCriticalSection(&work.lock);
    std::wstring current = work.current;
    WalkCounts counts = work.counts;
    std::vector<std::wstring> failures(
        work.failures.begin() + static_cast<ptrdiff_t>(std::min(shown, work.failures.size())), work.failures.end());
    LeaveCriticalSection(&work.lock);
    std::wstring status = L"Reading " + current;
    if (done) {
        status = std::wstring(work.cancelled ? L"Cancelled after " : L"Done: ") +
            Counted(counts.foldersSeen, L"folder", L"folders") + L" read, " +
            Counted(counts.albumFolders, L"album folder", L"album folders") + L".";
    }
    Calls.SetDlgItemTextW(dialog, PAGES_STATUS_ID, status.c_str());
    Calls.SetDlgItemTextW(dialog, PAGES_COUNTS_ID, Widen(SummaryLine(counts), CP_UTF8).c_str());
    for (const std::wstring& failure : failures) {
        Calls.SendDlgItemMessageW(dialog, PAGES_FAILURES_ID, LB_ADDSTRING, 0,
                                  reinterpret_cast<LPARAM>(failure.c_str()));
    }
}

void FinishWork(HWND dialog)
{
    ShowProgress(dialog, true);
    WaitForSingleObject(State.worker, INFINITE);
    CloseHandle(State.worker);
    Work* work = State.work;
    if (work->counts.failed > 0) {
        State.status = 1;
    }
    if (!work->cancelled) {
        RememberFolder(work->folder, work->options.removing);
    }
    State.lastRunFolder = work->folder;
    State.work = nullptr;
    State.worker = nullptr;
    DeleteCriticalSection(&work->lock);
    delete work;
    ShowWorking(dialog, false);
    if (State.closeWhenDone) {
        Calls.EndDialog(dialog, 0);
        return;
    }
    Calls.EnableWindow(Calls.GetDlgItem(dialog, PAGES_OPEN_ID), TRUE);
    FocusControl(dialog, PAGES_OPEN_ID);
}

int CALLBACK BrowseCallback(HWND browser, UINT message, LPARAM, LPARAM start)
{
    if (message == BFFM_INITIALIZED && start != 0) {
        Calls.SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, start);
    }
    return 0;
}

void Browse(HWND dialog)
{
    std::wstring current = ControlText(dialog, PAGES_FOLDER_ID);
    wchar_t chosen[MAX_PATH] = L"";
    BROWSEINFOW browse = {};
    browse.hwndOwner = dialog;
    browse.pszDisplayName = chosen;
    browse.lpszTitle = L"Choose the music folder to make album pages for:";
    // The newer, resizable look where the system has it; the folder picker of every Windows from XP on.
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    browse.lpfn = BrowseCallback;
    browse.lParam = reinterpret_cast<LPARAM>(current.c_str());
    LPITEMIDLIST item = Calls.SHBrowseForFolderW(&browse);
    if (item != nullptr) {
        if (Calls.SHGetPathFromIDListW(item, chosen)) {
            Calls.SetDlgItemTextW(dialog, PAGES_FOLDER_ID, chosen);
        }
        Calls.CoTaskMemFree(item);
    }
    FocusControl(dialog, PAGES_MAKE_ID);
}

INT_PTR CALLBACK PagesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        std::vector<std::wstring> folders = ReadRememberedFolders();
        wchar_t music[MAX_PATH] = L"";
        if (!folders.empty()) {
            Calls.SetDlgItemTextW(dialog, PAGES_FOLDER_ID, folders.front().c_str());
        } else if (Calls.SHGetFolderPathW(nullptr, CSIDL_MYMUSIC, nullptr, SHGFP_TYPE_CURRENT, music) == S_OK &&
                   IsExistingFolder(music)) {
            // At the first start, the user's own Music folder.
            Calls.SetDlgItemTextW(dialog, PAGES_FOLDER_ID, music);
        }
        Calls.ShowWindow(Calls.GetDlgItem(dialog, PAGES_PROGRESS_ID), SW_HIDE);
        return TRUE;
    }
    case ProgressMessage:
        if (State.work != nullptr) {
            ShowProgress(dialog, false);
        }
        return TRUE;
    case DoneMessage:
        if (State.work != nullptr) {
            FinishWork(dialog);
        }
        return TRUE;
    case WM_CLOSE: {
        // The close box during a run asks, and closes once the folder at hand is done; Escape and
        // Cancel only cancel.
        if (State.work == nullptr) {
            Calls.EndDialog(dialog, 0);
            return TRUE;
        }
        if (State.closeWhenDone) {
            return TRUE;  // asked already: it closes when the folder at hand is done
        }
        bool stop = Calls.MessageBoxW(dialog, L"Stop after the folder at hand, and close?", L"Stop and close",
                                      MB_YESNO | MB_ICONQUESTION) == IDYES;
        if (stop && State.work == nullptr) {
            Calls.EndDialog(dialog, 0);  // the run ended while the question stood
        } else if (stop) {
            State.closeWhenDone = true;
            InterlockedExchange(&State.work->cancelled, 1);
            Calls.SetDlgItemTextW(dialog, PAGES_STATUS_ID, L"Stopping after this folder, then closing...");
        }
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case PAGES_BROWSE_ID:
            Browse(dialog);
            return TRUE;
        case PAGES_MAKE_ID:
        case PAGES_REMOVE_ID:
            if (State.work == nullptr) {
                StartWork(dialog, LOWORD(wParam) == PAGES_REMOVE_ID);
            }
            return TRUE;
        case PAGES_OPEN_ID:
            // The folder of the run that ended, as a folder: never what the field holds by now, which
            // may name a program.
            if (!State.lastRunFolder.empty() && IsExistingFolder(State.lastRunFolder)) {
                Calls.ShellExecuteW(dialog, L"explore", State.lastRunFolder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
            }
            return TRUE;
        case IDCANCEL:
            if (State.work != nullptr) {
                // Stops after the folder at hand, which is never left half-written.
                InterlockedExchange(&State.work->cancelled, 1);
                Calls.SetDlgItemTextW(dialog, PAGES_STATUS_ID, L"Stopping after this folder...");
            } else {
                Calls.EndDialog(dialog, 0);
            }
            return TRUE;
        }
        break;
    }
    return FALSE;
}

}  // namespace

int RunPagesWindow()
{
    if (!TakeWindowCalls()) {
        return 1;
    }
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    Calls.InitCommonControlsEx(&controls);
    // The folder picker's newer look needs a single-threaded apartment.
    Calls.OleInitialize(nullptr);
    Calls.DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(PAGES_DIALOG_ID), nullptr, PagesDialogProc, 0);
    Calls.OleUninitialize();
    return State.status;
}
