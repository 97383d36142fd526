// The page maker's window: the dialog procedure, its layout as it is resized, and the start and
// end of a run. One unit, since each message of the dialog reads and changes the same state.
#include "PagesWindow.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LibraryWalk.h"
#include "FailuresList.h"
#include "PagesWindowIds.h"
#include "PagesWindowText.h"
#include "RememberedFoldersFile.h"
#include "TagLibReader.h"
#include "TypedFolder.h"
#include "WideText.h"
#include "WindowWork.h"
#include "WindowsFiles.h"

namespace {

// How far the run got is shown on a timer: the system makes a timer's message only when no input
// waits, so a run of hundreds of folders a second never holds up a key or a click (a posted
// message would go before them).
const UINT_PTR ProgressTimer = 1;
const UINT ProgressIntervalMs = 100;

// The caption of the question that the remove button asks, as the button says it.
const wchar_t RemoveCaption[] = L"Remove this program's pages";

// ---- The window

// Where a control goes as the window is resized: it keeps its distance to the left and top edges,
// and grows with the window or moves with its right or bottom edge.
enum Anchor { Fixed = 0, GrowsWide = 1, GrowsTall = 2, MovesRight = 4, MovesDown = 8 };

struct ControlPlace {
    int id;
    int anchor;
    RECT start;  // in the client area of the window at its first size
};

struct WindowState {
    Work* work = nullptr;  // while pages are made or removed
    HANDLE worker = nullptr, counter = nullptr;
    int status = 0;
    std::wstring lastRunFolder;  // the music folder of the run that ended last, which "Open" opens
    bool closeWhenDone = false;  // the close box was answered Yes during a run
    SIZE startClient = {0, 0};  // the client area's first size, which layouts start from
    SIZE minimumWindow = {0, 0};  // the window's first size: it is never made smaller
    std::vector<ControlPlace> places;
};

WindowState State;

const ControlPlace Anchors[] = {
    {PAGES_INTRO_ID, GrowsWide, {}},
    {PAGES_FOLDER_LABEL_ID, GrowsWide, {}},
    {PAGES_FOLDER_ID, GrowsWide, {}},
    {PAGES_BROWSE_ID, MovesRight, {}},
    {PAGES_MAKE_ID, Fixed, {}},
    {PAGES_REMOVE_ID, Fixed, {}},
    {IDCANCEL, MovesRight, {}},
    {PAGES_PROGRESS_ID, GrowsWide, {}},
    {PAGES_SHARE_ID, MovesRight, {}},
    {PAGES_STATUS_ID, GrowsWide, {}},
    {PAGES_COUNTS_ID, GrowsWide, {}},
    {PAGES_FAILURES_LABEL_ID, GrowsWide, {}},
    {PAGES_FAILURES_ID, GrowsWide | GrowsTall, {}},
    {PAGES_OPEN_ID, MovesDown, {}},
};

void NoteLayout(HWND dialog)
{
    RECT client, window;
    GetClientRect(dialog, &client);
    GetWindowRect(dialog, &window);
    State.startClient = {client.right, client.bottom};
    State.minimumWindow = {window.right - window.left, window.bottom - window.top};
    State.places.clear();
    for (ControlPlace place : Anchors) {
        HWND control = GetDlgItem(dialog, place.id);
        GetWindowRect(control, &place.start);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place.start), 2);
        State.places.push_back(place);
    }
}

