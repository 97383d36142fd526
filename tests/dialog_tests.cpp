// The settings dialog: its template in the DLL's resources, and the real dialog driven from
// inside its modal loop.
#include <windows.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MakerAddresses.h"
#include "PluginContract.h"
#include "StandInHost.h"

namespace {

// ---- Reading a standard dialog template

struct TemplateReader {
    const BYTE* at;

    WORD Word()
    {
        WORD value;
        memcpy(&value, at, 2);
        at += 2;
        return value;
    }
    DWORD Dword()
    {
        DWORD value;
        memcpy(&value, at, 4);
        at += 4;
        return value;
    }
    short Short() { return static_cast<short>(Word()); }
    // A name or ordinal: 0 for none, 0xFFFF and an ordinal, or a NUL-terminated UTF-16 text.
    std::string NameOrOrdinal()
    {
        WORD first = Word();
        if (first == 0) {
            return "";
        }
        if (first == 0xFFFF) {
            return "#" + std::to_string(Word());
        }
        std::string text(1, static_cast<char>(first));
        for (WORD c; (c = Word()) != 0;) {
            text += static_cast<char>(c);
        }
        return text;
    }
    void AlignDword(const BYTE* start) { at += (4 - (at - start) % 4) % 4; }
};

struct ControlTemplate {
    DWORD style, extendedStyle;
    short x, y, width, height;
    WORD id;
    std::string className, caption;
    WORD extraBytes;
};

struct DialogTemplate {
    DWORD style, extendedStyle;
    short x, y, width, height;
    std::string menu, className, caption, fontName;
    WORD pointSize;
    std::vector<ControlTemplate> controls;
};

DialogTemplate ReadDialogTemplate(const BYTE* start)
{
    TemplateReader reader {start};
    DialogTemplate dialog;
    dialog.style = reader.Dword();
    dialog.extendedStyle = reader.Dword();
    WORD count = reader.Word();
    dialog.x = reader.Short();
    dialog.y = reader.Short();
    dialog.width = reader.Short();
    dialog.height = reader.Short();
    dialog.menu = reader.NameOrOrdinal();
    dialog.className = reader.NameOrOrdinal();
    dialog.caption = reader.NameOrOrdinal();
    dialog.pointSize = reader.Word();
    dialog.fontName = reader.NameOrOrdinal();
    for (WORD i = 0; i < count; ++i) {
        reader.AlignDword(start);
        ControlTemplate control;
        control.style = reader.Dword();
        control.extendedStyle = reader.Dword();
        control.x = reader.Short();
        control.y = reader.Short();
        control.width = reader.Short();
        control.height = reader.Short();
        control.id = reader.Word();
        control.className = reader.NameOrOrdinal();
        control.caption = reader.NameOrOrdinal();
        control.extraBytes = reader.Word();
        reader.at += control.extraBytes;
        dialog.controls.push_back(control);
    }
    return dialog;
}

// ---- Driving the dialog

void Click(HWND dialog, int id)
{
    SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

void Command(HWND dialog, WORD id, WORD notification = BN_CLICKED)
{
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, notification), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Still running modally: EndDialog leaves the window in place until the modal loop returns, but
// hides it and gives the owner back its input at once.
bool IsOpen(HWND dialog)
{
    return IsWindow(dialog) && IsWindowVisible(dialog) && !IsWindowEnabled(GetWindow(dialog, GW_OWNER));
}

bool IsChecked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

// A running plug-in over a given settings file, the mini-browser shown.
class Dialog : public testing::Test {
protected:
    void Start(const std::string& settings)
    {
        host.WriteSettingsFile(settings);
        host.ShowMiniBrowser(true);
        ASSERT_TRUE(host.Load());
        host.Init();
    }

    // Whether the follower posts for a new folder on the next tick.
    bool Follows()
    {
        host.SetEntry("C:\\folder" + std::to_string(++folders) + "\\a.mp3");
        size_t before = host.pages.size();
        host.Tick();
        return host.pages.size() > before;
    }

    std::string SettingsAfterQuit()
    {
        host.Quit();
        return host.SettingsFileBytes();
    }

    StandInHost host;
    int folders = 0;
};

}  // namespace

TEST(DialogTemplate, MatchesTheLayout)
{
    StandInHost host;
    ASSERT_TRUE(host.Load());
    HRSRC resource =
        FindResourceExA(host.Module(), reinterpret_cast<LPCSTR>(RT_DIALOG),
                        MAKEINTRESOURCEA(Contract::DialogTemplateId), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
    ASSERT_NE(resource, nullptr) << "a language-neutral dialog " << Contract::DialogTemplateId;
    auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(host.Module(), resource)));
    ASSERT_NE(bytes, nullptr);
    WORD first[2];
    memcpy(first, bytes, sizeof first);
    ASSERT_FALSE(first[0] == 1 && first[1] == 0xFFFF) << "a standard template, not an extended one";

