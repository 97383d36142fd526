// The album pages that the plug-in shows for folders without a page of their own, as one plays:
// the real DLL in the stand-in host starts the page maker beside it, the real one on folders of
// real audio files, or a stand-in that hangs, fails or records what it was given.
#include <windows.h>

#include <stdlib.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ExpectedFallbackPage.h"
#include "FolderEntries.h"
#include "HostFiles.h"
#include "PluginContract.h"
#include "StandInHost.h"
#include "Utf8Text.h"
#include "WideText.h"

namespace {

const std::string AudioFixtures = ProgramFolder() + "..\\fixtures\\audio\\";
const std::string RealPageMaker = ProgramFolder() + "tessaline-pages.exe";
const std::string StandInPageMaker = ProgramFolder() + "stand_in_page_maker.exe";
const UINT_PTR FollowTimerId = 177;
const UINT_PTR ShownPageNudgeId = 17800;
// Far longer than a page maker's run on a loaded machine: only a fault waits that long.
const DWORD PageWaitMs = 30000;

// The names of a folder's files that begin with `prefix`, sorted.
std::vector<std::string> NamesIn(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    for (const std::string& name : FilesIn(folder)) {
        if (name.compare(0, prefix.size(), prefix) == 0) {
            names.push_back(name);
        }
    }
    return names;
}

// The ANSI bytes of a UTF-8 text, as the player names its entries.
std::string Ansi(const std::string& utf8)
{
    std::wstring wide = Widen(utf8, CP_UTF8);
    int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                     nullptr);
    std::string ansi(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), &ansi[0], length, nullptr, nullptr);
    return ansi;
}

// A letter outside ASCII that the ANSI code page holds: the suite runs in several.
std::string LetterOfTheCodePage()
{
    for (const char* letter : {"\u00e9", "\u65e5", "\u0436", "\u03b1"}) {
        std::wstring wide = Widen(letter, CP_UTF8);
        BOOL lossy = FALSE;
        char ansi[8];
        if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), ansi,
                                sizeof ansi, nullptr, &lossy) > 0 &&
            !lossy) {
            return letter;
        }
    }
    return "";
}

// What one run of the stand-in page maker recorded: its arguments and its standard output.
struct StandInRun {
    std::vector<std::string> arguments;
    DWORD process = 0;
};

// The runs that the stand-in page maker in `folder` recorded.
std::vector<StandInRun> StandInRuns(const std::string& where)
{
    std::vector<StandInRun> runs;
    for (const std::string& name : NamesIn(where, "run-")) {
        StandInRun run;
        run.process = static_cast<DWORD>(strtoul(name.c_str() + 4, nullptr, 10));
        std::string text = ReadFileUtf8(where + name).value_or("");
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\n', at);
            std::string line = text.substr(at, end - at);
            if (line.compare(0, 9, "argument ") == 0) {
                run.arguments.push_back(line.substr(9));
            }
            at = end == std::string::npos ? text.size() : end + 1;
        }
        runs.push_back(run);
    }
    return runs;
}

// Ends every run of the stand-in in `folder` that still goes: one would keep its program file,
// and so the host's folder, in use.
void EndStandInRuns(const std::string& folder)
{
    for (const StandInRun& run : StandInRuns(folder)) {
        HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, run.process);
        if (process != nullptr) {
            TerminateProcess(process, 9);
            WaitForSingleObject(process, 5000);
            CloseHandle(process);
        }
    }
}

class ShownPages : public testing::Test {
protected:
    void SetUp() override
    {
        host.ShowMiniBrowser(true);
        ASSERT_TRUE(host.Load());
    }
    void TearDown() override { EndStandInRuns(host.PluginFolder()); }

