// The page maker as users run it: tessaline-pages.exe on a copy of a library of real audio files,
// made with ffmpeg, in every format that it reads, then the stand-in player on the pages it made.
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "FolderEntries.h"
#include "HostFiles.h"
#include "WideText.h"

namespace {

const std::string Fixtures = ProgramFolder() + "..\\fixtures\\audio\\";
const std::string PageMaker = ProgramFolder() + "tessaline-pages.exe";
const std::string ArabicAndJapanese = "\u0623\u0644\u0628\u0648\u0645 \u65e5\u672c";

void CopyTree(const std::wstring& from, const std::wstring& to)
{
    CreateDirectoryW(to.c_str(), nullptr);
    ForEachFolderEntry(from, [&](const std::wstring& name, const WIN32_FIND_DATAW& entry) {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            CopyTree(from + name + L"\\", to + name + L"\\");
        } else {
            CopyFileW((from + name).c_str(), (to + name).c_str(), FALSE);
        }
    });
}

struct PagesRun {
    DWORD status = ChildDidNotEnd;
    std::string out, errors;
};

// A fresh copy of the fixture library, and runs of the page maker on it.
class Library : public testing::Test {
protected:
    void SetUp() override
    {
        static int libraries = 0;
        root = UserTempFolder() + "tessaline-pages-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++libraries) + "\\";
        DeleteTree(root);
        CreateDirectoryA(root.c_str(), nullptr);
        library = root + "Music\\";
        CopyTree(Widen(Fixtures, CP_UTF8), Widen(library, CP_UTF8));
        ASSERT_TRUE(ReadFileUtf8(library + "Various\\1.mp3")) << "no fixtures in " << Fixtures;
    }
    void TearDown() override { DeleteTree(root); }

    // Each run writes files of its own: the desktop's explorer, which Wine starts for the first
    // program that loads user32 there, inherits the first run's handles and keeps them open.
    PagesRun Pages(const std::string& arguments)
    {
        PagesRun run;
        const std::string out = root + "out-" + std::to_string(++runs) + ".txt";
        const std::string errors = root + "errors-" + std::to_string(runs) + ".txt";
        run.status = RunChild("\"" + PageMaker + "\" " + arguments, out, errors, nullptr, 120000);
        run.out = ReadFileUtf8(out).value_or("");
        run.errors = ReadFileUtf8(errors).value_or("");
        return run;
    }
    PagesRun PagesOnLibrary(const std::string& options = "")
    {
        return Pages(options + "\"" + library.substr(0, library.size() - 1) + "\"");
    }

    std::string Page(const std::string& folder) const
    {
        return ReadFileUtf8(library + folder + "\\index.html").value_or("");
    }
    bool HasPage(const std::string& folder) const
    {
        return ReadFileUtf8(library + folder + "\\index.html").has_value();
    }

    // Each page's bytes and last write time.
    std::map<std::string, std::pair<std::string, uint64_t>> AllPages() const
    {
        std::map<std::string, std::pair<std::string, uint64_t>> pages;
        for (const char* folder : AlbumFolders) {
            std::wstring path = Widen(library + folder + "\\index.html", CP_UTF8);
            WIN32_FILE_ATTRIBUTE_DATA data;
            uint64_t time = 0;
            if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
                time = static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32 |
                    data.ftLastWriteTime.dwLowDateTime;
            }
            pages[folder] = {Page(folder), time};
        }
        return pages;
    }

    static const std::vector<const char*> AlbumFolders;
    std::string root, library;
    int runs = 0;
};

const std::vector<const char*> Library::AlbumFolders = {
    "Every Format", "Various",    "Two Discs In One",       "Big Album\\CD1", "Big Album\\CD2",
    "Untagged",     "Hostile",    "Folder Image",           "Odd Cover Name", "Embedded Cover",
    "Broken Files", "Long Names", ArabicAndJapanese.c_str()};

}  // namespace

