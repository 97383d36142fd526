// The two switches in "plugin.ini" beside the DLL: read at init, written back at quit.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "StandInHost.h"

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
    EXPECT_EQ(host.SettingsFileBytes(), "[Morvandel Tessaline]\r\nEnablePlugIn=1\r\nRunOnStartUp=0\r\n");
    EXPECT_EQ(host.profileReadPaths, std::vector<std::string>(2, host.PluginFolder() + "plugin.ini"));
}

TEST(SettingsFile, StoredValuesRoundTripInTheirShortestForm)
{
    const struct {
        const char* stored;
        const char* written;
    } cases[] = {
        {"EnablePlugIn=0\r\nRunOnStartUp=1", "EnablePlugIn=0\r\nRunOnStartUp=1"},
        {"EnablePlugIn=2\r\nRunOnStartUp=-1", "EnablePlugIn=2\r\nRunOnStartUp=-1"},
        {"EnablePlugIn=0002\r\nRunOnStartUp=+7", "EnablePlugIn=2\r\nRunOnStartUp=7"},
        {"EnablePlugIn=-2147483648\r\nRunOnStartUp=2147483647", "EnablePlugIn=-2147483648\r\nRunOnStartUp=2147483647"},
        {"RunOnStartUp=1", "RunOnStartUp=1\r\nEnablePlugIn=1"},  // a missing key takes its default
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        StandInHost host;
        std::string after = AfterOneRun(host, std::string("[Morvandel Tessaline]\r\n") + c.stored + "\r\n");
        EXPECT_EQ(after, std::string("[Morvandel Tessaline]\r\n") + c.written + "\r\n");
    }
}

TEST(SettingsFile, OnlyTheTwoKeysChange)
{
    const std::string before = "; the player's own notes\r\n"
                               "[Other Plug-in]\r\n"
                               "EnablePlugIn=0\r\n"
                               "Colour=blue\r\n"
                               "\r\n"
                               "[Morvandel Tessaline]\r\n"
                               "EnablePlugIn=1\r\n"
                               "Extra=kept\r\n"
                               "RunOnStartUp=0\r\n"
                               "[Last]\r\n"
                               "x=1\r\n";
    StandInHost host;
    EXPECT_EQ(AfterOneRun(host, before), before) << "unchanged switches are rewritten in place";

    const std::string otherSectionsOnly = "[Other Plug-in]\r\nEnablePlugIn=0\r\n";
    StandInHost second;
    EXPECT_EQ(AfterOneRun(second, otherSectionsOnly),
              otherSectionsOnly + "[Morvandel Tessaline]\r\nEnablePlugIn=1\r\nRunOnStartUp=0\r\n");
}

TEST(SettingsFile, SwitchesCountAsOnOnlyWhenExactlyOne)
{
    EXPECT_TRUE(FollowsAfterInit("[Morvandel Tessaline]\r\nEnablePlugIn=1\r\n"));
    EXPECT_FALSE(FollowsAfterInit("[Morvandel Tessaline]\r\nEnablePlugIn=2\r\n"));
    EXPECT_FALSE(FollowsAfterInit("[Morvandel Tessaline]\r\nEnablePlugIn=0\r\n"));
    EXPECT_TRUE(FollowsAfterInit("[Another Title]\r\nEnablePlugIn=0\r\n")) << "another section is not ours";
}

TEST(SettingsFile, EditsMadeWhileRunningAreOverwrittenAtQuit)
{
    StandInHost host;
    host.WriteSettingsFile("[Morvandel Tessaline]\r\nEnablePlugIn=0\r\nRunOnStartUp=0\r\n");
    ASSERT_TRUE(host.Load());
    host.Init();
    host.WriteSettingsFile("[Morvandel Tessaline]\r\nEnablePlugIn=1\r\nRunOnStartUp=1\r\n");
    host.Quit();
    EXPECT_EQ(host.SettingsFileBytes(), "[Morvandel Tessaline]\r\nEnablePlugIn=0\r\nRunOnStartUp=0\r\n");
}

TEST(SettingsFile, UnwritableFileIsLeftAloneQuietly)
{
    const std::string before = "[Morvandel Tessaline]\r\nEnablePlugIn=2\r\n";
    StandInHost host;
    host.WriteSettingsFile(before);
    ASSERT_TRUE(host.Load());
    host.Init();
    HANDLE inUse = host.HoldFileOpen(host.PluginFolder() + "plugin.ini");
    ASSERT_NE(inUse, INVALID_HANDLE_VALUE);
    host.Quit();
    CloseHandle(inUse);
    EXPECT_EQ(host.SettingsFileBytes(), before);
    EXPECT_EQ(host.profileWritePaths.size(), 2u) << "both writes were tried";
}

TEST(SettingsFile, WhereTheLibraryPathLeads)
{
    // A library path that cannot be had whole, or whose folder leaves no room for "plugin.ini"
    // in the 261-byte buffer, reads the defaults and writes nothing anywhere.
    const std::string folder250 = "C:\\" + std::string(246, 'f') + "\\";
    using Mode = StandInHost::Mode;
    const struct {
        const char* what;
        Mode mode;
        std::string name;
        const char* settingsPath;
    } cases[] = {
        {"bare name", Mode::Report, "gen_tessaline.dll", "plugin.ini"},
        {"fits exactly", Mode::Report, folder250 + "g.dll", nullptr},
        {"one byte too long", Mode::Report, folder250 + "f\\g.dll", ""},
        {"failing", Mode::Fail, "", ""},
        {"cut short", Mode::TooLong, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StandInHost host;
        ASSERT_TRUE(host.Load());
        host.SetModuleFileName(c.mode, c.name);
        host.ShowMiniBrowser(true);
        host.SetEntry("C:\\a\\b.mp3");
        host.Init();
        host.Tick();
        EXPECT_EQ(host.pages.size(), 1u) << "following is on";
        host.Quit();
        std::string expected = c.settingsPath == nullptr ? folder250 + "plugin.ini" : c.settingsPath;
        if (expected.empty()) {
            EXPECT_TRUE(host.profileReadPaths.empty());
            EXPECT_TRUE(host.profileWritePaths.empty());
        } else {
            EXPECT_EQ(host.profileReadPaths, std::vector<std::string>(2, expected));
            EXPECT_EQ(host.profileWritePaths, std::vector<std::string>(2, expected));
        }
    }
    // The bare name went to the Windows directory of the test prefix.
    char windows[MAX_PATH];
    std::string windowsIni = std::string(windows, GetWindowsDirectoryA(windows, sizeof windows)) + "\\plugin.ini";
    DeleteFileA(windowsIni.c_str());
}