void Layout(HWND dialog, int width, int height)
{
    if (State.places.empty()) {
        return;
    }
    const int wider = std::max(0, width - static_cast<int>(State.startClient.cx));
    const int taller = std::max(0, height - static_cast<int>(State.startClient.cy));
    HDWP moves = BeginDeferWindowPos(static_cast<int>(State.places.size()));
    for (const ControlPlace& place : State.places) {
        RECT at = place.start;
        if (place.anchor & MovesRight) {
            OffsetRect(&at, wider, 0);
        }
        if (place.anchor & MovesDown) {
            OffsetRect(&at, 0, taller);
        }
        if (place.anchor & GrowsWide) {
            at.right += wider;
        }
        if (place.anchor & GrowsTall) {
            at.bottom += taller;
        }
        if (moves != nullptr) {
            moves = DeferWindowPos(moves, GetDlgItem(dialog, place.id), nullptr, at.left, at.top, at.right - at.left,
                                   at.bottom - at.top, SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    if (moves != nullptr) {
        EndDeferWindowPos(moves);
    }
    // The texts that shorten a path redraw in full at their new width.
    InvalidateRect(dialog, nullptr, TRUE);
}

std::wstring ControlText(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(control, &text[0], length + 1);
    text.resize(static_cast<size_t>(length));
    return text;
}

// Moves the focus as the dialog manager does, so that the default button's frame follows it.
void FocusControl(HWND dialog, int id)
{
    SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, id)), TRUE);
}

// "1,531": the digits grouped as the user's locale groups them.
std::wstring GroupedNumber(int number)
{
    wchar_t separator[8] = L",", grouping[16] = L"3;0", grouped[64] = L"";
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, sizeof separator / sizeof separator[0]);
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SGROUPING, grouping, sizeof grouping / sizeof grouping[0]);
    NUMBERFMTW format = {};
    format.Grouping = static_cast<UINT>(grouping[0] >= L'0' && grouping[0] <= L'9' ? grouping[0] - L'0' : 3);
    format.lpDecimalSep = const_cast<wchar_t*>(L".");
    format.lpThousandSep = separator;
    format.NegativeOrder = 1;
    format.LeadingZero = 1;  // else a zero is written as nothing at all
    const std::wstring digits = std::to_wstring(number);
    return GetNumberFormatW(LOCALE_USER_DEFAULT, 0, digits.c_str(), &format, grouped,
                            sizeof grouped / sizeof grouped[0]) > 0
        ? grouped
        : digits;
}

// The bar runs as a marquee until the count of album folders is known, then shows the share done.
void ShowShareDone(HWND dialog, int done, int total)
{
    HWND bar = GetDlgItem(dialog, PAGES_PROGRESS_ID);
    LONG_PTR style = GetWindowLongPtrW(bar, GWL_STYLE);
    bool marquee = total < 0;
    if (((style & PBS_MARQUEE) != 0) != marquee) {
        SetWindowLongPtrW(bar, GWL_STYLE, marquee ? style | PBS_MARQUEE : style & ~static_cast<LONG_PTR>(PBS_MARQUEE));
        SendMessageW(bar, PBM_SETMARQUEE, marquee ? TRUE : FALSE, 50);
    }
    std::wstring share;
    if (!marquee) {
        SendMessageW(bar, PBM_SETRANGE32, 0, std::max(total, 1));
        SendMessageW(bar, PBM_SETPOS, total == 0 ? 1 : std::min(done, total), 0);
        share = ShareDoneText(done, total, GroupedNumber);
    }
    SetDlgItemTextW(dialog, PAGES_SHARE_ID, share.c_str());
}

void ShowWorking(HWND dialog, bool working)
{
    for (int id : {PAGES_FOLDER_ID, PAGES_BROWSE_ID, PAGES_MAKE_ID, PAGES_REMOVE_ID}) {
        EnableWindow(GetDlgItem(dialog, id), !working);
    }
    SetDlgItemTextW(dialog, IDCANCEL, working ? L"&Cancel" : L"&Close");
    if (working) {
        ShowShareDone(dialog, 0, -1);
    } else {
        SetDlgItemTextW(dialog, PAGES_SHARE_ID, L"");
        SendDlgItemMessageW(dialog, PAGES_PROGRESS_ID, PBM_SETMARQUEE, FALSE, 0);
    }
    ShowWindow(GetDlgItem(dialog, PAGES_PROGRESS_ID), working ? SW_SHOW : SW_HIDE);
    if (working) {
        FocusControl(dialog, IDCANCEL);
    }
}