TEST_F(Library, EveryAlbumFolderGetsAPageFromItsTags)
{
    PagesRun run = PagesOnLibrary("--verbose ");
    ASSERT_EQ(run.status, 0u) << run.errors;
    EXPECT_NE(run.out.find("13 written, 0 updated, 0 up to date, 0 kept, 0 removed, 0 failed"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("written  " + library + "Hostile"), std::string::npos) << run.out;
    EXPECT_EQ(run.errors, "");

    const struct {
        const char* folder;
        std::vector<std::string> holds;
    } pages[] = {
        {"Every Format",
         {"<title>Every Format</title>", "<p class=\"artist\">Fixture Band</p>",
          "<p class=\"facts\">2001, Test Tones</p>", "<td>Title in MP3</td>", "<td>Title in FLAC</td>",
          "<td>Title in OGG</td>", "<td>Title in OPUS</td>", "<td>Title in SPX</td>", "<td>Title in M4A</td>",
          "<td>Title in WMA</td>", "<td>Title in AIFF</td>", "<td>Title in WV</td>", "<td>Title in WAV</td>",
          "<td class=\"time\">0:01</td>", "11 tracks, 0:11"}},
        {"Various",
         {"<p class=\"artist\">Various Artists</p>", "<td>Song 2<br><span class=\"artist\">Beta</span></td>"}},
        {"Two Discs In One", {"<h2>Disc 1</h2>", "<h2>Disc 2</h2>", "<td>Disc 2 Track 2</td>"}},
        {"Big Album\\CD2", {"<title>Big Album (Disc 2)</title>", "<h2>Disc 2</h2>", "<td>On CD 2</td>"}},
        {"Untagged",
         {"<td class=\"number\">1</td><td>Intro</td>", "<td class=\"number\">2</td><td>Second Song</td>",
          "<td class=\"number\">3</td><td>Third</td>", "<td class=\"number\"></td><td>Hidden Track</td>"}},
        {"Hostile",
         {"<td>&lt;b&gt;Rock &amp; Roll&lt;/b&gt; &quot;Live&quot;</td>",
          "<p class=\"artist\">&lt;script&gt;alert(1)&lt;/script&gt;</p>",
          "<h1>Bad \xEF\xBF\xBD Bell &amp; &lt;i&gt;Tags&lt;/i&gt;</h1>"}},
        {ArabicAndJapanese.c_str(),
         {"<title>\u30a2\u30eb\u30d0\u30e0 \u0623\u0644\u0628\u0648\u0645</title>",
          "<td>\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd</td>",
          "<p class=\"artist\">\u0641\u0631\u0642\u0629</p>"}},
        {"Folder Image", {"<img src=\"folder.jpg\" width=\"128\" height=\"85\" alt=\"\">"}},
        {"Odd Cover Name", {"<img src=\"tessaline-cover.png\" width=\"64\" height=\"64\" alt=\"\">"}},
        {"Embedded Cover", {"<img src=\"tessaline-cover.png\" width=\"96\" height=\"80\" alt=\"\">"}},
        {"Broken Files", {"<td>empty</td>", "<td>noise</td>", "<td>truncated</td>", "<td>Whole</td>", "4 tracks"}},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.folder);
        std::string text = Page(page.folder);
        for (const std::string& held : page.holds) {
            EXPECT_NE(text.find(held), std::string::npos) << held << "\n" << text;
        }
        EXPECT_EQ(text.find("<script"), std::string::npos);
    }
    EXPECT_FALSE(HasPage("Only Notes")) << "no audio, no page";
    EXPECT_EQ(ReadFileUtf8(library + "Odd Cover Name\\tessaline-cover.png"),
              ReadFileUtf8(library + "Odd Cover Name\\cover #1.png"))
        << "a cover whose name the old engine cannot open is shown through a copy";
    EXPECT_EQ(ReadFileUtf8(library + "Embedded Cover\\tessaline-cover.png").value_or("").compare(0, 4, "\x89PNG"), 0);
}

