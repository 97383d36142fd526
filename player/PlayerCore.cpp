#include "PlayerCore.h"

#include "FileBytes.h"
#include "PageContent.h"
#include "PluginInterface.h"
#include "WideText.h"

namespace {

const wchar_t MainWindowClass[] = L"TessalineStandInPlayer";
const char AnsiMainWindowClass[] = "TessalineStandInAnsiPlayer";
const char MiniBrowserClass[] = "TessalineStandInMiniBrowser";
const size_t LargestPageRead = 256 * 1024;
const size_t PageTextLines = 24;
const UINT MiniBrowserMenuId = 101;

// A class registered with RegisterClassW makes Unicode windows; one registered with
// RegisterClassA, ANSI windows.
void RegisterWindowClasses(WNDPROC mainProcW, WNDPROC mainProcA, WNDPROC miniBrowserProc)
{
    static bool registered = false;
    if (registered) {
        return;
    }
    WNDCLASSW wideClass = {};
    wideClass.lpfnWndProc = mainProcW;
    wideClass.hInstance = GetModuleHandleA(nullptr);
    wideClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wideClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wideClass.lpszClassName = MainWindowClass;
    RegisterClassW(&wideClass);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = mainProcA;
    windowClass.hInstance = wideClass.hInstance;
    windowClass.hCursor = wideClass.hCursor;
    windowClass.hbrBackground = wideClass.hbrBackground;
    windowClass.lpszClassName = AnsiMainWindowClass;
    RegisterClassA(&windowClass);
    windowClass.lpfnWndProc = miniBrowserProc;
    windowClass.lpszClassName = MiniBrowserClass;
    // Its text wraps to the window's width: a new size redraws it whole.
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    RegisterClassA(&windowClass);
    registered = true;
}

void DrawLines(HDC dc, RECT& area, const std::string& text)
{
    RECT measured = area;
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &measured,
              DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &area, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    area.top = measured.bottom + 6;
}

// The core that made `window`: handed over at creation and kept in the window's user data, which
// the plug-in's subclassing leaves alone.
PlayerCore* CoreOfWindow(HWND window, UINT message, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    return reinterpret_cast<PlayerCore*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

// What the mini-browser finds at an address it is told to show.
PageFound LookAtAddress(const std::string& address)
{
    PageFound page;
    std::optional<std::string> path = FilePathOfAddress(address);
    if (!path) {
        return page;
    }
    page.isFileAddress = true;
    page.path = *path;
    DWORD attributes = GetFileAttributesA(page.path.c_str());
    page.exists = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (page.exists) {
        std::string html = ReadFileBytes(page.path, LargestPageRead).value_or("");
        page.title = PageTitle(html);
        page.text = PageText(html, PageTextLines);
    }
    return page;
}

}  // namespace

PlayerCore::PlayerCore(PlayerEvents& events, MainWindowKind kind)
    : events_(events)
    , kind_(kind)
{
    RegisterWindowClasses(MainProcW, MainProcA, MiniBrowserProc);
    HINSTANCE instance = GetModuleHandleA(nullptr);
    mainWindow_ = kind == MainWindowKind::Unicode
        ? CreateWindowW(MainWindowClass, L"Stand-in player", WS_OVERLAPPEDWINDOW, 40, 40, 520, 160, nullptr, nullptr,
                        instance, this)
        : CreateWindowA(AnsiMainWindowClass, "Stand-in player", WS_OVERLAPPEDWINDOW, 40, 40, 520, 160, nullptr, nullptr,
                        instance, this);
    MakeMiniBrowser();
}

void PlayerCore::MakeMiniBrowser()
{
    if (miniBrowser_ == nullptr) {
        miniBrowser_ = CreateWindowA(MiniBrowserClass, MiniBrowserTitle, WS_OVERLAPPEDWINDOW, 40, 220, 520, 420,
                                     nullptr, nullptr, GetModuleHandleA(nullptr), this);
    }
}

PlayerCore::~PlayerCore()
{
    if (miniBrowser_ != nullptr) {
        SetWindowLongPtrA(miniBrowser_, GWLP_USERDATA, 0);  // going away is no visibility change to report
        DestroyWindow(miniBrowser_);
    }
    DestroyWindow(mainWindow_);
}

WNDPROC PlayerCore::MainWindowProc() const
{
    return kind_ == MainWindowKind::Unicode ? MainProcW : MainProcA;
}

void PlayerCore::ShowMainWindow()
{
    ShowWindow(mainWindow_, SW_SHOWNA);
}

void PlayerCore::AddViewMenu()
{
    viewMenu_ = CreatePopupMenu();
    AppendMenuA(viewMenu_, MF_STRING, MiniBrowserMenuId, "&Mini-browser");
    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(viewMenu_), "&View");
    SetMenu(mainWindow_, bar);
    MiniBrowserVisibilityChanged(miniBrowser_ != nullptr && IsWindowVisible(miniBrowser_));
}