    // A copy of a fixture album's files in the folder `folder` below the host's folder.
    std::string CopyAlbum(const std::string& fixture, const std::string& folder)
    {
        const std::string to = host.Folder() + folder + "\\";
        for (size_t end = to.find('\\', host.Folder().size()); end != std::string::npos; end = to.find('\\', end + 1)) {
            MakeFolderUtf8(to.substr(0, end + 1));
        }
        ForEachFolderEntry(Widen(AudioFixtures + fixture + "\\", CP_UTF8),
                           [&](const std::wstring& name, const WIN32_FIND_DATAW&) {
                               CopyFileW(Widen(AudioFixtures + fixture + "\\", CP_UTF8).append(name).c_str(),
                                         Widen(to, CP_UTF8).append(name).c_str(), FALSE);
                           });
        return to;
    }

    // The stand-in beside the DLL, told what to do.
    void UseStandIn(const std::string& behaviour)
    {
        host.InstallPageMaker(StandInPageMaker);
        host.WriteFileBytes(host.PluginFolder() + "stand-in.txt", behaviour);
    }

    std::vector<StandInRun> StandInRuns() const { return ::StandInRuns(host.PluginFolder()); }
    std::vector<StandInRun> StandInRuns(const std::string& folder) const { return ::StandInRuns(folder); }

    // Plays `entry` (ANSI, as the player names it): one tick of the follower.
    void Play(const std::string& entry)
    {
        host.SetEntry(entry);
        host.Tick();
    }

    bool RunUntilPages(size_t count, DWORD timeoutMs = PageWaitMs)
    {
        return host.RunMessageLoopUntil([&] { return host.pages.size() >= count; }, timeoutMs);
    }

    std::string FallbackAddress() const { return ExpectedFallbackAddress(host.imports.TempFolder()); }
    std::string ShownPagesFolder() const { return ExpectedPrivateFolder(host.imports.TempFolder()); }

    StandInHost host;
};

}  // namespace

// ---- The page made and shown

TEST_F(ShownPages, AFolderWithoutAPageShowsThePageMadeFromItsTagsAndItsFolderIsLeftAsItWas)
{
    // A settings file of the two switches of old: the third is on where its key is absent.
    host.WriteSettingsFile(Contract::SettingsSection + "EnablePlugIn=1\r\nRunOnStartUp=0\r\n");
    host.InstallPageMaker(RealPageMaker);
    const std::string album = CopyAlbum("Embedded Cover", "Music\\Embedded Cover");
    const auto before = FolderSnapshot(album);
    host.Init();

    Play(album + "2.mp3");
    EXPECT_TRUE(host.pages.empty()) << "the mini-browser keeps what it shows while the page is made";
    ASSERT_TRUE(RunUntilPages(1));
    const PageFound& shown = host.shownPages[0];
    EXPECT_TRUE(shown.exists) << host.pages[0];
    EXPECT_EQ(shown.title, "Embedded");
    EXPECT_EQ(shown.path.compare(0, ShownPagesFolder().size() + 16, ShownPagesFolder() + "tessaline-shown-"), 0)
        << shown.path;
    EXPECT_NE(ReadFileUtf8(shown.path).value_or("").find("<img src=\"file:///"), std::string::npos)
        << "its embedded cover, copied beside it";
    EXPECT_EQ(FolderSnapshot(album), before) << "the music folder as it was: names, sizes and times";

    // Started by its full path beside the DLL, with no window, no handle of the player's and below
    // the player's priority; every handle taken is closed once it has ended.
    ASSERT_EQ(host.imports.processStarts.size(), 1u);
    const ProcessStart& start = host.imports.processStarts[0];
    EXPECT_EQ(start.program, host.PluginFolder() + "tessaline-pages.exe");
    EXPECT_FALSE(start.inheritsHandles);
    EXPECT_EQ(start.flags, static_cast<DWORD>(CREATE_NO_WINDOW | BELOW_NORMAL_PRIORITY_CLASS));
    EXPECT_EQ(start.startUpFlags, static_cast<DWORD>(STARTF_USESTDHANDLES));
    EXPECT_TRUE(start.standardHandlesNull);
    EXPECT_EQ(host.imports.pluginOpenHandles, 0);

    // The same folder played again after another is shown again, from the page already made.
    const std::string other = CopyAlbum("Various", "Music\\Various");
    Play(other + "1.mp3");
    ASSERT_TRUE(RunUntilPages(2));
    EXPECT_EQ(host.shownPages[1].title, "Sampler");
    Play(album + "1.mp3");
    ASSERT_TRUE(RunUntilPages(3));
    EXPECT_EQ(host.pages[2], host.pages[0]);
    EXPECT_EQ(host.shownPages[2].title, "Embedded");
    EXPECT_EQ(host.imports.pluginOpenHandles, 0);
}