TEST_F(Library, ARerunChangesNothingAndAChangeIsFollowed)
{
    ASSERT_EQ(PagesOnLibrary().status, 0u);
    auto before = AllPages();
    PagesRun again = PagesOnLibrary();
    EXPECT_EQ(again.status, 0u);
    EXPECT_NE(again.out.find("0 written, 0 updated, 13 up to date, 0 kept, 0 removed, 0 failed"), std::string::npos)
        << again.out;
    EXPECT_EQ(AllPages(), before) << "the same bytes and the same times";

    CopyFileW(Widen(library + "Various\\1.mp3", CP_UTF8).c_str(), Widen(library + "Various\\4.mp3", CP_UTF8).c_str(),
              FALSE);
    for (const char* file : {"Hostile\\hostile.mp3"}) {
        DeleteFileW(Widen(library + file, CP_UTF8).c_str());
    }
    PagesRun changed = PagesOnLibrary();
    EXPECT_NE(changed.out.find("0 written, 1 updated, 11 up to date, 0 kept, 1 removed, 0 failed"), std::string::npos)
        << changed.out;
    EXPECT_NE(Page("Various").find("4 tracks"), std::string::npos);
    EXPECT_FALSE(HasPage("Hostile")) << "a folder that lost its audio loses our page";
}

TEST_F(Library, PagesOfTheUsersAndEditedPagesAreKeptAndOnlyOursRemoved)
{
    const std::string mine = "<html><body>My own page</body></html>";
    ASSERT_TRUE(WriteFileUtf8(library + "Untagged\\index.html", mine));
    ASSERT_EQ(PagesOnLibrary().status, 0u);
    std::string edited = Page("Various") + "<!-- my note -->\r\n";
    ASSERT_TRUE(WriteFileUtf8(library + "Various\\index.html", edited));

    PagesRun removed = PagesOnLibrary("--remove ");
    EXPECT_EQ(removed.status, 0u);
    EXPECT_NE(removed.out.find("0 written, 0 updated, 0 up to date, 2 kept, 11 removed, 0 failed"), std::string::npos)
        << removed.out;
    EXPECT_EQ(Page("Untagged"), mine);
    EXPECT_EQ(Page("Various"), edited);
    EXPECT_FALSE(HasPage("Every Format"));
    EXPECT_FALSE(ReadFileUtf8(library + "Embedded Cover\\tessaline-cover.png")) << "our cover went with our page";
    EXPECT_TRUE(ReadFileUtf8(library + "Odd Cover Name\\cover #1.png")) << "the user's image stays";
}

TEST_F(Library, DryRunReportsAndWritesNothing)
{
    PagesRun run = PagesOnLibrary("--dry-run --verbose ");
    EXPECT_EQ(run.status, 0u);
    EXPECT_NE(run.out.find("13 written"), std::string::npos) << run.out;
    for (const char* folder : AlbumFolders) {
        EXPECT_FALSE(HasPage(folder)) << folder;
    }
    EXPECT_FALSE(ReadFileUtf8(library + "Embedded Cover\\tessaline-cover.png"));
}

