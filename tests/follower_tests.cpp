// The once-a-second follower, driven through the real DLL: the gate, the change test, the folder
// split, the posted addresses, the fallback page and running out of memory.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "ExpectedFallbackPage.h"
#include "HostFiles.h"
#include "PluginContract.h"
#include "StandInHost.h"
#include "WideText.h"

namespace {

const std::string FallbackPageBytes = ExpectedFallbackPage();

// A host with the plug-in running, the mini-browser shown and following on (the default).
class Follower : public testing::Test {
protected:
    void SetUp() override
    {
        host.ShowMiniBrowser(true);
        ASSERT_TRUE(host.Load());
        host.Init();
    }

    std::string FallbackAddress() const { return ExpectedFallbackAddress(host.imports.TempFolder()); }
    std::string FallbackFile() const { return ExpectedFallbackPath(host.imports.TempFolder()); }

    // A folder below the host's folder (the current directory) with an index page in it.
    void MakeFolderWithIndexPage(const std::string& folder)
    {
        host.MakeDirectory(folder);
        host.WriteFileBytes(folder + "\\index.html", "<html></html>");
    }

    StandInHost host;
};

// The subjects of the tests below, each on a host such as Follower makes.
using Queries = Follower;
using ChangeTest = Follower;
using PageAddress = Follower;
using Fallback = Follower;
using PostedText = Follower;
using Allocation = Follower;

}  // namespace

// ---- The gate

TEST(Gate, ClosedGateSendsThePlayerNothing)
{
    const struct {
        const char* settings;
        bool visible;
        bool windowExists;
        bool open;
    } cases[] = {
        {"", true, true, true},
        {"", false, true, false},
        {"", true, false, false},  // no mini-browser when init looked for it
        {"EnablePlugIn=0", true, true, false},
        {"EnablePlugIn=2", true, true, false},
        {"EnablePlugIn=-1", true, true, false},
        {"EnablePlugIn=1", true, true, true},
    };
    for (const auto& c : cases) {
        // Each row runs on its own: a failed ASSERT ends its row only.
        [&] {
            SCOPED_TRACE(std::string(c.settings) + (c.visible ? " visible" : " hidden") +
                         (c.windowExists ? "" : " missing"));
            StandInHost host;
            host.WriteSettingsFile(Contract::SettingsSection + c.settings + "\r\n");
            host.SetEntry("C:\\Music\\a.mp3");
            if (c.windowExists) {
                host.ShowMiniBrowser(c.visible);
            } else {
                host.DestroyMiniBrowser();
            }
            ASSERT_TRUE(host.Load());
            host.Init();
            host.Tick();
            host.Tick();
            EXPECT_EQ(host.QueriesSoFar(), c.open ? 4 : 0);
            EXPECT_EQ(host.pages.size(), c.open ? 1u : 0u);
        }();
    }
}

// A player may make its mini-browser only when it is first opened, or destroy it and make another.
TEST(Gate, AMiniBrowserMadeOnOpeningOrMadeAnewIsFollowed)
{
    {
        SCOPED_TRACE("made when the start-up request opens it");
        StandInHost host;
        host.WriteSettingsFile(Contract::SettingsSection + "RunOnStartUp=1\r\n");
        host.DestroyMiniBrowser();
        host.SetEntry("C:\\Music\\a.mp3");
        ASSERT_TRUE(host.Load());
        host.Init();
        EXPECT_EQ(host.openRequests, 1);
        ASSERT_NE(host.MiniBrowser(), nullptr) << "the player made its mini-browser";
        host.Tick();
        EXPECT_EQ(host.pages.size(), 1u);
    }
    {
        SCOPED_TRACE("destroyed and made anew");
        StandInHost host;
        host.ShowMiniBrowser(true);
        host.SetEntry("C:\\Music\\a.mp3");
        ASSERT_TRUE(host.Load());
        host.Init();
        host.Tick();
        host.DestroyMiniBrowser();
        host.MakeMiniBrowser();
        host.ShowMiniBrowser(true);
        host.SetEntry("C:\\Other\\b.mp3");
        host.Tick();
        EXPECT_EQ(host.pages.size(), 2u);
    }
}