void PlayerCore::MiniBrowserVisibilityChanged(bool visible)
{
    if (viewMenu_ != nullptr) {
        CheckMenuItem(viewMenu_, MiniBrowserMenuId, MF_BYCOMMAND | (visible ? MF_CHECKED : MF_UNCHECKED));
    }
}

void PlayerCore::ShowMiniBrowser(bool visible)
{
    if (miniBrowser_ != nullptr) {
        ShowWindow(miniBrowser_, visible ? SW_SHOWNA : SW_HIDE);
    }
}

void PlayerCore::DestroyMiniBrowser()
{
    DestroyWindow(miniBrowser_);
    miniBrowser_ = nullptr;
}

void PlayerCore::SetPlaylist(std::vector<std::optional<std::string>> entries, int position)
{
    playlist_ = std::move(entries);
    SetPosition(position);
}

void PlayerCore::SetPosition(int position)
{
    position_ = position;
    InvalidateRect(mainWindow_, nullptr, TRUE);
}

const std::string* PlayerCore::EntryAt(size_t position) const
{
    return position < playlist_.size() && playlist_[position] ? &*playlist_[position] : nullptr;
}

std::string PlayerCore::EntryName(int position) const
{
    const std::string* name = position >= 0 ? EntryAt(static_cast<size_t>(position)) : nullptr;
    return name != nullptr ? *name : std::string();
}