    DialogTemplate dialog = ReadDialogTemplate(bytes);
    EXPECT_EQ(dialog.style, 0x80C800C0u);
    EXPECT_EQ(dialog.extendedStyle, 0u);
    EXPECT_EQ(dialog.x, 0);
    EXPECT_EQ(dialog.y, 0);
    EXPECT_EQ(dialog.width, 175);
    EXPECT_GE(dialog.height, 87);
    EXPECT_EQ(dialog.menu, "");
    EXPECT_EQ(dialog.className, "");
    EXPECT_EQ(dialog.caption, Contract::PluginTitle);
    EXPECT_EQ(dialog.pointSize, 8);
    EXPECT_EQ(dialog.fontName, "MS Sans Serif");

    const ControlTemplate expected[] = {
        {0x50012003, 0, 5, 10, 165, 10, Contract::EnablePlugInBoxId, "#128", "Enable plug-in", 0},
        {0x50012003, 0, 5, 20, 165, 10, Contract::RunOnStartUpBoxId, "#128", "Open WinAMP Mini-Browser on start-up", 0},
        {0x50012003, 0, 5, 30, 165, 10, Contract::AlbumPagesBoxId, "#128", "Show an album page for folders without one", 0},
        {0x50010001, 0, 10, 45, 45, 15, 1, "#128", "OK", 0},
        {0x50010000, 0, 65, 45, 45, 15, 2, "#128", "Cancel", 0},
        {0x50010000, 0, 120, 45, 45, 15, Contract::ApplyButtonId, "#128", "Apply", 0},
        {0x50020001, 0, 10, 62, 165, 10, 0xFFFF, "#130", std::string("mailto: ") + CONTACT_ADDRESS_TEXT, 0},
        {0x50010000, 0, 5, 72, 165, 15, Contract::HomePageButtonId, "#128", "Visit Morvandel homepage", 0},
    };
    ASSERT_EQ(dialog.controls.size(), std::size(expected));
    short lowest = 0;
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE("control " + std::to_string(i + 1));
        const ControlTemplate& got = dialog.controls[i];
        EXPECT_EQ(got.style, expected[i].style);
        EXPECT_EQ(got.extendedStyle, 0u);
        EXPECT_EQ(got.x, expected[i].x);
        EXPECT_EQ(got.y, expected[i].y);
        EXPECT_EQ(got.width, expected[i].width);
        EXPECT_EQ(got.height, expected[i].height);
        EXPECT_EQ(got.id, expected[i].id);
        EXPECT_EQ(got.className, expected[i].className);
        EXPECT_EQ(got.caption, expected[i].caption);
        EXPECT_EQ(got.extraBytes, 0);
        lowest = std::max<short>(lowest, got.y + got.height);
    }
    EXPECT_EQ(lowest, 87);
}

TEST(DialogOpening, ShowsEveryNonZeroSwitchAsChecked)
{
    const struct {
        int enable, runOnStartUp, albumPages;
        bool enableChecked, runChecked, albumPagesChecked;
    } cases[] = {
        {1, 0, 1, true, false, true},
        {0, 1, 0, false, true, false},
        {2, -1, 3, true, true, true},
        {0, 0, 0, false, false, false},
    };
    for (const auto& c : cases) {
        // Each row runs on its own: a failed ASSERT ends its row only.
        [&] {
            const std::string stored = Contract::StoredSwitches(c.enable, c.runOnStartUp, c.albumPages);
            SCOPED_TRACE(stored);
            StandInHost host;
            host.WriteSettingsFile(stored);
            ASSERT_TRUE(host.Load());
            host.Init();
            bool ran = false;
            host.Config([&](HWND dialog) {
                ran = true;
                EXPECT_TRUE(IsOpen(dialog));
                EXPECT_EQ(IsChecked(dialog, Contract::EnablePlugInBoxId), c.enableChecked);
                EXPECT_EQ(IsChecked(dialog, Contract::RunOnStartUpBoxId), c.runChecked);
                EXPECT_EQ(IsChecked(dialog, Contract::AlbumPagesBoxId), c.albumPagesChecked);
                EXPECT_EQ(GetWindow(dialog, GW_OWNER), host.MainWindow());
                char caption[64] = {};
                GetWindowTextA(dialog, caption, sizeof caption);
                EXPECT_STREQ(caption, Contract::PluginTitle);
                Command(dialog, IDCANCEL);
            });
            EXPECT_TRUE(ran);
            host.Quit();
            EXPECT_EQ(host.SettingsFileBytes(), stored) << "Cancel stores nothing";
        }();
    }
}

