// The stand-in player end to end, as a maintainer runs it: the real DLL on the sample library and
// on a UTF-8 playlist, its options and argument errors, and plug-ins that misbehave.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "ExpectedFallbackPage.h"
#include "FullPath.h"
#include "HostFiles.h"
#include "PluginContract.h"
#include "ReferenceRules.h"
#include "StandInHost.h"
#include "WideText.h"

namespace {

const std::string LibraryFolder = Narrow(FullPath(Widen(ProgramFolder() + "library", CP_ACP)), CP_ACP);

std::string FallbackAddress()
{
    return ExpectedFallbackAddress(UserTempFolder());
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines, const std::string& start)
{
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        if (line.compare(0, start.size(), start) == 0) {
            found.push_back(line.substr(start.size()));
        }
    }
    return found;
}

struct PlayerRun {
    DWORD status = 0;
    std::vector<std::string> log;  // stdout
    std::vector<std::string> errors;  // stderr
};

// Runs tessaline-player.exe to its end on a desktop of its own, so that its plug-in finds its own
// mini-browser and no other test's. `fixture` is handed to the misbehaving plug-in.
PlayerRun RunPlayer(const StandInHost& host, const std::vector<std::string>& arguments, const char* fixture = nullptr)
{
    static int runs = 0;
    std::string commandLine = "\"" + ProgramFolder() + "tessaline-player.exe\"";
    for (const std::string& argument : arguments) {
        commandLine += " \"" + argument + "\"";
    }
    std::string outPath = host.PathOf("player.out"), errPath = host.PathOf("player.err");
    std::string desktopName =
        "tessaline-player-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++runs);
    HDESK desktop = CreateDesktopA(desktopName.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    SetEnvironmentVariableA("TESSALINE_FIXTURE", fixture);
    PlayerRun run;
    run.status = RunChild(commandLine, outPath, errPath, desktopName.c_str(), 120000);
    EXPECT_NE(run.status, ChildDidNotEnd) << "the player did not start or did not end: " << commandLine;
    CloseDesktop(desktop);
    run.log = Lines(host.ReadFileBytes(outPath).value_or(""));
    run.errors = Lines(host.ReadFileBytes(errPath).value_or(""));
    return run;
}

// A fresh folder with a copy of the DLL in its Plugins folder, as a user's player would have.
class Player : public testing::Test {
protected:
    StandInHost host;
};

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

}  // namespace

TEST_F(Player, FollowsTheSampleLibrary)
{
    PlayerRun run = RunPlayer(host, {"--seconds-per-entry", "2", host.PluginPath(), LibraryFolder + "\\demo.m3u"});
    ASSERT_EQ(run.status, 0u) << Joined(run.log) << Joined(run.errors);

    const std::string aurora =
        "file:///" + ReferenceEscape(LibraryFolder) + "\\Aurora%20Fields%20-%20Northern%20Lines\\index.html";
    const std::string rockAndRoll =
        "file:///" + ReferenceEscape(LibraryFolder) + "\\Rock%20%26%20Roll%20%28Live%29%20100%25%20%232\\index.html";
    EXPECT_EQ(
        LinesStartingWith(run.log, "show "),
        (std::vector<std::string> {
            aurora, "file:///" + ReferenceEscape(LibraryFolder) + "\\Cobalt%20Harbour%20-%20Tidewater\\index.html",
            rockAndRoll,
            FallbackAddress(),  // "Unsorted Demos" has no page of its own
            aurora,  // back to the first folder: a change again
        }))
        << Joined(run.log);
    EXPECT_EQ(LinesStartingWith(run.log, "page "),
              (std::vector<std::string> {"exists Aurora Fields - Northern Lines", "exists Cobalt Harbour - Tidewater",
                                         "exists The Placeholders - Rock & Roll (Live) 100% #2", "exists",
                                         "exists Aurora Fields - Northern Lines"}));

    std::vector<std::string> entries = LinesStartingWith(run.log, "entry ");
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_EQ(entries[3], "3 " + LibraryFolder + "\\Rock & Roll (Live) 100% #2\\01 Opening Noise.ogg");
    EXPECT_EQ(run.log.front(), "entry 0 " + LibraryFolder + "\\Aurora Fields - Northern Lines\\01 Polar Morning.mp3");
    ASSERT_GE(run.log.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(run.log.end() - 2, run.log.end()),
              (std::vector<std::string> {"quit", "unload"}));
    EXPECT_EQ(std::count(run.log.begin(), run.log.end(), "quit"), 1);
}