TEST(Gate, WithoutAMiniBrowserItIsLookedForOnceEveryTenTicks)
{
    StandInHost host;
    host.DestroyMiniBrowser();
    host.SetEntry("C:\\Music\\a.mp3");
    ASSERT_TRUE(host.Load());
    host.Init();
    EXPECT_EQ(host.imports.miniBrowserLookups, 1) << "init looks once";
    for (int tick = 0; tick < 30; ++tick) {
        host.Tick();
    }
    EXPECT_EQ(host.imports.miniBrowserLookups, 4);
    EXPECT_EQ(host.QueriesSoFar(), 0);

    host.MakeMiniBrowser();
    host.ShowMiniBrowser(true);
    for (int tick = 0; tick < 10 && host.pages.empty(); ++tick) {
        host.Tick();
    }
    EXPECT_EQ(host.pages.size(), 1u) << "a mini-browser made later is found within ten ticks";

    // A hidden window that lives is not looked for again.
    host.ShowMiniBrowser(false);
    int lookups = host.imports.miniBrowserLookups;
    for (int tick = 0; tick < 30; ++tick) {
        host.Tick();
    }
    EXPECT_EQ(host.imports.miniBrowserLookups, lookups);
}

namespace {

// Whether process `processId` shows a window of the mini-browser's title within `timeoutMs`.
bool WaitForMiniBrowserOf(DWORD processId, DWORD timeoutMs)
{
    for (DWORD waited = 0; waited < timeoutMs; waited += 50) {
        for (HWND window = FindWindowExA(nullptr, nullptr, nullptr, MiniBrowserTitle); window != nullptr;
             window = FindWindowExA(nullptr, window, nullptr, MiniBrowserTitle)) {
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == processId && IsWindowVisible(window)) {
                return true;
            }
        }
        Sleep(50);
    }
    return false;
}

}  // namespace