TEST_F(ShownPages, SwitchedOffAFolderWithoutAPageShowsTheFallbackPageAndNothingIsStarted)
{
    host.WriteSettingsFile(Contract::StoredSwitches(1, 0, 0));
    host.InstallPageMaker(RealPageMaker);
    host.Init();
    Play(CopyAlbum("Various", "Music\\Various") + "1.mp3");
    EXPECT_EQ(host.pages, std::vector<std::string> {FallbackAddress()});
    EXPECT_TRUE(host.imports.processStarts.empty());
}

TEST_F(ShownPages, OnlyAFilePathOfADriveOrAShareAsksForAPage)
{
    UseStandIn("write 0");
    host.Init();
    for (const char* entry : {"http://radio.example/stream", "", "C:x.mp3", "\\\\server\\x.mp3"}) {
        Play(entry);
        EXPECT_EQ(host.pages.back(), FallbackAddress()) << entry;
    }
    EXPECT_TRUE(host.imports.processStarts.empty());
}

// ---- Failures

TEST_F(ShownPages, AMissingPageMakerGivesTheFallbackPageAtOnce)
{
    host.Init();
    Play(host.Folder() + "Music\\Album\\01.mp3");
    EXPECT_EQ(host.pages, std::vector<std::string> {FallbackAddress()});
    EXPECT_TRUE(host.imports.processStarts.empty());
}