TEST_F(Player, ShowsThePageMadeForTheFolderWithoutOneAndWritesNothingIntoIt)
{
    host.InstallPageMaker(ProgramFolder() + "tessaline-pages.exe");
    const std::string unsorted = LibraryFolder + "\\Unsorted Demos\\";
    const auto before = FolderSnapshot(unsorted);
    PlayerRun run = RunPlayer(host, {"--seconds-per-entry", "2", host.PluginPath(), LibraryFolder + "\\demo.m3u"});
    ASSERT_EQ(run.status, 0u) << Joined(run.log) << Joined(run.errors);
    std::vector<std::string> shows = LinesStartingWith(run.log, "show ");
    ASSERT_EQ(shows.size(), 5u) << Joined(run.log);
    const std::string shownPrefix =
        "file:///" + ReferenceEscape(ExpectedPrivateFolder(UserTempFolder())) + "tessaline-shown-";
    EXPECT_EQ(shows[3].compare(0, shownPrefix.size(), shownPrefix), 0) << shows[3];
    EXPECT_EQ(LinesStartingWith(run.log, "page ")[3], "exists Unsorted Demos") << Joined(run.log);
    EXPECT_EQ(FolderSnapshot(unsorted), before);
}

TEST_F(Player, HiddenMiniBrowserAndEntryLimit)
{
    PlayerRun run = RunPlayer(
        host,
        {"--mini-browser", "hidden", "--entries", "2", "--seconds-per-entry", "1.5", host.PluginPath(), LibraryFolder});
    ASSERT_EQ(run.status, 0u) << Joined(run.errors);
    // A folder is played recursively, sorted by path, its audio files only; the plug-in shows
    // nothing while the mini-browser is hidden.
    EXPECT_EQ(run.log,
              (std::vector<std::string> {
                  "entry 0 " + LibraryFolder + "\\Aurora Fields - Northern Lines\\01 Polar Morning.mp3",
                  "entry 1 " + LibraryFolder + "\\Aurora Fields - Northern Lines\\02 Glass Harbour.mp3",
                  "quit",
                  "unload",
              }));
}

TEST_F(Player, PlaysAUtf8PlaylistInTheAnsiCodePage)
{
    ASSERT_EQ(GetACP(), 1252u) << "the Wine runner gives every test code page 1252 unless it asks for another";
    CreateDirectoryW((std::wstring(host.Folder().begin(), host.Folder().end()) + L"Caf\u00E9").c_str(), nullptr);
    CreateDirectoryW((std::wstring(host.Folder().begin(), host.Folder().end()) + L"\u65E5\u672C").c_str(), nullptr);
    host.WriteFileBytes("Caf\xE9\\index.html", "<html><head><title>Caf&eacute; page</title></head></html>");
    host.WriteFileBytes("Caf\xE9\\01 one.mp3", "");
    host.WriteFileBytes("list.m3u8",
                        "\xEF\xBB\xBF#EXTM3U\r\n"
                        "Caf\xC3\xA9/01 one.mp3\r\n"
                        "\xE6\x97\xA5\xE6\x9C\xAC/02 two.mp3\r\n");

    PlayerRun run = RunPlayer(host, {"--seconds-per-entry", "1.5", host.PluginPath(), host.PathOf("list.m3u8")});
    ASSERT_EQ(run.status, 0u) << Joined(run.errors);
    EXPECT_EQ(LinesStartingWith(run.log, "entry "),
              (std::vector<std::string> {"0 " + host.Folder() + "Caf\xE9\\01 one.mp3"}));
    EXPECT_EQ(LinesStartingWith(run.log, "show "),
              (std::vector<std::string> {"file:///" + ReferenceEscape(host.Folder()) + "Caf%E9\\index.html"}));
    EXPECT_EQ(LinesStartingWith(run.log, "page "), (std::vector<std::string> {"exists Caf&eacute; page"}));
    ASSERT_EQ(run.errors.size(), 1u) << Joined(run.errors);
    EXPECT_NE(run.errors[0].find("\xE6\x97\xA5\xE6\x9C\xAC\\02 two.mp3"), std::string::npos) << run.errors[0];
}

