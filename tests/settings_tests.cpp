// The two switches in "plugin.ini" beside the DLL: read at init, written back at quit.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostFiles.h"
#include "PluginContract.h"
#include "StandInHost.h"
#include "WideText.h"

namespace {

// Runs the plug-in from init to quit over `settings` ("" for no file); returns the file afterwards.
std::string AfterOneRun(StandInHost& host, const std::string& settings)
{
    if (!settings.empty()) {
        host.WriteSettingsFile(settings);
    }
    if (!host.Load()) {
        ADD_FAILURE() << "the DLL did not load";
        return "";
    }
    host.Init();
    host.Quit();
    return host.SettingsFileBytes();
}

// Whether following is on, seen through the follower: a visible mini-browser and one tick.
bool FollowsAfterInit(const std::string& settings)
{
    StandInHost host;
    host.WriteSettingsFile(settings);
    host.ShowMiniBrowser(true);
    host.SetEntry("C:\\Music\\a.mp3");
    if (!host.Load()) {
        ADD_FAILURE() << "the DLL did not load";
        return false;
    }
    host.Init();
    host.Tick();
    return !host.pages.empty();
}

// The bytes of a UTF-16 (little-endian) file with its byte order mark that holds `text` (UTF-8).
std::string Utf16File(const std::string& text)
{
    std::wstring wide = Widen(text, CP_UTF8);
    return "\xFF\xFE" + std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
}

}  // namespace

TEST(SettingsFile, NoFileGivesTheDefaultsAndQuitCreatesIt)
{
    StandInHost host;
    host.ShowMiniBrowser(false);
    ASSERT_TRUE(host.Load());
    host.Init();
    EXPECT_EQ(host.openRequests, 0) << "RunOnStartUp defaults to 0";
    host.ShowMiniBrowser(true);
    host.SetEntry("C:\\a\\b.mp3");
    host.Tick();
    EXPECT_EQ(host.pages.size(), 1u) << "EnablePlugIn defaults to 1";
    host.Quit();
    EXPECT_EQ(host.SettingsFileBytes(), Contract::StoredSwitches(1, 0));
    const std::string besideLibrary = host.PluginFolder() + "plugin.ini";
    std::vector<std::string> reads(Contract::SwitchCount, besideLibrary);
    reads.resize(2 * Contract::SwitchCount, host.imports.UserSettingsPath());
    EXPECT_EQ(host.imports.profileReadPaths, reads);
}

