#include "FailuresList.h"

#include <algorithm>

#include "PagesWindowIds.h"
#include "PagesWindowText.h"

namespace {

// The failures list's context menu.
const UINT CopyCommand = 1, SelectAllCommand = 2;
// How wide the list's longest line is, in pixels, for its sideways scrolling.
int FailuresWidth = 0;

}  // namespace

void ClearFailures(HWND dialog)
{
    SendDlgItemMessageW(dialog, PAGES_FAILURES_ID, LB_RESETCONTENT, 0, 0);
    SendDlgItemMessageW(dialog, PAGES_FAILURES_ID, LB_SETHORIZONTALEXTENT, 0, 0);
    FailuresWidth = 0;
}

void AddFailures(HWND dialog, const std::vector<std::wstring>& failures)
{
    if (failures.empty()) {
        return;
    }
    HWND list = GetDlgItem(dialog, PAGES_FAILURES_ID);
    HDC context = GetDC(list);
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = context != nullptr && font != nullptr ? SelectObject(context, font) : nullptr;
    for (const std::wstring& failure : failures) {
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(failure.c_str()));
        SIZE size = {0, 0};
        if (context != nullptr &&
            GetTextExtentPoint32W(context, failure.c_str(), static_cast<int>(failure.size()), &size)) {
            FailuresWidth = std::max(FailuresWidth, static_cast<int>(size.cx));
        }
    }
    if (context != nullptr) {
        if (oldFont != nullptr) {
            SelectObject(context, oldFont);
        }
        ReleaseDC(list, context);
    }
    // A little more than the text, for the margins that the list draws it within.
    SendMessageW(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(FailuresWidth + 8), 0);
}

void CopyFailures(HWND dialog)
{
    HWND list = GetDlgItem(dialog, PAGES_FAILURES_ID);
    LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    LRESULT selected = SendMessageW(list, LB_GETSELCOUNT, 0, 0);
    std::vector<std::wstring> lines;
    for (LRESULT at = 0; at < count; ++at) {
        if (selected > 0 && SendMessageW(list, LB_GETSEL, static_cast<WPARAM>(at), 0) <= 0) {
            continue;
        }
        LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(at), 0);
        if (length < 0) {
            continue;
        }
        std::wstring line(static_cast<size_t>(length) + 1, L'\0');
        LRESULT got = SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&line[0]));
        line.resize(got > 0 ? static_cast<size_t>(got) : 0);
        lines.push_back(line);
    }
    if (lines.empty() || !OpenClipboard(dialog)) {
        return;
    }
    const std::wstring text = LinesForClipboard(lines);
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    void* bytes = memory != nullptr ? GlobalLock(memory) : nullptr;
    if (bytes != nullptr) {
        CopyMemory(bytes, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
        GlobalUnlock(memory);
        if (SetClipboardData(CF_UNICODETEXT, memory) != nullptr) {
            memory = nullptr;  // the clipboard's now
        }
    }
    if (memory != nullptr) {
        GlobalFree(memory);
    }
    CloseClipboard();
}

void ShowFailuresMenu(HWND dialog, LPARAM where)
{
    HWND list = GetDlgItem(dialog, PAGES_FAILURES_ID);
    POINT at = {static_cast<short>(LOWORD(where)), static_cast<short>(HIWORD(where))};
    if (where == static_cast<LPARAM>(-1)) {
        // From the keyboard (Shift+F10, the menu key): at the list's corner.
        RECT frame;
        GetWindowRect(list, &frame);
        at = {frame.left + 8, frame.top + 8};
    }
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr) {
        return;
    }
    bool any = SendMessageW(list, LB_GETCOUNT, 0, 0) > 0;
    AppendMenuW(menu, MF_STRING | (any ? 0 : MF_GRAYED), CopyCommand, L"&Copy\tCtrl+C");
    AppendMenuW(menu, MF_STRING | (any ? 0 : MF_GRAYED), SelectAllCommand, L"Select &all\tCtrl+A");
    UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, dialog, nullptr));
    DestroyMenu(menu);
    if (chosen == CopyCommand) {
        CopyFailures(dialog);
    } else if (chosen == SelectAllCommand) {
        SendMessageW(list, LB_SETSEL, TRUE, -1);
    }
}