TEST_F(Library, AFolderThatFailsIsReportedAndTheRestIsDone)
{
    ASSERT_EQ(PagesOnLibrary().status, 0u);
    CopyFileW(Widen(library + "Various\\1.mp3", CP_UTF8).c_str(), Widen(library + "Various\\5.mp3", CP_UTF8).c_str(),
              FALSE);
    CopyFileW(Widen(library + "Untagged\\3 Third.ogg", CP_UTF8).c_str(),
              Widen(library + "Untagged\\4 Fourth.ogg", CP_UTF8).c_str(), FALSE);
    // Held open by another program without sharing: the page cannot be replaced.
    HANDLE held = CreateFileW(Widen(library + "Various\\index.html", CP_UTF8).c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    PagesRun run = PagesOnLibrary();
    CloseHandle(held);
    EXPECT_EQ(run.status, 1u);
    EXPECT_NE(run.errors.find("tessaline-pages: " + library + "Various: "), std::string::npos) << run.errors;
    EXPECT_NE(run.out.find("1 updated"), std::string::npos) << run.out;
    EXPECT_NE(Page("Untagged").find("Fourth"), std::string::npos);
}

TEST_F(Library, UsageAndAFolderThatDoesNotExist)
{
    PagesRun bare = Pages("");
    EXPECT_EQ(bare.status, 2u);
    EXPECT_NE(bare.errors.find("Usage: tessaline-pages [--dry-run] [--remove] [--verbose] FOLDER..."),
              std::string::npos);
    PagesRun unknown = Pages("--fast \"" + library + "\"");
    EXPECT_EQ(unknown.status, 2u);
    EXPECT_NE(unknown.errors.find("unknown option --fast"), std::string::npos) << unknown.errors;
    PagesRun missing = Pages("\"" + library + "\" \"" + root + "no such folder\"");
    EXPECT_EQ(missing.status, 2u);
    EXPECT_NE(missing.errors.find("no such folder; nothing done"), std::string::npos) << missing.errors;
    EXPECT_FALSE(HasPage("Various")) << "nothing done, not even for the folder that exists";
}

TEST_F(Library, APathPastTwoHundredAndSixtyCharacters)
{
    std::wstring deep = L"\\\\?\\" + Widen(root, CP_UTF8) + L"Deep";
    CreateDirectoryW(deep.c_str(), nullptr);
    for (int level = 0; level < 6; ++level) {
        deep += L"\\" + std::wstring(50, static_cast<wchar_t>(L'a' + level));
        CreateDirectoryW(deep.c_str(), nullptr);
    }
    ASSERT_GT(deep.size(), 300u);
    ASSERT_TRUE(CopyFileW(Widen(library + "Various\\1.mp3", CP_UTF8).c_str(), (deep + L"\\1.mp3").c_str(), FALSE));
    PagesRun run = Pages("\"" + root + "Deep\"");
    EXPECT_EQ(run.status, 0u) << run.errors;
    EXPECT_NE(run.out.find("1 written"), std::string::npos) << run.out;
    EXPECT_NE(GetFileAttributesW((deep + L"\\index.html").c_str()), INVALID_FILE_ATTRIBUTES);
    DeleteFileW((deep + L"\\index.html").c_str());
    DeleteFileW((deep + L"\\1.mp3").c_str());
    for (int level = 0; level <= 6; ++level) {
        RemoveDirectoryW(deep.c_str());
        deep = deep.substr(0, deep.find_last_of(L'\\'));
    }
}

TEST_F(Library, TheStandInPlayerShowsThePagesMade)
{
    ASSERT_EQ(PagesOnLibrary().status, 0u);
    std::string log = root + "player.out";
    // On a desktop of its own, so that its plug-in finds its own mini-browser.
    std::string desktopName = "tessaline-pages-player-" + std::to_string(GetCurrentProcessId());
    HDESK desktop = CreateDesktopA(desktopName.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    // A copy of the DLL in a player's folder of its own, beside no one else's settings.
    CreateDirectoryA((root + "Plugins").c_str(), nullptr);
    const std::string dll = root + "Plugins\\gen_tessaline.dll";
    ASSERT_TRUE(CopyFileA((ProgramFolder() + "gen_tessaline.dll").c_str(), dll.c_str(), FALSE));
    DWORD status = RunChild("\"" + ProgramFolder() + "tessaline-player.exe\" --seconds-per-entry 2.5 \"" + dll +
                                "\" \"" + library + "Big Album\"",
                            log, root + "player.err", desktopName.c_str(), 120000);
    CloseDesktop(desktop);
    EXPECT_EQ(status, 0u);
    std::string played = ReadFileUtf8(log).value_or("");
    EXPECT_NE(played.find("page exists Big Album (Disc 1)"), std::string::npos) << played;
    EXPECT_NE(played.find("page exists Big Album (Disc 2)"), std::string::npos) << played;
}