TEST_F(Player, ArgumentErrorsEndWithStatusTwoAndOneLine)
{
    host.MakeDirectory("no audio");
    host.WriteFileBytes("no audio\\index.html", "<html></html>");
    host.WriteFileBytes("notes.txt", "");
    host.WriteFileBytes("comments only.m3u", "#EXTM3U\r\n# nothing\r\n");
    const std::string plugin = host.PluginPath();
    const std::string library = LibraryFolder;
    const struct {
        std::vector<std::string> arguments;
        std::string says;
    } cases[] = {
        {{}, "no plug-in"},
        {{plugin}, "no folder or playlist"},
        {{plugin, library, "extra"}, "too many"},
        {{"--volume", "3", plugin, library}, "unknown option --volume"},
        {{"--seconds-per-entry", "0", plugin, library}, "--seconds-per-entry"},
        {{"--seconds-per-entry", "two", plugin, library}, "--seconds-per-entry"},
        {{plugin, library, "--entries"}, "--entries"},
        {{"--entries", "-1", plugin, library}, "--entries"},
        {{"--mini-browser", "closed", plugin, library}, "--mini-browser"},
        {{host.PathOf("missing.dll"), library}, "cannot load"},
        {{host.PathOf("missing.dll"), library}, "(error 126: "},  // with the system's text for it
        {{"C:\\windows\\system32\\kernel32.dll", library}, "winampGetGeneralPurposePlugin"},
        {{plugin, host.PathOf("nowhere")}, "cannot find"},
        {{plugin, host.PathOf("notes.txt")}, "neither a folder nor"},
        {{plugin, host.PathOf("no audio")}, "the folder " + host.PathOf("no audio") + " has no audio files"},
        {{plugin, host.PathOf("comments only.m3u")}, "no entries"},
    };
    for (const auto& c : cases) {
        // Each row runs on its own: a failed ASSERT ends its row only.
        [&] {
            SCOPED_TRACE(c.says);
            PlayerRun run = RunPlayer(host, c.arguments);
            EXPECT_EQ(run.status, 2u);
            EXPECT_TRUE(run.log.empty()) << Joined(run.log);
            ASSERT_EQ(run.errors.size(), 1u) << Joined(run.errors);
            EXPECT_NE(run.errors[0].find(c.says), std::string::npos) << run.errors[0];
        }();
    }
    // Nothing else done: the plug-in never ran, so it wrote no settings.
    EXPECT_EQ(host.SettingsFileBytes(), "");
}

TEST_F(Player, MisbehavingPluginsEndWithStatusOne)
{
    const std::string fixture = ProgramFolder() + "misbehaving_plugin.dll";
    const struct {
        const char* fixture;
        std::vector<std::string> lines;  // expected in the log, in this order
    } cases[] = {
        {"http", {"show http://example.org/index.html", "page missing", "quit", "unload"}},
        {"empty", {"show ", "page missing", "quit", "unload"}},
        {"crash", {"crash 0xC0000005"}},
    };
    for (const auto& c : cases) {
        // Each row runs on its own: a failed ASSERT ends its row only.
        [&] {
            SCOPED_TRACE(c.fixture);
            PlayerRun run =
                RunPlayer(host, {"--seconds-per-entry", "0.5", "--entries", "1", fixture, LibraryFolder}, c.fixture);
            EXPECT_EQ(run.status, 1u) << Joined(run.log);
            ASSERT_GE(run.log.size(), c.lines.size() + 1);
            EXPECT_EQ(std::vector<std::string>(run.log.begin() + 1, run.log.end()), c.lines) << Joined(run.log);
        }();
    }
}

TEST_F(Player, ConfigRunsOnceAtStart)
{
    // The fixture plug-in does nothing unless told to: its configuration returns at once.
    PlayerRun run = RunPlayer(host,
                              {"--config", "--entries", "1", "--seconds-per-entry", "0.5",
                               ProgramFolder() + "misbehaving_plugin.dll", LibraryFolder});
    EXPECT_EQ(run.status, 0u) << Joined(run.errors);
    EXPECT_EQ(run.log,
              (std::vector<std::string> {
                  "entry 0 " + LibraryFolder + "\\Aurora Fields - Northern Lines\\01 Polar Morning.mp3",
                  "config",
                  "quit",
                  "unload",
              }));
}