TEST(SettingsFile, StoredValuesRoundTripInTheirShortestForm)
{
    const struct {
        const char* stored;
        const char* written;
    } cases[] = {
        {"EnablePlugIn=0\r\nRunOnStartUp=1\r\nAlbumPages=0", "EnablePlugIn=0\r\nRunOnStartUp=1\r\nAlbumPages=0"},
        {"EnablePlugIn=2\r\nRunOnStartUp=-1\r\nAlbumPages=3", "EnablePlugIn=2\r\nRunOnStartUp=-1\r\nAlbumPages=3"},
        {"EnablePlugIn=0002\r\nRunOnStartUp=+7\r\nAlbumPages=01", "EnablePlugIn=2\r\nRunOnStartUp=7\r\nAlbumPages=1"},
        {"EnablePlugIn=-2147483648\r\nRunOnStartUp=2147483647\r\nAlbumPages=-1",
         "EnablePlugIn=-2147483648\r\nRunOnStartUp=2147483647\r\nAlbumPages=-1"},
        // A missing key takes its default; a file of the two switches of old gains the third, on.
        {"RunOnStartUp=1", "RunOnStartUp=1\r\nEnablePlugIn=1\r\nAlbumPages=1"},
        {"EnablePlugIn=1\r\nRunOnStartUp=0", "EnablePlugIn=1\r\nRunOnStartUp=0\r\nAlbumPages=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        StandInHost host;
        std::string after = AfterOneRun(host, Contract::SettingsSection + c.stored + "\r\n");
        EXPECT_EQ(after, Contract::SettingsSection + c.written + "\r\n");
    }
}

TEST(SettingsFile, OnlyOurKeysChange)
{
    const std::string before = "; the player's own notes\r\n"
                               "[Other Plug-in]\r\n"
                               "EnablePlugIn=0\r\n"
                               "Colour=blue\r\n"
                               "\r\n" +
        Contract::SettingsSection +
        "EnablePlugIn=1\r\n"
        "Extra=kept\r\n"
        "RunOnStartUp=0\r\n"
        "AlbumPages=1\r\n"
        "[Last]\r\n"
        "x=1\r\n";
    StandInHost host;
    EXPECT_EQ(AfterOneRun(host, before), before) << "unchanged switches are rewritten in place";

    const std::string otherSectionsOnly = "[Other Plug-in]\r\nEnablePlugIn=0\r\n";
    StandInHost second;
    EXPECT_EQ(AfterOneRun(second, otherSectionsOnly), otherSectionsOnly + Contract::StoredSwitches(1, 0));
}

TEST(SettingsFile, SwitchesCountAsOnOnlyWhenExactlyOne)
{
    EXPECT_TRUE(FollowsAfterInit(Contract::SettingsSection + "EnablePlugIn=1\r\n"));
    EXPECT_FALSE(FollowsAfterInit(Contract::SettingsSection + "EnablePlugIn=2\r\n"));
    EXPECT_FALSE(FollowsAfterInit(Contract::SettingsSection + "EnablePlugIn=0\r\n"));
    EXPECT_TRUE(FollowsAfterInit("[Another Title]\r\nEnablePlugIn=0\r\n")) << "another section is not ours";
}

TEST(SettingsFile, EditsMadeWhileRunningAreOverwrittenAtQuit)
{
    StandInHost host;
    host.WriteSettingsFile(Contract::StoredSwitches(0, 0));
    ASSERT_TRUE(host.Load());
    host.Init();
    host.WriteSettingsFile(Contract::StoredSwitches(1, 1));
    host.Quit();
    EXPECT_EQ(host.SettingsFileBytes(), Contract::StoredSwitches(0, 0));
}

TEST(SettingsFile, UnwritableFileIsLeftAlone)
{
    const std::string before = Contract::SettingsSection + "EnablePlugIn=2\r\n";
    StandInHost host;
    host.WriteSettingsFile(before);
    ASSERT_TRUE(host.Load());
    host.Init();
    HANDLE inUse = host.HoldFileOpen(host.PluginFolder() + "plugin.ini");
    ASSERT_NE(inUse, INVALID_HANDLE_VALUE);
    host.Quit();
    CloseHandle(inUse);
    EXPECT_EQ(host.SettingsFileBytes(), before);
    EXPECT_EQ(host.imports.profileWritePaths.size(), 2 * Contract::SwitchCount)
        << "every write was tried, then the user's own copy";
}

TEST(SettingsFile, WhereTheLibraryPathLeads)
{
    // A library path that cannot be had whole, or whose folder leaves no room for "plugin.ini"
    // in the 261-byte buffer, is never guessed at: the switches come from and go to the user's own
    // copy alone.
    const std::string folder250 = "C:\\" + std::string(246, 'f') + "\\";
    using Mode = ImportWatcher::Mode;
    const struct {
        const char* what;
        Mode mode;
        std::string name;
        const char* settingsPath;
    } cases[] = {
        {"bare name", Mode::Report, "gen_tessaline.dll", "plugin.ini"},
        {"fits exactly, in a folder that does not exist", Mode::Report, folder250 + "g.dll", nullptr},
        {"one byte too long", Mode::Report, folder250 + "f\\g.dll", ""},
        {"failing", Mode::Fail, "", ""},
        {"cut short", Mode::TooLong, "", ""},
    };
    for (const auto& c : cases) {
        // Each row runs on its own: a failed ASSERT ends its row only.
        [&] {
            SCOPED_TRACE(c.what);
            StandInHost host;
            ASSERT_TRUE(host.Load());
            host.imports.SetModuleFileName(c.mode, c.name);
            host.ShowMiniBrowser(true);
            host.SetEntry("C:\\a\\b.mp3");
            host.Init();
            host.Tick();
            EXPECT_EQ(host.pages.size(), 1u) << "following is on";
            host.Quit();
            std::string expected = c.settingsPath == nullptr ? folder250 + "plugin.ini" : c.settingsPath;
            const std::string user = host.imports.UserSettingsPath();
            if (expected.empty()) {
                EXPECT_EQ(host.imports.profileReadPaths, std::vector<std::string>(Contract::SwitchCount, user));
                EXPECT_EQ(host.imports.profileWritePaths, std::vector<std::string>(Contract::SwitchCount, user));
            } else {
                std::vector<std::string> reads(Contract::SwitchCount, expected);
                reads.resize(2 * Contract::SwitchCount, user);
                EXPECT_EQ(host.imports.profileReadPaths, reads);
                // Written beside the library where that works, so the user's copy loses our section;
                // otherwise the user's copy is written.
                std::vector<std::string> writes(Contract::SwitchCount, expected);
                writes.resize(c.settingsPath == nullptr ? 2 * Contract::SwitchCount : Contract::SwitchCount + 1, user);
                EXPECT_EQ(host.imports.profileWritePaths, writes);
            }
        }();
    }
    // The bare name went to the Windows directory of the test prefix.
    char windows[MAX_PATH];
    std::string windowsIni = std::string(windows, GetWindowsDirectoryA(windows, sizeof windows)) + "\\plugin.ini";
    DeleteFileA(windowsIni.c_str());
}

// The ANSI forms of the path calls map a character that the code page lacks onto a look-alike: the
// DLL in "\u0100udio" would read and write the plugin.ini of "Audio", another program's folder.
TEST(SettingsFile, ALibraryFolderOutsideTheCodePageKeepsItsFileBesideTheLibrary)
{
    const std::string ours = Contract::SettingsSection;
    const std::string others = "[Other Program]\r\nColour=blue\r\n";
    const struct {
        const char* what;
        std::string before, after;  // the bytes of the file beside the library
    } cases[] = {
        {"an ANSI file", ours + "EnablePlugIn=1\r\nRunOnStartUp=1\r\nAlbumPages=1\r\n" + others,
         ours + "EnablePlugIn=1\r\nRunOnStartUp=0\r\nAlbumPages=1\r\n" + others},
        // A UTF-16 file stays UTF-16, its other sections intact.
        {"a UTF-16 file", Utf16File(ours + "EnablePlugIn=1\r\nRunOnStartUp=1\r\nAlbumPages=1\r\n" + others),
         Utf16File(ours + "EnablePlugIn=1\r\nRunOnStartUp=0\r\nAlbumPages=1\r\n" + others)},
    };
    for (const auto& c : cases) {
        // Each row runs on its own: a failed ASSERT ends its row only.
        [&] {
            SCOPED_TRACE(c.what);
            StandInHost host;
            const std::string probe = host.Folder() + "probe\\";
            const std::string own = probe + "\u0100udio\\";
            const std::string lookAlike = probe + "Audio\\";
            const std::string dll = own + "gen_\u0141.dll";
            MakeFolderUtf8(probe);
            MakeFolderUtf8(own);
            MakeFolderUtf8(lookAlike);
            ASSERT_TRUE(WriteFileUtf8(lookAlike + "plugin.ini", others));
            ASSERT_TRUE(WriteFileUtf8(own + "plugin.ini", c.before));
            ASSERT_TRUE(CopyFileW(Widen(host.PluginPath(), CP_ACP).c_str(), Widen(dll, CP_UTF8).c_str(), FALSE));
            host.ShowMiniBrowser(false);
            ASSERT_TRUE(host.Load(Widen(dll, CP_UTF8)));
            host.Init();
            EXPECT_EQ(host.openRequests, 1) << "RunOnStartUp is read from the library's own folder";
            EXPECT_STREQ(host.Descriptor()->description, Contract::Description("gen_?.dll").c_str())
                << "a character outside the code page shows as \"?\", never as a look-alike";
            host.Config([](HWND dialog) {
                SendMessageA(GetDlgItem(dialog, Contract::RunOnStartUpBoxId), BM_CLICK, 0, 0);
                SendMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
            });
            host.Quit();
            host.Unload();
            EXPECT_EQ(ReadFileUtf8(own + "plugin.ini"), c.after);
            EXPECT_EQ(ReadFileUtf8(lookAlike + "plugin.ini"), others) << "the look-alike folder is another program's";
        }();
    }
}

// A player may quit a plug-in that it never started (its init skipped after an error), or quit it
// twice: the switches are then not init's, and storing them would destroy the user's.
TEST(SettingsFile, QuitWithoutInitStoresNothing)
{
    const std::string stored = Contract::StoredSwitches(1, 1);
    StandInHost host;
    host.WriteSettingsFile(stored);
    ASSERT_TRUE(host.Load());
    host.Quit();
    EXPECT_EQ(host.SettingsFileBytes(), stored);
    EXPECT_TRUE(host.imports.profileWritePaths.empty());
    EXPECT_EQ(host.CurrentMainProc(), host.PlayerProc());

    host.Init();
    host.Quit();
    const std::string editedSince = Contract::StoredSwitches(0, 0);
    host.WriteSettingsFile(editedSince);
    host.Quit();
    EXPECT_EQ(host.SettingsFileBytes(), editedSince) << "a second quit stores nothing";
}

// ---- The user's own copy, for a folder that cannot be written

namespace {

// A folder named "plugin.ini" beside the library: nothing can be read from it or written to it.
void MakeSettingsFileUnwritable(const StandInHost& host)
{
    host.MakeDirectory("Plugins\\plugin.ini");
}

void WriteUserSettings(const StandInHost& host, const std::string& bytes)
{
    host.MakeDirectory(host.imports.AppDataFolder() + "\\" + Contract::PluginTitle);
    host.WriteFileBytes(host.imports.UserSettingsPath(), bytes);
}

}  // namespace

TEST(UserSettings, ChangesMadeInTheDialogSurviveAFolderThatCannotBeWritten)
{
    // A user name is often one that the code page cannot hold: the ANSI form of the application
    // data folder would then name no folder at all.
    for (const char* user : {"you", "\u041F\u0451\u0442\u0440"}) {
        // Each row runs on its own: a failed ASSERT ends its row only.
        [&] {
            SCOPED_TRACE(user);
            StandInHost host;
            MakeSettingsFileUnwritable(host);
            const std::string users = host.Folder() + "users\\", home = users + user + "\\";
            for (const std::string& folder : {users, home, home + "AppData", home + "AppData\\Roaming"}) {
                MakeFolderUtf8(folder);
            }
            host.imports.ReportAppDataFolder(home + "AppData\\Roaming");
            ASSERT_TRUE(host.Load());
            host.Init();
            host.Config([](HWND dialog) {
                SendMessageA(GetDlgItem(dialog, Contract::EnablePlugInBoxId), BM_CLICK, 0, 0);
                SendMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
            });
            host.Quit();
            host.Unload();
            EXPECT_EQ(ReadFileUtf8(host.imports.UserSettingsPath()), Contract::StoredSwitches(0, 0));

            // The next start of the player reads the switch back: following stays off.
            host.ShowMiniBrowser(true);
            host.SetEntry("C:\\Music\\a.mp3");
            ASSERT_TRUE(host.Load());
            host.Init();
            host.Tick();
            EXPECT_TRUE(host.pages.empty());
        }();
    }
}

TEST(UserSettings, WhereEachSwitchIsReadAndWritten)
{
    const std::optional<std::string> none;
    const std::string ours = Contract::SettingsSection;
    const struct {
        const char* what;
        bool besideWritable;
        std::optional<std::string> userBefore;
        bool follows;  // what init loaded: following on or off
        std::optional<std::string> besideAfter;  // none: not checked (a folder stands there)
        std::optional<std::string> userAfter;  // none: no such file
    } cases[] = {
        {"writable, no user copy", true, none, true, Contract::StoredSwitches(1, 0), none},
        {"writable, stale user copy", true, ours + "EnablePlugIn=0\r\nRunOnStartUp=1\r\n[Other]\r\nx=1\r\n", false,
         Contract::StoredSwitches(0, 1), "[Other]\r\nx=1\r\n"},
        {"unwritable, no user copy", false, none, true, none, Contract::StoredSwitches(1, 0)},
        {"unwritable, user copy", false, ours + "EnablePlugIn=00\r\nAlbumPages=0\r\n", false, none,
         ours + "EnablePlugIn=0\r\nAlbumPages=0\r\nRunOnStartUp=0\r\n"},
    };
    for (const auto& c : cases) {
        // Each row runs on its own: a failed ASSERT ends its row only.
        [&] {
            SCOPED_TRACE(c.what);
            StandInHost host;
            if (c.besideWritable) {
                host.WriteSettingsFile(Contract::StoredSwitches(1, 0));
            } else {
                MakeSettingsFileUnwritable(host);
            }
            if (c.userBefore) {
                WriteUserSettings(host, *c.userBefore);
            }
            host.ShowMiniBrowser(true);
            host.SetEntry("C:\\Music\\a.mp3");
            ASSERT_TRUE(host.Load());
            host.Init();
            host.Tick();
            EXPECT_EQ(!host.pages.empty(), c.follows);
            host.Quit();
            if (c.besideAfter) {
                EXPECT_EQ(host.SettingsFileBytes(), *c.besideAfter);
            }
            std::optional<std::string> userAfter = host.ReadFileBytes(host.imports.UserSettingsPath());
            if (!c.userAfter) {
                EXPECT_FALSE(userAfter) << "no user copy is made where the folder can be written";
                std::string userFolder = host.imports.AppDataFolder() + "\\" + Contract::PluginTitle;
                EXPECT_EQ(GetFileAttributesA(userFolder.c_str()), INVALID_FILE_ATTRIBUTES);
            } else {
                EXPECT_EQ(userAfter, c.userAfter);
            }
        }();
    }
}

TEST(UserSettings, NoApplicationDataFolderMeansNothingIsWritten)
{
    StandInHost host;
    MakeSettingsFileUnwritable(host);
    host.imports.FailAppDataFolder();
    ASSERT_TRUE(host.Load());
    host.Init();
    host.Quit();
    EXPECT_EQ(host.imports.profileWritePaths,
              std::vector<std::string>(Contract::SwitchCount, host.PluginFolder() + "plugin.ini"));
}