// The folder in the field, taken as Make pages takes it (as typed or pasted: Explorer's "Copy as
// path" puts it in quotes), and written back so, so that the field shows what is used.
std::wstring TakeTypedFolder(HWND dialog)
{
    const std::wstring typed = ControlText(dialog, PAGES_FOLDER_ID);
    const std::wstring folder = FolderFromTyped(typed);
    if (folder != typed) {
        SetDlgItemTextW(dialog, PAGES_FOLDER_ID, folder.c_str());
    }
    return folder;
}

// The results of a run (its line, counts and list) and the Open button belong to its folder.
void ClearResults(HWND dialog)
{
    ClearFailures(dialog);
    SetDlgItemTextW(dialog, PAGES_STATUS_ID, L"");
    SetDlgItemTextW(dialog, PAGES_COUNTS_ID, L"");
    EnableWindow(GetDlgItem(dialog, PAGES_OPEN_ID), FALSE);
    State.lastRunFolder.clear();
}

void StartWork(HWND dialog, bool removing)
{
    const std::wstring folder = TakeTypedFolder(dialog);
    // A path stands on a line of its own: within a sentence the message box breaks it at its
    // blanks like any words.
    std::wstring refusal;
    if (folder.empty()) {
        refusal = L"Type the full name of your music folder, or choose Browse...";
    } else if (!IsFullFolderPath(folder)) {
        refusal = L"This is not the full name of a folder:\n\n" + folder +
            L"\n\nType it with its drive (C:\\Music) or its share (\\\\server\\music), or choose Browse...";
    } else if (!IsExistingFolder(folder)) {
        refusal =
            L"There is no such folder:\n\n" + folder + L"\n\nType the name of your music folder, or choose Browse...";
    }
    if (!refusal.empty()) {
        MessageBoxW(dialog, refusal.c_str(), L"Make album pages", MB_OK | MB_ICONEXCLAMATION);
        FocusControl(dialog, PAGES_FOLDER_ID);
        return;
    }
    // Removing asks first, with No as the answer that Enter gives.
    const std::wstring question = L"Remove the album pages, and the page of the whole library with its small covers, "
                                  L"that this program made in this folder and in the folders below it?\n\n" +
        folder + L"\n\nYour own pages, and pages that you have edited, stay.";
    if (removing &&
        MessageBoxW(dialog, question.c_str(), RemoveCaption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
        return;
    }
    Work* work = new Work;
    InitializeCriticalSection(&work->lock);
    work->window = dialog;
    work->folder = folder;
    work->options.removing = removing;
    ClearResults(dialog);
    SetDlgItemTextW(dialog, PAGES_COUNTS_ID,
                    removing ? L"Removing the pages that this program made..." : L"Making pages...");
    State.work = work;
    State.worker = CreateThread(nullptr, 0, RunWork, work, 0, nullptr);
    if (State.worker == nullptr) {
        DeleteCriticalSection(&work->lock);
        delete work;
        State.work = nullptr;
        return;
    }
    // Without a thread for the count, the bar stays a marquee.
    State.counter = CreateThread(nullptr, 0, RunCount, work, 0, nullptr);
    SetTimer(dialog, ProgressTimer, ProgressIntervalMs, nullptr);
    ShowWorking(dialog, true);
}

void ShowProgress(HWND dialog, bool done)
{
    Work& work = *State.work;
    // Only the lines that the list does not show yet are taken.
    LRESULT listed = SendDlgItemMessageW(dialog, PAGES_FAILURES_ID, LB_GETCOUNT, 0, 0);
    size_t shown = static_cast<size_t>(listed > 0 ? listed : 0);
    EnterCriticalSection(&work.lock);
    std::wstring current = work.current;
    WalkCounts counts = work.counts;
    std::vector<std::wstring> lines(work.listed.begin() + static_cast<ptrdiff_t>(std::min(shown, work.listed.size())),
                                    work.listed.end());
    LeaveCriticalSection(&work.lock);
    std::wstring status = L"Reading " + current;
    if (done) {
        status = EndText(counts.foldersSeen, counts.albumFolders, work.cancelled != 0, GroupedNumber);
    } else if (work.albumFolders >= 0) {
        ShowShareDone(dialog, counts.albumFolders, static_cast<int>(work.albumFolders));
    }
    SetDlgItemTextW(dialog, PAGES_STATUS_ID, status.c_str());
    SetDlgItemTextW(dialog, PAGES_COUNTS_ID, CountsText(counts, GroupedNumber).c_str());
    AddFailures(dialog, lines);
}

void FinishWork(HWND dialog)
{
    KillTimer(dialog, ProgressTimer);
    ShowProgress(dialog, true);
    WaitForSingleObject(State.worker, INFINITE);
    CloseHandle(State.worker);
    Work* work = State.work;
    if (State.counter != nullptr) {
        // The walk is done: so is the count, where it still lists.
        InterlockedExchange(&work->cancelled, 1);
        WaitForSingleObject(State.counter, INFINITE);
        CloseHandle(State.counter);
    }
    if (work->counts.failed > 0) {
        State.status = 1;
    }
    State.lastRunFolder = work->folder;
    State.work = nullptr;
    State.worker = nullptr;
    State.counter = nullptr;
    DeleteCriticalSection(&work->lock);
    delete work;
    ShowWorking(dialog, false);
    if (State.closeWhenDone) {
        EndDialog(dialog, 0);
        return;
    }
    EnableWindow(GetDlgItem(dialog, PAGES_OPEN_ID), TRUE);
    // Enter then makes pages again, as before the run; the Open button is a click or Alt+O away.
    FocusControl(dialog, PAGES_MAKE_ID);
}

int CALLBACK BrowseCallback(HWND browser, UINT message, LPARAM, LPARAM start)
{
    if (message == BFFM_INITIALIZED && start != 0) {
        SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, start);
    }
    return 0;
}