TEST_F(Player, TheMiniBrowserOpenedAtStartUpIsLoggedAsShown)
{
    host.WriteSettingsFile(Contract::SettingsSection + "RunOnStartUp=1\r\n");
    PlayerRun run = RunPlayer(
        host,
        {"--mini-browser", "hidden", "--entries", "1", "--seconds-per-entry", "1.5", host.PluginPath(), LibraryFolder});
    ASSERT_EQ(run.status, 0u) << Joined(run.errors);
    ASSERT_GE(run.log.size(), 4u) << Joined(run.log);
    // The hidden start is no change; the plug-in's open request is.
    EXPECT_EQ(std::vector<std::string>(run.log.begin() + 1, run.log.begin() + 3),
              (std::vector<std::string> {"open", "mini-browser shown"}))
        << Joined(run.log);
    EXPECT_EQ(LinesStartingWith(run.log, "show ").size(), 1u) << Joined(run.log);
}

namespace {

BOOL CALLBACK CollectText(HWND window, LPARAM collected)
{
    char text[4096] = "";
    GetWindowTextA(window, text, sizeof text);
    *reinterpret_cast<std::string*>(collected) += std::string(text) + "\n";
    return TRUE;
}

}  // namespace

TEST_F(Player, WithoutAConsoleOfItsCallerItSaysWhatToDoInAMessageBox)
{
    // Started with no standard handles, as from a desktop shortcut, or with a console of its own, as
    // when it is double-clicked: stderr reaches nobody.
    const struct {
        const char* what;
        DWORD creation;
        const char* arguments;
        std::vector<std::string> said, unsaid;
    } cases[] = {
        {"a usage error from a shortcut",
         DETACHED_PROCESS,
         " --entries",
         {"tessaline-player: --entries needs a count", "Usage: tessaline-player.exe"},
         {}},
        {"a double click",
         CREATE_NEW_CONSOLE,
         "",
         {"Run tessaline-player from a console: tessaline-player PLUGIN.dll FOLDER, or --help for more."},
         {"Usage:"}},
    };
    for (const auto& c : cases) {
        // Each row runs on its own: a failed ASSERT ends its row only.
        [&] {
            SCOPED_TRACE(c.what);
            std::string commandLine = "\"" + ProgramFolder() + "tessaline-player.exe\"" + c.arguments;
            STARTUPINFOA startup = {};
            startup.cb = sizeof startup;
            if (c.creation == DETACHED_PROCESS) {
                startup.dwFlags = STARTF_USESTDHANDLES;
            }
            PROCESS_INFORMATION process = {};
            ASSERT_TRUE(CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, c.creation, nullptr, nullptr,
                                       &startup, &process));
            HWND box = nullptr;
            for (int waited = 0; waited < 600 && box == nullptr; ++waited) {
                box = FindWindowA("#32770", "tessaline-player");
                if (box == nullptr) {
                    Sleep(50);
                }
            }
            std::string text;
            if (box != nullptr) {
                EnumChildWindows(box, CollectText, reinterpret_cast<LPARAM>(&text));
                PostMessageA(box, WM_COMMAND, IDOK, 0);
            }
            DWORD status = ChildDidNotEnd;
            if (WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0) {
                GetExitCodeProcess(process.hProcess, &status);
            } else {
                TerminateProcess(process.hProcess, ChildDidNotEnd);
            }
            CloseHandle(process.hProcess);
            CloseHandle(process.hThread);
            ASSERT_NE(box, nullptr) << "no message box";
            for (const std::string& said : c.said) {
                EXPECT_NE(text.find(said), std::string::npos) << text;
            }
            for (const std::string& unsaid : c.unsaid) {
                EXPECT_EQ(text.find(unsaid), std::string::npos) << text;
            }
            EXPECT_EQ(status, 2u);
        }();
    }
}

// The mini-browser's text wraps to its width: a window made narrower or wider is drawn anew whole,
// not only where it grew.
TEST(MiniBrowserWindow, IsRedrawnWholeWhenResized)
{
    StandInHost host;
    HWND browser = host.MiniBrowser();
    host.ShowMiniBrowser(true);
    for (int width : {300, 700}) {
        SCOPED_TRACE(width);
        UpdateWindow(browser);
        ValidateRect(browser, nullptr);
        SetWindowPos(browser, nullptr, 0, 0, width, 420, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        HRGN invalid = CreateRectRgn(0, 0, 0, 0);
        GetUpdateRgn(browser, invalid, FALSE);
        EXPECT_TRUE(PtInRegion(invalid, 2, 2)) << "the old part of the window is drawn again";
        DeleteObject(invalid);
    }
}