TEST_F(Dialog, OkStoresEveryBoxAndCloses)
{
    Start(Contract::StoredSwitches(1, 0));
    bool ran = false;
    host.Config([&](HWND dialog) {
        ran = true;
        Click(dialog, Contract::EnablePlugInBoxId);
        Click(dialog, Contract::RunOnStartUpBoxId);
        Click(dialog, Contract::AlbumPagesBoxId);
        EXPECT_FALSE(IsChecked(dialog, Contract::EnablePlugInBoxId)) << "the automatic check box toggles itself";
        EXPECT_TRUE(Follows()) << "a click alone changes no switch";
        Click(dialog, IDOK);
    });
    ASSERT_TRUE(ran);
    EXPECT_EQ(FindOpenDialog(), nullptr);
    EXPECT_FALSE(Follows());
    EXPECT_EQ(SettingsAfterQuit(), Contract::StoredSwitches(0, 1, 0));
}

TEST_F(Dialog, OkWithAnOddValueStoresExactlyOneOrZero)
{
    Start(Contract::StoredSwitches(2, -1, 5));
    EXPECT_FALSE(Follows());
    host.Config([&](HWND dialog) { Click(dialog, IDOK); });
    EXPECT_TRUE(Follows());
    EXPECT_EQ(SettingsAfterQuit(), Contract::StoredSwitches(1, 1, 1));
}