// A second player beside this one, on the same desktop, shows its mini-browser above ours.
TEST(Gate, OnlyThePlayersOwnMiniBrowserCounts)
{
    StandInHost library;
    library.MakeDirectory("library");
    library.WriteFileBytes("library\\a.mp3", "");
    std::string desktop = ThreadDesktopName();
    BackgroundChild otherPlayer("\"" + ProgramFolder() + "tessaline-player.exe\" --seconds-per-entry 300 \"" +
                                    ProgramFolder() + "misbehaving_plugin.dll\" \"" + library.PathOf("library") + "\"",
                                desktop.c_str());
    ASSERT_TRUE(otherPlayer.Started());
    ASSERT_TRUE(WaitForMiniBrowserOf(otherPlayer.ProcessId(), 60000));

    const struct {
        const char* settings;
        int openRequests;
        size_t pages;
    } cases[] = {
        {"", 0, 0},  // ours is hidden: following waits
        {"RunOnStartUp=1", 1, 1},  // ours is hidden: the start-up request opens it
    };
    for (const auto& c : cases) {
        // Each row runs on its own: a failed ASSERT ends its row only.
        [&] {
            SCOPED_TRACE(c.settings);
            StandInHost host;
            host.WriteSettingsFile(Contract::SettingsSection + c.settings + "\r\n");
            host.ShowMiniBrowser(false);
            SetWindowPos(host.MiniBrowser(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            host.SetEntry("C:\\Music\\a.mp3");
            ASSERT_TRUE(host.Load());
            host.Init();
            EXPECT_EQ(host.openRequests, c.openRequests);
            host.Tick();
            EXPECT_EQ(host.pages.size(), c.pages);
        }();
    }
}

TEST_F(Queries, QueriesThePositionThenThatEntry)
{
    host.SetPlaylist({std::string("C:\\a\\1.mp3"), std::string("C:\\b\\2.mp3"), std::string("C:\\c\\3.mp3")}, 2);
    host.Tick();
    EXPECT_EQ(host.positionQueries, 1);
    EXPECT_EQ(host.fileQueryPositions, std::vector<WPARAM> {2});
    EXPECT_EQ(host.imports.findFirstFilePaths, std::vector<std::string> {"C:\\c\\index.html"});
}

// ---- The change test

TEST_F(ChangeTest, SameFolderPostsOnce)
{
    MakeFolderWithIndexPage("Album");
    host.SetEntry("Album\\01.mp3");
    host.Tick();
    host.SetEntry("Album\\02.mp3");
    host.Tick();
    host.Tick();
    EXPECT_EQ(host.pages, std::vector<std::string> {"file:///Album\\index.html"});
    EXPECT_EQ(host.imports.findFirstFilePaths.size(), 1u) << "an unchanged tick touches no file";
    EXPECT_EQ(host.QueriesSoFar(), 6) << "but still asks the player each time";
}

TEST_F(ChangeTest, LetterCaseCountsAsAChange)
{
    MakeFolderWithIndexPage("Album");
    host.SetEntry("Album\\01.mp3");
    host.Tick();
    host.SetEntry("ALBUM\\01.mp3");
    host.Tick();
    EXPECT_EQ(host.pages, (std::vector<std::string> {"file:///Album\\index.html", "file:///ALBUM\\index.html"}));
}

TEST_F(ChangeTest, FirstTickAfterTheGateReopensPostsTheSamePageAgain)
{
    MakeFolderWithIndexPage("Album");
    host.SetEntry("Album\\01.mp3");
    host.Tick();
    for (int pause = 0; pause < 3; ++pause) {
        host.ShowMiniBrowser(false);
        host.Tick();
        host.Tick();
        host.ShowMiniBrowser(true);
        host.Tick();
        host.Tick();
    }
    EXPECT_EQ(host.pages, std::vector<std::string>(4, "file:///Album\\index.html"));
}

TEST_F(ChangeTest, IndexPageAddedLaterWaitsForTheNextChange)
{
    host.MakeDirectory("Album");
    host.SetEntry("Album\\01.mp3");
    host.Tick();
    host.WriteFileBytes("Album\\index.html", "<html></html>");
    host.Tick();
    ASSERT_EQ(host.pages, std::vector<std::string> {FallbackAddress()});
    host.ShowMiniBrowser(false);
    host.Tick();
    host.ShowMiniBrowser(true);
    host.Tick();
    EXPECT_EQ(host.pages, (std::vector<std::string> {FallbackAddress(), "file:///Album\\index.html"}));
}

// ---- The folder split and the page address

TEST_F(PageAddress, IndexPagePathFromTheEntryName)
{
    const struct {
        std::optional<std::string> entry;
        const char* indexPagePath;
    } cases[] = {
        {std::string("C:\\Music\\Album\\01.mp3"), "C:\\Music\\Album\\index.html"},
        {std::string("C:\\x.mp3"), "C:\\index.html"},
        {std::string("C:x.mp3"), "C:index.html"},
        {std::string("http://server:80/live"), "http://server:index.html"},
        {std::string("\\\\server\\share\\a.mp3"), "\\\\server\\share\\index.html"},
        {std::string("D:\\Music\\a.mp3:stream"), "D:\\Music\\a.mp3:index.html"},
        {std::string("plain.mp3"), "index.html"},
        {std::string(""), "index.html"},
        {std::nullopt, "index.html"},
    };
    for (const auto& c : cases) {
        // Each row runs on its own: a failed ASSERT ends its row only.
        [&] {
            host.imports.findFirstFilePaths.clear();
            host.SetEntry(c.entry);
            host.Tick();
            ASSERT_EQ(host.imports.findFirstFilePaths.size(), 1u) << c.indexPagePath;
            EXPECT_EQ(host.imports.findFirstFilePaths[0], c.indexPagePath);
            host.ShowMiniBrowser(false);  // so that the next case acts even when its address is the same
            host.Tick();
            host.ShowMiniBrowser(true);
        }();
    }
}

TEST_F(PageAddress, FolderPageAddressIsEscaped)
{
    const struct {
        const char* folder;
        const char* posted;
    } cases[] = {
        {"Rock & Roll (Live)", "file:///Rock%20%26%20Roll%20%28Live%29\\index.html"},
        {"My_Files", "file:///My%5FFiles\\index.html"},
        {"Caf\xE9", "file:///Caf%E9\\index.html"},
        {"a~b;c=d#e", "file:///a%7Eb%3Bc%3Dd%23e\\index.html"},
    };
    for (const auto& c : cases) {
        // Each row runs on its own: a failed ASSERT ends its row only.
        [&] {
            MakeFolderWithIndexPage(c.folder);
            host.SetEntry(std::string(c.folder) + "\\track 1.mp3");
            host.Tick();
            ASSERT_FALSE(host.pages.empty());
            EXPECT_EQ(host.pages.back(), c.posted);
        }();
    }
    EXPECT_EQ(host.pages.size(), 4u);
}

TEST_F(PageAddress, NetworkPathKeepsItsBackslashes)
{
    // A UNC name that Wine resolves to this machine's own folder is beyond this test; the address
    // form is what matters, and it is checked through the index page that is looked for.
    host.SetEntry("\\\\server\\share\\a.mp3");
    host.Tick();
    EXPECT_EQ(host.imports.findFirstFilePaths, std::vector<std::string> {"\\\\server\\share\\index.html"});
    EXPECT_EQ(host.pages, std::vector<std::string> {FallbackAddress()});
}

TEST(NoName, UsesTheIndexPageOfTheCurrentDirectory)
{
    for (bool indexPageExists : {false, true}) {
        SCOPED_TRACE(indexPageExists ? "index.html in the current directory" : "none there");
        StandInHost host;
        host.ShowMiniBrowser(true);
        if (indexPageExists) {
            host.WriteFileBytes("index.html", "<html></html>");
        }
        host.SetEntry(std::nullopt);
        ASSERT_TRUE(host.Load());
        host.Init();
        host.Tick();
        host.SetEntry(std::string(""));
        host.Tick();
        host.Tick();
        std::string expected =
            indexPageExists ? "file:///index.html" : ExpectedFallbackAddress(host.imports.TempFolder());
        EXPECT_EQ(host.pages, std::vector<std::string> {expected});
    }
}

// ---- The fallback page

TEST_F(Fallback, FallbackPageIsWrittenToTheUsersTempFolderAndItsAddressPostedEscaped)
{
    host.MakeDirectory("No Index");
    host.SetEntry("No Index\\a.mp3");
    host.Tick();
    EXPECT_EQ(host.pages,
              std::vector<std::string> {"file:///" + ReferenceEscape(host.Folder()) + "user%20temp%20%26%20co\\" +
                                        ReferenceEscape(PrivateFolderName()) + "\\tessaline-fallback.html"});
    EXPECT_EQ(host.ReadFileBytes(host.imports.TempFolder() + PrivateFolderName() + "\\tessaline-fallback.html"),
              FallbackPageBytes);
}

TEST_F(Fallback, FallbackPageIsRewrittenOnlyOnAChange)
{
    host.MakeDirectory("One");
    host.MakeDirectory("Two");
    host.SetEntry("One\\a.mp3");
    host.Tick();
    host.DeleteFileAt(FallbackFile());
    host.SetEntry("One\\b.mp3");
    host.Tick();
    EXPECT_FALSE(host.ReadFileBytes(FallbackFile())) << "no change, no write";

    host.SetEntry("Two\\a.mp3");
    host.Tick();
    EXPECT_EQ(host.ReadFileBytes(FallbackFile()), FallbackPageBytes);
    EXPECT_EQ(host.pages, std::vector<std::string>(2, FallbackAddress())) << "two folders, two posts of one address";
}

TEST_F(Fallback, DirectoryNamedIndexHtmlIsNoIndexPage)
{
    host.MakeDirectory("Album");
    host.MakeDirectory("Album\\index.html");
    host.SetEntry("Album\\a.mp3");
    host.Tick();
    EXPECT_EQ(host.pages, std::vector<std::string> {FallbackAddress()});
}

TEST_F(Fallback, StreamShowsTheFallbackPageOnce)
{
    host.SetEntry("http://server:80/live");
    for (int tick = 0; tick < 4; ++tick) {
        host.Tick();
    }
    EXPECT_EQ(host.pages, std::vector<std::string> {FallbackAddress()});
}

// The fallback page is posted only where it is there whole: where it cannot be written, the
// folder's own missing page is posted instead, as without a temp folder.
TEST_F(Fallback, OnlyAWholeFallbackPageIsPostedElseTheMissingFolderPage)
{
    // A temp folder that is gone: nothing is written, and the folder's own missing page is posted.
    host.imports.ReportTempFolder(host.PathOf("gone\\"));
    host.SetEntry("C:\\one\\a.mp3");
    host.Tick();
    EXPECT_FALSE(host.ReadFileBytes(ExpectedFallbackPath(host.PathOf("gone\\"))));
    EXPECT_EQ(host.pages.back(), "file:///C:\\one\\index.html");

    // Where it can be written, it is, through a temporary file that does not stay.
    host.imports.ReportTempFolder(host.PathOf("user temp & co\\"));
    host.SetEntry("C:\\two\\a.mp3");
    host.Tick();
    EXPECT_EQ(host.ReadFileBytes(FallbackFile()), FallbackPageBytes);
    EXPECT_EQ(host.pages.back(), FallbackAddress());
    EXPECT_EQ(FilesIn(ExpectedPrivateFolder(host.imports.TempFolder())),
              std::vector<std::string> {"tessaline-fallback.html"});

    // Another page in its place, held open by another program: it cannot be replaced.
    host.WriteFileBytes(FallbackFile(), "kept");
    HANDLE inUse = host.HoldFileOpen(FallbackFile());
    ASSERT_NE(inUse, INVALID_HANDLE_VALUE);
    host.SetEntry("C:\\three\\a.mp3");
    host.Tick();
    CloseHandle(inUse);
    EXPECT_EQ(host.ReadFileBytes(FallbackFile()), std::string("kept"));
    EXPECT_EQ(host.pages.back(), "file:///C:\\three\\index.html");
    EXPECT_EQ(FilesIn(ExpectedPrivateFolder(host.imports.TempFolder())),
              std::vector<std::string> {"tessaline-fallback.html"});

    // A page of exactly its bytes is shown as it is, never written again: here one that could not be.
    host.WriteFileBytes(FallbackFile(), FallbackPageBytes);
    const std::wstring page = Widen(FallbackFile(), CP_UTF8);
    ASSERT_TRUE(SetFileAttributesW(page.c_str(), FILE_ATTRIBUTE_READONLY));
    host.SetEntry("C:\\four\\a.mp3");
    host.Tick();
    SetFileAttributesW(page.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(host.pages.back(), FallbackAddress());
    EXPECT_EQ(host.pages.size(), 4u);
}

// Without a temp folder of the user's, nothing is written anywhere: the mini-browser is sent to the
// folder's own missing page, and says so, rather than keep the page of the folder before.
TEST_F(Fallback, WithoutATempFolderTheMissingFolderPageIsPostedAndNothingWritten)
{
    host.MakeDirectory("Has Page");
    host.WriteFileBytes("Has Page\\index.html", "<html></html>");
    host.SetEntry("Has Page\\a.mp3");
    host.Tick();
    const struct {
        const char* what;
        void (ImportWatcher::*breakTempFolder)();
    } cases[] = {
        {"failing", &ImportWatcher::FailTempFolder},
        {"too long for the buffer", &ImportWatcher::ReportTempFolderTooLong},
    };
    for (const auto& c : cases) {
        // Each row runs on its own: a failed ASSERT ends its row only.
        [&] {
            SCOPED_TRACE(c.what);
            (host.imports.*c.breakTempFolder)();
            std::string folder = std::string("No Page ") + c.what;
            host.MakeDirectory(folder);
            host.SetEntry(folder + "\\a.mp3");
            host.Tick();
            ASSERT_FALSE(host.pages.empty());
            EXPECT_EQ(host.pages.back(), "file:///" + ReferenceEscape(folder + "\\index.html"));
            EXPECT_FALSE(host.ReadFileBytes(folder + "\\index.html"));
            host.SetEntry(folder + "\\b.mp3");
            host.Tick();
        }();
    }
    EXPECT_EQ(host.pages.size(), 3u) << "one post for each change, none while nothing changes";
    EXPECT_FALSE(host.ReadFileBytes(FallbackFile()));
    EXPECT_EQ(host.imports.createFilePaths, std::vector<std::string> {}) << "no file is created anywhere";
}

// The mini-browser's address is ANSI text: a temp folder whose name the code page cannot hold (a user
// name in another script) is reached through its short name, and without one nothing is written.
TEST_F(Fallback, ATempFolderOutsideTheCodePageIsReachedByItsShortName)
{
    const std::string temp = host.Folder() + "\u0422\u0435\u043C\u043F\\";
    MakeFolderUtf8(temp);
    host.imports.ReportTempFolder(temp);

    host.SetEntry("C:\\no page\\a.mp3");
    host.Tick();
    const std::string privateFolder = ExpectedPrivateFolder(temp);
    wchar_t shortName[MAX_PATH] = {};
    ASSERT_NE(GetShortPathNameW(Widen(privateFolder, CP_UTF8).c_str(), shortName, MAX_PATH), 0u);
    const std::string shortFolder = Narrow(shortName, CP_ACP);
    ASSERT_EQ(Widen(shortFolder, CP_ACP), shortName) << "this machine's short name fits the code page";
    EXPECT_EQ(host.pages, std::vector<std::string> {ExpectedFallbackAddressIn(shortFolder)});
    EXPECT_EQ(ReadFileUtf8(privateFolder + "tessaline-fallback.html"), FallbackPageBytes);
}

TEST_F(Fallback, ATempFolderOutsideTheCodePageOnAVolumeWithoutShortNamesHasNoPage)
{
    const std::string temp = host.Folder() + "\u0422\u0435\u043C\u043F\\";
    MakeFolderUtf8(temp);
    host.imports.ReportTempFolder(temp);
    host.imports.FailShortPathName();
    host.SetEntry("C:\\no page either\\a.mp3");
    host.Tick();
    EXPECT_EQ(host.pages.back(), "file:///C:\\no%20page%20either\\index.html");
    EXPECT_FALSE(ReadFileUtf8(ExpectedFallbackPath(temp)));
    EXPECT_EQ(host.imports.createFilePaths, std::vector<std::string> {}) << "no file is opened anywhere";
}

// The first use of the user's own folder makes it and clears, by the tool's own names, the pages
// that earlier versions wrote at the top of the temp folder; nothing else there goes, then or later.
TEST_F(Fallback, TheFirstUseClearsWhatEarlierVersionsLeftInTheTempFolder)
{
    const std::string temp = host.imports.TempFolder();
    const std::vector<std::string> earlier = {"tessaline-fallback.html", "tessaline-shown-1a2b3c4d.html",
                                              "TESSALINE-SHOWN-1A2B3C4D-COVER.JPG",
                                              "tessaline-shown-1a2b3c4d.html.tessaline-8.tmp"};
    const std::vector<std::string> others = {"tessaline-fallback.html.bak", "tessaline-shown notes.txt",
                                             "tessaline-shown-1a2b.html.txt", "tessaline-pages-report.log"};
    for (const std::string& name : earlier) {
        host.WriteFileBytes(temp + name, "old");
    }
    for (const std::string& name : others) {
        host.WriteFileBytes(temp + name, "the user's");
    }
    MakeFolderUtf8(temp + "tessaline-shown-folder.html\\");
    host.SetEntry("C:\\no page\\a.mp3");
    host.Tick();
    ASSERT_EQ(host.pages, std::vector<std::string> {FallbackAddress()});
    std::vector<std::string> left = FilesIn(temp);
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = others;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    EXPECT_NE(GetFileAttributesW(Widen(temp + "tessaline-shown-folder.html", CP_UTF8).c_str()), INVALID_FILE_ATTRIBUTES)
        << "a folder is no page";

    // Once only: a page of that name put there later is not ours to remove.
    host.WriteFileBytes(temp + "tessaline-fallback.html", "the user's");
    host.SetEntry("C:\\no page either\\a.mp3");
    host.Tick();
    EXPECT_EQ(host.ReadFileBytes(temp + "tessaline-fallback.html"), std::string("the user's"));
}

// A name of the user's own folder that is taken by something else (a file here; a link, or a folder
// of another user's, in the tests that plant them from outside) is never used.
TEST_F(Fallback, AFolderNameTakenBySomethingElseIsNeverUsed)
{
    host.WriteFileBytes(host.imports.TempFolder() + PrivateFolderName(), "planted");
    host.SetEntry("C:\\no page\\a.mp3");
    host.Tick();
    EXPECT_EQ(host.pages, std::vector<std::string> {"file:///C:\\no%20page\\index.html"});
    EXPECT_EQ(host.ReadFileBytes(host.imports.TempFolder() + PrivateFolderName()), std::string("planted"));
}

TEST_F(Fallback, GoesIntoTheRealUsersTempFolder)
{
    host.imports.UseRealTempFolder();
    host.SetEntry("C:\\no such folder\\a.mp3");
    host.Tick();
    std::string tempFolder = UserTempFolder();
    EXPECT_EQ(host.pages, std::vector<std::string> {ExpectedFallbackAddress(tempFolder)});
    EXPECT_EQ(host.ReadFileBytes(ExpectedFallbackPath(tempFolder)), FallbackPageBytes);
}

// ---- The posted text and memory

TEST_F(PostedText, PostedTextOutlivesTheTick)
{
    // The host overwrites every block the plug-in frees or moves, and reads each posted text only
    // when it handles the message, after the tick has returned.
    MakeFolderWithIndexPage("A");
    MakeFolderWithIndexPage("A much longer folder name than the first one");
    const char* entries[] = {"A\\1.mp3", "A much longer folder name than the first one\\1.mp3", "A\\2.mp3",
                             "C:\\none\\1.mp3"};
    for (const char* entry : entries) {
        host.SetEntry(std::string(entry));
        host.Tick();
    }
    EXPECT_EQ(
        host.pages,
        (std::vector<std::string> {"file:///A\\index.html",
                                   "file:///A%20much%20longer%20folder%20name%20than%20the%20first%20one\\index.html",
                                   "file:///A\\index.html", FallbackAddress()}));
}

TEST_F(PostedText, EveryWaitingPostKeepsItsOwnText)
{
    // A host that sends the timer itself, or ticks again before its queue is drained, reads the
    // posts only later: each must still carry its own address, however long the later ones are.
    const std::string longName(200, 'L');
    const struct {
        const char* folder;  // nullptr: a folder without an index page
        std::string posted;
    } pages[] = {
        {"Beta (2)", "file:///Beta%20%282%29\\index.html"},
        {"Alpha & Co", "file:///Alpha%20%26%20Co\\index.html"},
        {nullptr, ""},
        {"Gamma", "file:///Gamma\\index.html"},
        {"LONG", "file:///" + longName + "\\index.html"},
        {"Delta & Epsilon & Zeta (Live)", "file:///Delta%20%26%20Epsilon%20%26%20Zeta%20%28Live%29\\index.html"},
        {"D", "file:///D\\index.html"},
        {"Eta_", "file:///Eta%5F\\index.html"},
    };
    for (size_t waiting : {2u, 8u}) {
        SCOPED_TRACE(std::to_string(waiting) + " posts waiting");
        std::vector<std::string> expected;
        for (size_t at = 0; at < waiting; ++at) {
            std::string folder = pages[at].folder == nullptr ? "no page " + std::to_string(waiting)
                : std::string(pages[at].folder) == "LONG"    ? longName
                                                             : pages[at].folder;
            if (pages[at].folder != nullptr) {
                MakeFolderWithIndexPage(folder);
            }
            host.SetEntry(folder + "\\1.mp3");
            host.SendTick();
            expected.push_back(pages[at].folder == nullptr ? FallbackAddress() : pages[at].posted);
        }
        host.pages.clear();
        host.HandlePostedMessages();
        EXPECT_EQ(host.pages, expected);
    }
}

TEST_F(Allocation, UnchangedTickAllocatesNothing)
{
    host.SetEntry("C:\\Music\\Album\\01.mp3");
    host.Tick();
    int allocations = host.imports.allocationCalls;
    host.SetEntry("C:\\Music\\Album\\02.mp3");
    for (int tick = 0; tick < 5; ++tick) {
        host.Tick();
    }
    EXPECT_EQ(host.imports.allocationCalls, allocations);
}

TEST(OutOfMemory, FailedAllocationEndsTheTickQuietlyAndTheNextTickCatchesUp)
{
    // Whichever allocation of the tick fails, the timer still reaches the player, nothing wrong is
    // posted, and the page follows on a later tick. The tick makes four: the entry's copy, its index
    // page's path, the remembered address and the posted one, each longer than before.
    for (int failing = 1; failing <= 4; ++failing) {
        SCOPED_TRACE("allocation " + std::to_string(failing) + " of the tick fails");
        StandInHost host;
        host.ShowMiniBrowser(true);
        host.MakeDirectory("A folder with a name long enough to need more room");
        host.WriteFileBytes("A folder with a name long enough to need more room\\index.html", "<html></html>");
        ASSERT_TRUE(host.Load());
        host.Init();
        host.SetEntry("C:\\a\\1.mp3");
        host.Tick();
        ASSERT_EQ(host.pages.size(), 1u);

        host.SetEntry("A folder with a name long enough to need more room\\1.mp3");
        host.imports.FailAllocationNumber(failing);
        host.Tick();
        EXPECT_EQ(host.imports.failedAllocations, 1) << "the failure was injected";
        EXPECT_EQ(host.timerIds.size(), 2u);
        host.imports.FailAllocationNumber(0);
        host.Tick();
        host.Tick();
        EXPECT_EQ(host.pages,
                  (std::vector<std::string> {
                      ExpectedFallbackAddress(host.imports.TempFolder()),
                      "file:///A%20folder%20with%20a%20name%20long%20enough%20to%20need%20more%20room\\index.html"}));
    }
}