void PlayerCore::HandlePostedMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, WM_TIMER - 1, PM_REMOVE) ||
           PeekMessageW(&message, nullptr, WM_TIMER + 1, 0xFFFF, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

bool PlayerCore::RunMessageLoopUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    while (!done()) {
        DWORD elapsed = GetTickCount() - start;
        if (timeoutMs != INFINITE && elapsed >= timeoutMs) {
            return false;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, timeoutMs == INFINITE ? INFINITE : timeoutMs - elapsed,
                                  QS_ALLINPUT);
        MSG message;
        while (!done() && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

LRESULT CALLBACK PlayerCore::MainProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    PlayerCore* core = CoreOfWindow(window, message, lParam);
    if (core == nullptr) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    return core->Answer(window, message, wParam, lParam, false);
}

LRESULT CALLBACK PlayerCore::MainProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    PlayerCore* core = CoreOfWindow(window, message, lParam);
    if (core == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return core->Answer(window, message, wParam, lParam, true);
}

LRESULT PlayerCore::Answer(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool wide)
{
    if (message == WM_USER && lParam == GetListPosCode) {
        events_.PositionQueried();
        return position_;
    }
    if (message == WM_USER && lParam == GetPlaylistFileCode) {
        events_.FileQueried(wParam);
        const std::string* name = EntryAt(wParam);
        return name != nullptr ? reinterpret_cast<LRESULT>(name->c_str()) : 0;
    }
    if (message == WM_USER && lParam == OpenMiniBrowserCode) {
        if (wParam == 0) {
            events_.OpenRequested();
            MakeMiniBrowser();  // a player without one makes it when it is first opened
            ShowMiniBrowser(true);
        } else {
            // Read once, now that the posted message is handled: the plug-in keeps the text only
            // until then.
            shownAddress_ = reinterpret_cast<const char*>(wParam);
            shownPage_ = LookAtAddress(shownAddress_);
            if (miniBrowser_ != nullptr) {
                InvalidateRect(miniBrowser_, nullptr, TRUE);
            }
            events_.AddressShown(shownAddress_, shownPage_);
        }
        return 0;
    }
    if (message == WM_TIMER) {
        events_.TimerReached(wParam);
        return 0;
    }
    if (message == WM_CLOSE) {
        events_.CloseRequested();
        return 0;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == MiniBrowserMenuId && lParam == 0) {
        ShowMiniBrowser(miniBrowser_ != nullptr && !IsWindowVisible(miniBrowser_));
        return 0;
    }
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT area;
        GetClientRect(window, &area);
        PaintMainWindow(dc, area);
        EndPaint(window, &paint);
        return 0;
    }
    if (message >= WM_APP) {
        if (std::optional<LRESULT> result = events_.AppMessage(message, wParam, lParam)) {
            return *result;
        }
    }
    if (message == WM_SETTEXT && lParam != 0) {
        events_.TextReceived(message,
                             wide ? std::wstring(reinterpret_cast<const wchar_t*>(lParam))
                                  : Widen(reinterpret_cast<const char*>(lParam), CP_ACP));
    } else if (message == WM_CHAR) {
        char ansi[2] = {static_cast<char>(wParam), '\0'};
        events_.TextReceived(message, wide ? std::wstring(1, static_cast<wchar_t>(wParam)) : Widen(ansi, CP_ACP));
    }
    return wide ? DefWindowProcW(window, message, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK PlayerCore::MiniBrowserProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    PlayerCore* core = CoreOfWindow(window, message, lParam);
    if (message == WM_CLOSE) {
        ShowWindow(window, SW_HIDE);  // as the player's own: closing hides it, the window stays
        return 0;
    }
    if (core != nullptr && message == WM_WINDOWPOSCHANGED) {
        UINT flags = reinterpret_cast<const WINDOWPOS*>(lParam)->flags;
        if (flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) {
            bool visible = (flags & SWP_SHOWWINDOW) != 0;
            core->MiniBrowserVisibilityChanged(visible);
            core->events_.MiniBrowserShown(visible);
        }
    }
    if (core != nullptr && message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT area;
        GetClientRect(window, &area);
        core->PaintMiniBrowser(dc, area);
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void PlayerCore::PaintMainWindow(HDC dc, const RECT& client) const
{
    RECT area = {client.left + 10, client.top + 10, client.right - 10, client.bottom - 10};
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    DrawLines(dc, area,
              "Entry " + std::to_string(position_ + 1) + " of " + std::to_string(playlist_.size()) + ":\n" +
                  EntryName(position_));
}

void PlayerCore::PaintMiniBrowser(HDC dc, const RECT& client) const
{
    RECT area = {client.left + 10, client.top + 10, client.right - 10, client.bottom - 10};
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    if (shownAddress_.empty()) {
        DrawLines(dc, area, "(no page yet)");
        return;
    }
    DrawLines(dc, area, shownAddress_);
    std::string status = !shownPage_.isFileAddress ? "Not a file:/// address"
        : shownPage_.exists                        ? "Page found: " + shownPage_.path
                                                   : "No such page: " + shownPage_.path;
    DrawLines(dc, area, status);
    if (!shownPage_.title.empty()) {
        HFONT bold = CreateFontA(-18, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Tahoma");
        HGDIOBJ previous = SelectObject(dc, bold);
        DrawLines(dc, area, shownPage_.title);
        SelectObject(dc, previous);
        DeleteObject(bold);
    }
    DrawLines(dc, area, shownPage_.text);
}
