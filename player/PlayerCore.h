// The player as a plug-in meets it: a main window whose procedure answers the player's messages,
// a playlist, a top-level "Winamp Minibrowser" window that shows what it is told to show, and the
// message loop. The stand-in player program and the test host are two faces of this one core.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// What the mini-browser found at an address it was told to show.
struct PageFound {
    bool isFileAddress = false;  // "file:///" followed by a path
    bool exists = false;  // that path names a file, not a folder
    std::string path;  // the path, its %XX escapes undone
    std::string title;  // the page's <title>, maybe empty
    std::string text;  // the start of its visible text
};

// What the core tells its face as the plug-in talks to the player.
class PlayerEvents {
public:
    virtual void PositionQueried() { }
    virtual void FileQueried(WPARAM /*position*/) { }
    virtual void OpenRequested() { }
    virtual void AddressShown(const std::string& /*address*/, const PageFound& /*page*/) { }
    virtual void TimerReached(UINT_PTR /*id*/) { }
    // The user closed the main window; the window itself stays until the core is done with it.
    virtual void CloseRequested() { }
    // The mini-browser was shown or hidden, by whatever means.
    virtual void MiniBrowserShown(bool /*visible*/) { }
    // Messages from WM_APP up that reach the player's own procedure; std::nullopt leaves them to
    // DefWindowProc.
    virtual std::optional<LRESULT> AppMessage(UINT /*message*/, WPARAM, LPARAM) { return std::nullopt; }
    // The text of a WM_SETTEXT, or the character of a WM_CHAR, as the player's own procedure got it.
    virtual void TextReceived(UINT /*message*/, const std::wstring& /*text*/) { }

protected:
    ~PlayerEvents() = default;
};

// A current player's main window is a Unicode window; older ones were ANSI windows.
enum class MainWindowKind { Unicode, Ansi };

class PlayerCore {
public:
    explicit PlayerCore(PlayerEvents& events, MainWindowKind kind = MainWindowKind::Unicode);
    ~PlayerCore();
    PlayerCore(const PlayerCore&) = delete;
    PlayerCore& operator=(const PlayerCore&) = delete;

    HWND MainWindow() const { return mainWindow_; }
    HWND MiniBrowser() const { return miniBrowser_; }
    // The main window's own procedure, in the form in which GetWindowLong of its kind reads it.
    WNDPROC MainWindowProc() const;

    void ShowMainWindow();  // for people watching; the plug-in does not care
    // A menu bar with View > Mini-browser, checked while the mini-browser is visible; choosing it
    // shows or hides the mini-browser.
    void AddViewMenu();
    void ShowMiniBrowser(bool visible);
    // The mini-browser is made with the core; a destroyed one is made anew, hidden, by this or by
    // the plug-in's request to open it.
    void DestroyMiniBrowser();
    void MakeMiniBrowser();

    // Entries by position; std::nullopt makes the player answer code 211 with a null pointer. Each
    // name stays where it is until the playlist is replaced.
    void SetPlaylist(std::vector<std::optional<std::string>> entries, int position = 0);
    void SetPosition(int position);
    int Position() const { return position_; }
    std::string EntryName(int position) const;  // "" for a position without a name

    // Dispatches everything queued except timer messages, so that no real timer adds ticks here.
    void HandlePostedMessages();
    // Runs the message loop, real timers included, until `done` holds or `timeoutMs` has passed.
    bool RunMessageLoopUntil(const std::function<bool()>& done, DWORD timeoutMs);

private:
    static LRESULT CALLBACK MainProcA(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK MainProcW(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK MiniBrowserProc(HWND, UINT, WPARAM, LPARAM);
    void MiniBrowserVisibilityChanged(bool visible);
    LRESULT Answer(HWND, UINT, WPARAM, LPARAM, bool wide);
    const std::string* EntryAt(size_t position) const;  // null for a position without a name
    void PaintMainWindow(HDC dc, const RECT& area) const;
    void PaintMiniBrowser(HDC dc, const RECT& area) const;

    PlayerEvents& events_;
    MainWindowKind kind_;
    HWND mainWindow_ = nullptr;
    HWND miniBrowser_ = nullptr;
    HMENU viewMenu_ = nullptr;
    std::vector<std::optional<std::string>> playlist_;
    int position_ = 0;
    std::string shownAddress_;
    PageFound shownPage_;
};