void Browse(HWND dialog)
{
    const std::wstring current = TakeTypedFolder(dialog);
    wchar_t chosen[MAX_PATH] = L"";
    BROWSEINFOW browse = {};
    browse.hwndOwner = dialog;
    browse.pszDisplayName = chosen;
    browse.lpszTitle = L"Choose the music folder to make album pages for:";
    // The newer, resizable look where the system has it; the folder picker of every Windows from XP on.
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    browse.lpfn = BrowseCallback;
    browse.lParam = reinterpret_cast<LPARAM>(current.c_str());
    LPITEMIDLIST item = SHBrowseForFolderW(&browse);
    if (item != nullptr) {
        if (SHGetPathFromIDListW(item, chosen)) {
            SetDlgItemTextW(dialog, PAGES_FOLDER_ID, chosen);
        }
        CoTaskMemFree(item);
    }
    FocusControl(dialog, PAGES_MAKE_ID);
}

void InitDialog(HWND dialog)
{
    std::vector<std::wstring> folders = ReadRememberedFolders();
    wchar_t music[MAX_PATH] = L"";
    if (!folders.empty()) {
        SetDlgItemTextW(dialog, PAGES_FOLDER_ID, folders.front().c_str());
    } else if (SHGetFolderPathW(nullptr, CSIDL_MYMUSIC, nullptr, SHGFP_TYPE_CURRENT, music) == S_OK &&
               IsExistingFolder(music)) {
        // At the first start, the user's own Music folder.
        SetDlgItemTextW(dialog, PAGES_FOLDER_ID, music);
    }
    ShowWindow(GetDlgItem(dialog, PAGES_PROGRESS_ID), SW_HIDE);
    HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(PAGES_ICON_ID));
    SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    HICON smallIcon =
        static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(PAGES_ICON_ID), IMAGE_ICON,
                                      GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
    NoteLayout(dialog);
    // Started from a shortcut or by another program, it comes to the front with the focus, ready
    // for the keyboard.
    SetForegroundWindow(dialog);
}