// Without a folder of the user's own for its pages (here the temp folder is the Windows folder,
// as GetTempPathW gives it where TMP, TEMP and USERPROFILE are unset), no page maker is started and
// the mini-browser says that the folder's page is missing.
TEST_F(ShownPages, WithoutAFolderOfTheUsersOwnNothingIsStartedAndTheMissingPageIsPosted)
{
    UseStandIn("write 0");
    wchar_t windows[MAX_PATH];
    ASSERT_NE(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    host.imports.ReportTempFolder(Narrow(windows, CP_UTF8) + "\\");
    host.Init();
    Play("C:\\Music\\Album\\01.mp3");
    EXPECT_EQ(host.pages, std::vector<std::string> {"file:///C:\\Music\\Album\\index.html"});
    EXPECT_TRUE(host.imports.processStarts.empty());
    EXPECT_EQ(GetFileAttributesW(Widen(ExpectedPrivateFolder(Narrow(windows, CP_UTF8) + "\\"), CP_UTF8).c_str()),
              INVALID_FILE_ATTRIBUTES);
}

TEST_F(ShownPages, AFailingPageMakerGivesTheFallbackPageOnceItHasEnded)
{
    UseStandIn("fail");
    host.Init();
    Play(host.Folder() + "Music\\Album\\01.mp3");
    ASSERT_TRUE(RunUntilPages(1));
    EXPECT_EQ(host.pages, std::vector<std::string> {FallbackAddress()});
    EXPECT_EQ(host.imports.pluginOpenHandles, 0);
}

TEST_F(ShownPages, AHangingPageMakerGivesTheFallbackPageAt5SecondsAndIsEndedAt30)
{
    UseStandIn("hang");
    host.Init();
    Play(host.Folder() + "Music\\Album\\01.mp3");
    host.RunMessageLoopFor(1200);
    EXPECT_TRUE(host.pages.empty()) << "nothing before its time";
    host.imports.AdvanceClock(5000);
    host.Tick();
    EXPECT_EQ(host.pages, std::vector<std::string> {FallbackAddress()});
    ASSERT_EQ(StandInRuns().size(), 1u);
    HANDLE hanging = OpenProcess(SYNCHRONIZE, FALSE, StandInRuns()[0].process);
    ASSERT_NE(hanging, nullptr);
    EXPECT_EQ(WaitForSingleObject(hanging, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "still going after 5 s";
    host.imports.AdvanceClock(25000);
    host.Tick();
    EXPECT_EQ(WaitForSingleObject(hanging, 10000), WAIT_OBJECT_0) << "ended by the plug-in at 30 s";
    CloseHandle(hanging);
    EXPECT_EQ(host.imports.pluginOpenHandles, 0);
    EXPECT_EQ(host.pages.size(), 1u);

    // A page that comes after the fallback page is shown then, its folder still the one played.
    host.WriteFileBytes(host.PluginFolder() + "stand-in.txt", "write 400");
    const std::string late = host.Folder() + "Music\\Late\\";
    Play(late + "01.mp3");
    host.imports.AdvanceClock(5000);
    host.Tick();
    ASSERT_EQ(host.pages.size(), 2u);
    EXPECT_EQ(host.pages[1], FallbackAddress());
    ASSERT_TRUE(RunUntilPages(3));
    EXPECT_EQ(host.shownPages[2].title, late);
}

TEST_F(ShownPages, QuitWaitsForNoRunAndARunEndedAfterItShowsNothing)
{
    UseStandIn("hang");
    host.Init();
    Play(host.Folder() + "Music\\Album\\01.mp3");
    ASSERT_TRUE(host.RunMessageLoopUntil([&] { return StandInRuns().size() == 1; }, PageWaitMs));
    host.Quit();
    EXPECT_EQ(host.imports.pluginOpenHandles, 0) << "its handles closed, the run left to end on its own";
    HANDLE hanging = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, StandInRuns()[0].process);
    ASSERT_NE(hanging, nullptr);
    EXPECT_EQ(WaitForSingleObject(hanging, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "quit did not wait for it";
    TerminateProcess(hanging, 0);
    WaitForSingleObject(hanging, 10000);
    CloseHandle(hanging);
    host.RunMessageLoopFor(300);
    EXPECT_TRUE(host.pages.empty());
}

TEST_F(ShownPages, ANudgeThatNoRunOfOursEndedPostsNothing)
{
    UseStandIn("hang");
    host.Init();
    Play(host.Folder() + "Music\\Album\\01.mp3");
    ASSERT_TRUE(host.RunMessageLoopUntil([&] { return StandInRuns().size() == 1; }, PageWaitMs));
    // The page is there, but its run has not ended: a nudge is a nudge only.
    host.WriteFileBytes(ShownPagesFolder() + "tessaline-shown-00000000.html", "<html></html>");
    for (int nudge = 0; nudge < 3; ++nudge) {
        PostMessageW(host.MainWindow(), WM_TIMER, ShownPageNudgeId, 0);
    }
    host.RunMessageLoopFor(300);
    EXPECT_TRUE(host.pages.empty());
    // A run of ours that ends with status 0 but made no page shows the fallback page.
    HANDLE hanging = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, StandInRuns()[0].process);
    ASSERT_NE(hanging, nullptr);
    TerminateProcess(hanging, 0);
    WaitForSingleObject(hanging, 10000);
    CloseHandle(hanging);
    ASSERT_TRUE(RunUntilPages(1));
    EXPECT_EQ(host.pages, std::vector<std::string> {FallbackAddress()});
}

// The follower's timer runs at the quick period only after the page maker's own nudge, and only
// until a run has ended or for half a second: never for ticks that come late or close together,
// nor for long behind a run that stalls (on a lost share, or a lock that another run holds).
TEST_F(ShownPages, TheQuickTimerOnlyAfterARealNudgeAndOnlyForABound)
{
    UseStandIn("hang");
    host.Init();
    ASSERT_EQ(host.imports.followTimerPeriods, std::vector<UINT> {1000});
    Play(host.Folder() + "Music\\Album\\01.mp3");
    ASSERT_TRUE(host.RunMessageLoopUntil([&] { return StandInRuns().size() == 1; }, PageWaitMs));
    for (int tick = 0; tick < 5; ++tick) {
        host.Tick();  // a busy player's late ticks, one right after another
    }
    EXPECT_EQ(host.imports.followTimerPeriods, std::vector<UINT> {1000}) << "ticks close together are no nudge";

    SendMessageW(host.MainWindow(), WM_TIMER, ShownPageNudgeId, 0);
    EXPECT_EQ(host.imports.followTimerPeriods, (std::vector<UINT> {1000, 10}));
    EXPECT_EQ(host.timerIds.back(), ShownPageNudgeId) << "the nudge goes on to the player's procedure too";
    host.Tick();
    EXPECT_EQ(host.imports.followTimerPeriods.size(), 2u) << "within the bound the quick period stays";
    // The run stalls: past the bound the timer is slow again, and stays so.
    host.imports.AdvanceClock(600);
    host.Tick();
    host.Tick();
    EXPECT_EQ(host.imports.followTimerPeriods, (std::vector<UINT> {1000, 10, 1000}));

    // A nudge, then its run ends: slow again at once.
    SendMessageW(host.MainWindow(), WM_TIMER, ShownPageNudgeId, 0);
    HANDLE hanging = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, StandInRuns()[0].process);
    ASSERT_NE(hanging, nullptr);
    TerminateProcess(hanging, 1);
    WaitForSingleObject(hanging, 10000);
    CloseHandle(hanging);
    host.Tick();
    EXPECT_EQ(host.imports.followTimerPeriods, (std::vector<UINT> {1000, 10, 1000, 10, 1000}));
}

// ---- Several folders

TEST_F(ShownPages, TwentyQuickFolderChangesShowTheLastFoldersPageAndNoOlderOneOverIt)
{
    UseStandIn("write 400");
    host.Init();
    const std::string last = host.Folder() + "Music\\Album 20\\";
    for (int album = 1; album <= 20; ++album) {
        Play(host.Folder() + "Music\\Album " + std::to_string(album) + "\\01.mp3");
    }
    ASSERT_TRUE(host.RunMessageLoopUntil(
        [&] { return !host.shownPages.empty() && host.shownPages.back().title == last; }, PageWaitMs));
    host.RunMessageLoopFor(1500);
    EXPECT_LE(host.imports.mostOpenProcessHandles, 2) << "never more than two runs at a time";
    // The first two were started; the newest change waited for a slot, the ones between were dropped.
    std::vector<std::string> folders;
    for (const StandInRun& run : StandInRuns()) {
        folders.push_back(run.arguments.size() > 2 ? run.arguments[2] : "");
    }
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, (std::vector<std::string> {host.Folder() + "Music\\Album 1\\", last,
                                                   host.Folder() + "Music\\Album 2\\"}));
    for (size_t at = 0; at < host.pages.size(); ++at) {
        if (host.pages[at] != FallbackAddress()) {
            EXPECT_EQ(host.shownPages[at].title, last) << "no older folder's page";
        }
    }
    EXPECT_EQ(host.shownPages.back().title, last);
    EXPECT_EQ(host.imports.pluginOpenHandles, 0);
}

// ---- What the page maker is given

TEST_F(ShownPages, AFolderNameThatNeedsQuotingReachesThePageMakerExactly)
{
    UseStandIn("write 0");
    host.Init();
    std::vector<std::string> folders = {host.Folder() + "Music\\Rock & Roll\\", host.Folder() + "Music\\100% ^done^\\",
                                        "Z:\\"};
    const std::string letter = LetterOfTheCodePage();
    if (!letter.empty()) {
        folders.push_back(host.Folder() + "Music\\Caf" + letter + "\\");
    }
    for (const std::string& folder : folders) {
        size_t pages = host.pages.size();
        Play(Ansi(folder + "01 Song.mp3"));
        ASSERT_TRUE(RunUntilPages(pages + 1)) << folder;
        EXPECT_EQ(host.shownPages.back().title, folder);
    }
    std::vector<StandInRun> runs = StandInRuns();
    ASSERT_EQ(runs.size(), folders.size());
    std::vector<std::string> given;
    for (const StandInRun& run : runs) {
        ASSERT_EQ(run.arguments.size(), 7u);
        EXPECT_EQ(run.arguments[1], "--show");
        given.push_back(run.arguments[2]);
        // The page in the user's temp folder, whose name holds a blank and an "&" as well.
        EXPECT_EQ(run.arguments[3].compare(0, ShownPagesFolder().size(), ShownPagesFolder()), 0);
        EXPECT_EQ(run.arguments[4], "--notify");
        EXPECT_EQ(run.arguments[5], std::to_string(reinterpret_cast<uintptr_t>(host.MainWindow())));
        EXPECT_EQ(run.arguments[6], "17800") << "a timer id of the nudge's own";
    }
    std::sort(given.begin(), given.end());
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(given, folders);
}

TEST_F(ShownPages, APageMakerInTheCurrentFolderOrOnThePathIsNeverStarted)
{
    const std::string onPath = host.Folder() + "on path\\";
    host.MakeDirectory(onPath);
    for (const std::string& folder : {host.Folder(), onPath}) {
        ASSERT_TRUE(CopyFileA(StandInPageMaker.c_str(), (folder + "tessaline-pages.exe").c_str(), FALSE));
        host.WriteFileBytes(folder + "stand-in.txt", "write 0");
    }
    char path[32768];
    DWORD length = GetEnvironmentVariableA("PATH", path, sizeof path);
    const std::string previousPath(path, length < sizeof path ? length : 0);
    SetEnvironmentVariableA("PATH", (onPath + ";" + previousPath).c_str());
    host.Init();
    Play(host.Folder() + "Music\\Album\\01.mp3");
    host.RunMessageLoopFor(1500);
    SetEnvironmentVariableA("PATH", previousPath.c_str());
    EXPECT_EQ(host.pages, std::vector<std::string> {FallbackAddress()});
    EXPECT_TRUE(StandInRuns(host.Folder()).empty());
    EXPECT_TRUE(StandInRuns(onPath).empty());
}

TEST_F(ShownPages, ARunHoldsNoneOfThePlayersStandardHandles)
{
    // The player's output and errors go to a pipe that children could inherit, as when it is run
    // from a console or a script.
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE reading = nullptr, writing = nullptr;
    ASSERT_TRUE(CreatePipe(&reading, &writing, &inheritable, 0));
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE), errors = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, writing);
    SetStdHandle(STD_ERROR_HANDLE, writing);
    UseStandIn("hang");
    host.Init();
    Play(host.Folder() + "Music\\Album\\01.mp3");
    SetStdHandle(STD_OUTPUT_HANDLE, output);
    SetStdHandle(STD_ERROR_HANDLE, errors);
    ASSERT_TRUE(host.RunMessageLoopUntil([&] { return StandInRuns().size() == 1; }, PageWaitMs));
    host.RunMessageLoopFor(300);
    CloseHandle(writing);
    // With the player's end closed and the run still going, nobody holds the pipe open.
    DWORD waiting = 0;
    EXPECT_FALSE(PeekNamedPipe(reading, nullptr, 0, nullptr, &waiting, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
    EXPECT_EQ(waiting, 0u) << "nothing of the run's reached the player's output";
    CloseHandle(reading);
}

// ---- What they take

TEST_F(ShownPages, TheirSpaceStaysBoundedAfterFiftyAlbumsEachWithAnEmbeddedCover)
{
    host.InstallPageMaker(RealPageMaker);
    host.Init();
    const std::string cover = AudioFixtures + "Embedded Cover\\2.mp3";
    host.MakeDirectory("Music");
    for (int album = 1; album <= 50; ++album) {
        const std::string folder = host.Folder() + "Music\\Album " + std::to_string(album) + "\\";
        host.MakeDirectory(folder);
        ASSERT_TRUE(CopyFileA(cover.c_str(), (folder + "1.mp3").c_str(), FALSE));
        Play(folder + "1.mp3");
        ASSERT_TRUE(RunUntilPages(static_cast<size_t>(album))) << album;
        EXPECT_TRUE(host.shownPages.back().exists) << album;
    }
    std::vector<std::string> pages, covers;
    for (const std::string& name : NamesIn(ShownPagesFolder(), "tessaline-shown-")) {
        (name.find("-cover.") != std::string::npos ? covers : pages).push_back(name);
    }
    EXPECT_LE(pages.size(), 8u);
    EXPECT_GE(pages.size(), 3u);
    EXPECT_EQ(covers.size(), pages.size()) << "a cover for each page kept, and none of a page gone";
    EXPECT_NE(std::find(pages.begin(), pages.end(), host.shownPages.back().path.substr(ShownPagesFolder().size())),
              pages.end())
        << "the page shown last is kept";
}

// ---- What a tick costs

TEST(ShownPageCost, AnUnchangedTickMakesTodaysCallsWhileNothingRunsAndTwoMoreWhileOneRuns)
{
    const std::string entry = "C:\\Music\\Album\\01.mp3";
    // Today's: the switch off. (One host at a time: each steers the calls of its own DLL.)
    std::vector<std::pair<std::string, int>> today;
    {
        StandInHost off;
        off.WriteSettingsFile(Contract::StoredSwitches(1, 0, 0));
        off.ShowMiniBrowser(true);
        ASSERT_TRUE(off.Load());
        off.Init();
        off.SetEntry(entry);
        off.Tick();
        off.imports.CountEveryCall(off.Module());
        off.Tick();
        today = off.imports.CallCounts();
    }
    ASSERT_FALSE(today.empty());

    StandInHost host;
    host.ShowMiniBrowser(true);
    ASSERT_TRUE(host.Load());
    host.InstallPageMaker(StandInPageMaker);
    host.WriteFileBytes(host.PluginFolder() + "stand-in.txt", "write 0");
    host.Init();
    host.SetEntry(entry);
    host.Tick();
    ASSERT_TRUE(host.RunMessageLoopUntil([&] { return !host.pages.empty(); }, PageWaitMs));
    host.RunMessageLoopFor(300);
    host.imports.CountEveryCall(host.Module());
    host.Tick();
    EXPECT_EQ(host.imports.CallCounts(), today) << "while nothing runs";

    host.WriteFileBytes(host.PluginFolder() + "stand-in.txt", "hang");
    host.SetEntry("C:\\Music\\Other\\01.mp3");
    host.Tick();
    // Ticks that come soon after another are no nudge: they set no timer.
    host.Tick();
    host.Tick();
    host.imports.ResetCallCounts();
    host.Tick();
    std::vector<std::pair<std::string, int>> expected = today;
    expected.push_back({"GetTickCount", 1});
    expected.push_back({"WaitForMultipleObjects", 1});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(host.imports.CallCounts(), expected) << "while one runs: its wait and the clock";

    EndStandInRuns(host.PluginFolder());
}