TEST_F(Dialog, ApplyStoresAndStaysOpenAndCancelKeepsIt)
{
    Start(Contract::StoredSwitches(1, 0));
    host.Config([&](HWND dialog) {
        Click(dialog, Contract::EnablePlugInBoxId);
        Click(dialog, Contract::ApplyButtonId);
        EXPECT_TRUE(IsOpen(dialog)) << "Apply leaves the dialog open";
        EXPECT_FALSE(Follows()) << "the follower acts on Apply at its next tick";
        Click(dialog, Contract::EnablePlugInBoxId);
        Click(dialog, Contract::ApplyButtonId);
        EXPECT_TRUE(Follows());
        Click(dialog, Contract::EnablePlugInBoxId);
        Click(dialog, Contract::ApplyButtonId);
        Click(dialog, Contract::RunOnStartUpBoxId);
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(FindOpenDialog(), nullptr);
    EXPECT_FALSE(Follows());
    EXPECT_EQ(SettingsAfterQuit(), Contract::StoredSwitches(0, 0)) << "Cancel after Apply keeps what was applied";
}

TEST_F(Dialog, EveryWayToCancelStoresNothing)
{
    Start(Contract::StoredSwitches(2, 0));
    const char* ways[] = {"Cancel", "Escape", "close box"};
    for (const char* way : ways) {
        SCOPED_TRACE(way);
        bool ran = false;
        host.Config([&](HWND dialog) {
            ran = true;
            Click(dialog, Contract::EnablePlugInBoxId);
            Click(dialog, Contract::RunOnStartUpBoxId);
            std::string how = way;
            if (how == "Cancel") {
                Click(dialog, IDCANCEL);
            } else if (how == "Escape") {
                SetFocus(GetDlgItem(dialog, Contract::EnablePlugInBoxId));
                PostMessageA(GetDlgItem(dialog, Contract::EnablePlugInBoxId), WM_KEYDOWN, VK_ESCAPE, 0);
            } else {
                PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
        });
        EXPECT_TRUE(ran);
        EXPECT_EQ(FindOpenDialog(), nullptr);
    }
    EXPECT_FALSE(Follows()) << "EnablePlugIn is still 2";
    EXPECT_EQ(SettingsAfterQuit(), Contract::StoredSwitches(2, 0));
}

TEST_F(Dialog, CommandIdIsTheLowWordWhateverTheHighWordHolds)
{
    Start(Contract::StoredSwitches(1, 1));
    host.Config([&](HWND dialog) {
        Click(dialog, Contract::EnablePlugInBoxId);
        Command(dialog, Contract::ApplyButtonId, 0xABCD);
        EXPECT_FALSE(Follows());
        Command(dialog, Contract::HomePageButtonId, 0xFFFF);
        EXPECT_EQ(host.imports.shellExecuteCalls.size(), 1u);
        EXPECT_TRUE(IsOpen(dialog));
        Click(dialog, Contract::EnablePlugInBoxId);
        Command(dialog, 1, 0x1234);
        EXPECT_FALSE(IsOpen(dialog));
    });
    EXPECT_EQ(FindOpenDialog(), nullptr);
    EXPECT_TRUE(Follows());
    host.Config([&](HWND dialog) {
        Click(dialog, Contract::RunOnStartUpBoxId);
        Command(dialog, 2, 0x8000);
        EXPECT_FALSE(IsOpen(dialog));
    });
    EXPECT_EQ(FindOpenDialog(), nullptr);
    EXPECT_EQ(SettingsAfterQuit(), Contract::StoredSwitches(1, 1));
}

TEST_F(Dialog, HomePageButtonOpensTheAddressOnceForEachUse)
{
    Start(Contract::StoredSwitches(1, 0));
    host.Config([&](HWND dialog) {
        for (int use = 1; use <= 3; ++use) {
            Click(dialog, Contract::HomePageButtonId);
            ASSERT_EQ(host.imports.shellExecuteCalls.size(), static_cast<size_t>(use));
            EXPECT_TRUE(IsOpen(dialog));
        }
        Click(dialog, IDCANCEL);
    });
    for (const ShellExecuteCall& call : host.imports.shellExecuteCalls) {
        EXPECT_EQ(call.window, nullptr);
        EXPECT_EQ(call.verb, std::nullopt);
        EXPECT_EQ(call.file, std::optional<std::string>(HOME_PAGE_ADDRESS_TEXT));
        EXPECT_EQ(call.parameters, std::nullopt);
        EXPECT_EQ(call.directory, std::nullopt);
        EXPECT_EQ(call.show, SW_SHOWNOACTIVATE);
    }
}

TEST_F(Dialog, ProcedureAnswersZeroToEveryMessage)
{
    Start(Contract::StoredSwitches(1, 0));
    host.Config([&](HWND dialog) {
        auto procedure = reinterpret_cast<WNDPROC>(GetWindowLongA(dialog, DWL_DLGPROC));
        ASSERT_NE(procedure, nullptr);
        const ReceivedMessage messages[] = {
            {WM_INITDIALOG, 0, 0},
            {WM_COMMAND, Contract::EnablePlugInBoxId, 0},
            {WM_COMMAND, Contract::RunOnStartUpBoxId, 0},
            {WM_COMMAND, Contract::ApplyButtonId, 0},
            {WM_COMMAND, 999, 0},
            {WM_PAINT, 0, 0},
            {WM_USER, 5, 5},
            {WM_TIMER, 177, 0},
        };
        for (const ReceivedMessage& message : messages) {
            EXPECT_EQ(CallWindowProcA(procedure, dialog, message.message, message.wParam, message.lParam), 0)
                << message.message << " " << message.wParam;
        }
        Click(dialog, IDCANCEL);
    });
}

namespace {

HWND FirstDialog;
int SecondDialogs;

// Ends a second dialog over the first, should one open, so that the test goes on to fail.
void CALLBACK EndASecondDialog(HWND, UINT, UINT_PTR, DWORD)
{
    for (HWND dialog : OpenDialogs()) {
        if (dialog != FirstDialog && IsWindowVisible(dialog)) {
            ++SecondDialogs;
            EndDialog(dialog, 0);
        }
    }
}

}  // namespace

// The dialog's owner is the main window, so the player's preferences window still lets the user
// press Configure again while it is open.
TEST_F(Dialog, ConfigureWhileItIsOpenKeepsTheOneDialog)
{
    Start(Contract::StoredSwitches(1, 0));
    host.Config([&](HWND dialog) {
        FirstDialog = dialog;
        UINT_PTR timer = SetTimer(nullptr, 0, 100, EndASecondDialog);
        host.Descriptor()->config();
        KillTimer(nullptr, timer);
        EXPECT_EQ(OpenDialogs(), std::vector<HWND> {dialog});
        EXPECT_TRUE(IsOpen(dialog)) << "the main window is still disabled";
        Click(dialog, Contract::EnablePlugInBoxId);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(SecondDialogs, 0);
    EXPECT_TRUE(IsWindowEnabled(host.MainWindow()));
    EXPECT_EQ(SettingsAfterQuit(), Contract::StoredSwitches(0, 0));
}

// Before init and after quit nothing else loads or stores the switches: the dialog shows what is
// stored, and a change is stored at once.
TEST(DialogOutsideInitAndQuit, ShowsTheStoredSwitchesAndStoresAChangeAtOnce)
{
    const struct {
        const char* what;
        bool afterQuit;
        bool ok;
        std::string stored;
    } cases[] = {
        {"before init", false, true, Contract::StoredSwitches(1, 0)},
        {"after quit", true, true, Contract::StoredSwitches(1, 0)},
        {"before init, cancelled", false, false, Contract::StoredSwitches(2, 1)},
    };
    for (const auto& c : cases) {
        // Each row runs on its own: a failed ASSERT ends its row only.
        [&] {
            SCOPED_TRACE(c.what);
            StandInHost host;
            host.WriteSettingsFile(Contract::StoredSwitches(2, 1));
            host.ShowMiniBrowser(false);
            ASSERT_TRUE(host.Load());
            if (c.afterQuit) {
                host.Init();
                host.Quit();
            }
            bool ran = false;
            host.Config([&](HWND dialog) {
                ran = true;
                EXPECT_TRUE(IsChecked(dialog, Contract::EnablePlugInBoxId));
                EXPECT_TRUE(IsChecked(dialog, Contract::RunOnStartUpBoxId));
                Click(dialog, Contract::RunOnStartUpBoxId);
                Click(dialog, c.ok ? IDOK : IDCANCEL);
            });
            ASSERT_TRUE(ran) << "the dialog opened";
            EXPECT_EQ(host.SettingsFileBytes(), c.stored);
            if (!c.afterQuit) {
                host.Init();
                EXPECT_EQ(host.openRequests, c.ok ? 0 : 1) << "init loads what the dialog stored";
            }
        }();
    }
}

namespace {

// One step of a script that runs inside the dialog's modal loop; true once the script is done.
std::function<bool()> ModalLoopStep;

void CALLBACK RunModalLoopStep(HWND, UINT, UINT_PTR timer, DWORD)
{
    if (ModalLoopStep && ModalLoopStep()) {
        KillTimer(nullptr, timer);
    }
}

}  // namespace

TEST_F(Dialog, FollowerKeepsRunningOnTheDialogsOwnLoop)
{
    // The script only sets a timer and returns: every tick below is dispatched by the dialog's modal
    // loop, as in the player, and the checks run from that loop's timer messages.
    Start(Contract::StoredSwitches(1, 0));
    host.SetEntry("C:\\while open\\a.mp3");
    const DWORD start = GetTickCount();
    DWORD appliedAt = 0;
    bool followedWhileOpen = false;
    size_t pagesAfterApply = 0;
    host.Config([&](HWND dialog) {
        ModalLoopStep = [&, dialog] {
            DWORD now = GetTickCount();
            if (appliedAt == 0 && host.pages.size() == 1) {
                followedWhileOpen = true;
                Click(dialog, Contract::EnablePlugInBoxId);
                Click(dialog, Contract::ApplyButtonId);
                host.SetEntry("C:\\after apply\\a.mp3");
                appliedAt = now;
            } else if ((appliedAt != 0 && now - appliedAt >= 2200) || now - start >= 8000) {
                pagesAfterApply = host.pages.size();
                Click(dialog, IDCANCEL);
                return true;
            }
            return false;
        };
        SetTimer(nullptr, 0, 50, RunModalLoopStep);
    });
    ModalLoopStep = nullptr;
    EXPECT_TRUE(followedWhileOpen) << "the dialog's loop delivered the plug-in's timer";
    EXPECT_EQ(pagesAfterApply, 1u) << "following was switched off by Apply";
}