void AskToStopAndClose(HWND dialog)
{
    if (State.closeWhenDone) {
        return;  // asked already: it closes when the folder at hand is done
    }
    bool stop = MessageBoxW(dialog, L"Stop after the folder at hand, and close?", L"Stop and close",
                            MB_YESNO | MB_ICONQUESTION) == IDYES;
    if (stop && State.work == nullptr) {
        EndDialog(dialog, 0);  // the run ended while the question stood
    } else if (stop) {
        State.closeWhenDone = true;
        InterlockedExchange(&State.work->cancelled, 1);
        SetDlgItemTextW(dialog, PAGES_STATUS_ID, L"Stopping after this folder, then closing...");
    }
}

INT_PTR CALLBACK PagesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        InitDialog(dialog);
        return TRUE;
    case WM_GETMINMAXINFO:
        if (State.minimumWindow.cx > 0) {
            MINMAXINFO* limits = reinterpret_cast<MINMAXINFO*>(lParam);
            limits->ptMinTrackSize.x = State.minimumWindow.cx;
            limits->ptMinTrackSize.y = State.minimumWindow.cy;
        }
        return TRUE;
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED) {
            Layout(dialog, LOWORD(lParam), HIWORD(lParam));
        }
        return TRUE;
    case WM_TIMER:
        if (wParam == ProgressTimer && State.work != nullptr) {
            ShowProgress(dialog, false);
        }
        return TRUE;
    case DoneMessage:
        if (State.work != nullptr) {
            FinishWork(dialog);
        }
        return TRUE;
    case WM_VKEYTOITEM:
        // The failures list's keys: Ctrl+C copies the selected lines, Ctrl+A selects them all.
        if (reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, PAGES_FAILURES_ID) && GetKeyState(VK_CONTROL) < 0) {
            if (LOWORD(wParam) == 'C' || LOWORD(wParam) == VK_INSERT) {
                CopyFailures(dialog);
                return -2;
            }
            if (LOWORD(wParam) == 'A') {
                SendDlgItemMessageW(dialog, PAGES_FAILURES_ID, LB_SETSEL, TRUE, -1);
                return -2;
            }
        }
        return -1;
    case WM_CONTEXTMENU:
        if (reinterpret_cast<HWND>(wParam) == GetDlgItem(dialog, PAGES_FAILURES_ID)) {
            ShowFailuresMenu(dialog, lParam);
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        // The close box during a run asks, and closes once the folder at hand is done; Escape and
        // Cancel only cancel.
        if (State.work == nullptr) {
            EndDialog(dialog, 0);
        } else {
            AskToStopAndClose(dialog);
        }
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case PAGES_BROWSE_ID:
            Browse(dialog);
            return TRUE;
        case PAGES_FOLDER_ID:
            // Another folder in the field: the last run's results were of the folder before.
            if (HIWORD(wParam) == EN_CHANGE && State.work == nullptr && !State.lastRunFolder.empty() &&
                FolderFromTyped(ControlText(dialog, PAGES_FOLDER_ID)) != State.lastRunFolder) {
                ClearResults(dialog);
            }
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
                ShellExecuteW(dialog, L"explore", State.lastRunFolder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
            }
            return TRUE;
        case IDCANCEL:
            if (State.work != nullptr) {
                // Stops after the folder at hand, which is never left half-written.
                InterlockedExchange(&State.work->cancelled, 1);
                SetDlgItemTextW(dialog, PAGES_STATUS_ID, L"Stopping after this folder...");
            } else {
                EndDialog(dialog, 0);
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
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    // The folder picker's newer look needs a single-threaded apartment.
    OleInitialize(nullptr);
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(PAGES_DIALOG_ID), nullptr, PagesDialogProc, 0);
    OleUninitialize();
    return State.status;
}
