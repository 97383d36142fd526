// The page maker as users run it: tessaline-pages.exe on a copy of a library of real audio files,
// made with ffmpeg, in every format that it reads, then the stand-in player on the pages it made.
#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "ExpectedPrivateFolder.h"
#include "FolderEntries.h"
#include "HostFiles.h"
#include "Utf8Text.h"
#include "WideText.h"

namespace {

const std::string Fixtures = ProgramFolder() + "..\\fixtures\\";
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

// A fresh copy of a fixture library, and runs of the page maker on it.
class Library : public testing::Test {
protected:
    // The fixture library that is copied: "audio", every format, or "facts", tags and names as
    // several taggers write them.
    virtual const char* FixtureLibrary() const { return "audio"; }

    void SetUp() override
    {
        static int libraries = 0;
        root = UserTempFolder() + "tessaline-pages-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++libraries) + "\\";
        DeleteTree(root);
        CreateDirectoryA(root.c_str(), nullptr);
        library = root + "Music\\";
        const std::string fixtures = Fixtures + FixtureLibrary() + "\\";
        CopyTree(Widen(fixtures, CP_UTF8), Widen(library, CP_UTF8));
        ASSERT_FALSE(FilesIn(library + (FixtureLibrary() == std::string("audio") ? "Various" : "Credits")).empty())
            << "no fixtures in " << fixtures;
    }
    void TearDown() override { DeleteTree(root); }

    // The temp folder that the runs get from now on (TMP and TEMP), which ends in a backslash.
    static void UseTempFolder(const std::string& folder)
    {
        const std::wstring wide = Widen(folder, CP_UTF8);
        SetEnvironmentVariableW(L"TMP", wide.c_str());
        SetEnvironmentVariableW(L"TEMP", wide.c_str());
    }

    // The names of the files in `folder` that begin with `prefix`.
    static std::vector<std::string> NamesIn(const std::string& folder, const std::string& prefix)
    {
        std::vector<std::string> names;
        for (const std::string& name : FilesIn(folder)) {
            if (name.compare(0, prefix.size(), prefix) == 0) {
                names.push_back(name);
            }
        }
        return names;
    }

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
    PagesRun PagesOnLibrary(const std::string& options = "") { return Pages(ArgumentsOn(options, library)); }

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

    // The names of the files in `folder`, in UTF-8, in order.
    // A library of `count` album folders beside the fixtures, each a copy of the one whose cover
    // is embedded in its files, so that every page comes with a cover file of the tool's own.
    std::string ManyAlbums(int count)
    {
        const std::string many = root + "Many\\";
        CreateDirectoryW(Widen(many, CP_UTF8).c_str(), nullptr);
        for (int album = 1; album <= count; ++album) {
            CopyTree(Widen(library + "Embedded Cover\\", CP_UTF8),
                     Widen(many + "Album " + std::to_string(album) + "\\", CP_UTF8));
        }
        return many;
    }

    // The page maker's command line for `folder` (given with its trailing backslash).
    static std::string CommandOn(const std::string& options, const std::string& folder)
    {
        return "\"" + PageMaker + "\" " + ArgumentsOn(options, folder);
    }
    static std::string ArgumentsOn(const std::string& options, const std::string& folder)
    {
        return options + "\"" + folder.substr(0, folder.size() - 1) + "\"";
    }

    // Every album folder below `many` holds a page of ours whose cover is there, and nothing of
    // the tool's besides.
    void ExpectWholePagesWithTheirCovers(const std::string& many, int count)
    {
        for (int album = 1; album <= count; ++album) {
            const std::string folder = many + "Album " + std::to_string(album) + "\\";
            std::string page = ReadFileUtf8(folder + "index.html").value_or("");
            EXPECT_NE(page.find("<img src=\"tessaline-cover.png\""), std::string::npos) << folder;
            EXPECT_EQ(ReadFileUtf8(folder + "tessaline-cover.png").value_or("").compare(0, 4, "\x89PNG"), 0)
                << folder << ": a page without its cover";
            std::vector<std::string> names = FilesIn(folder);
            EXPECT_EQ(names, (std::vector<std::string> {"1.mp3", "2.mp3", "index.html", "tessaline-cover.png"}))
                << folder;
        }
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
    // The library's own page, named by --verbose and in the summary.
    EXPECT_NE(run.out.find("library page written  " + library + "tessaline-library.html\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("0 failed; library page written\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.errors, "");

    const struct {
        const char* folder;
        std::vector<std::string> holds;
    } pages[] = {
        {"Every Format",
         {"<title>Every Format</title>", "<p class=\"artist\">Fixture Band</p>",
          "<p class=\"facts\">2001, Test Tones</p>", "<td class=\"title\">Title in MP3</td>",
          "<td class=\"title\">Title in FLAC</td>", "<td class=\"title\">Title in OGG</td>",
          "<td class=\"title\">Title in OPUS</td>", "<td class=\"title\">Title in SPX</td>",
          "<td class=\"title\">Title in M4A</td>", "<td class=\"title\">Title in WMA</td>",
          "<td class=\"title\">Title in AIFF</td>", "<td class=\"title\">Title in WV</td>",
          "<td class=\"title\">Title in WAV</td>", "<td class=\"title\">Title in TTA</td>",
          "<td class=\"time\">0:01</td>", "11 tracks, 0:11"}},
        {"Various",
         {"<p class=\"artist\">Various Artists</p>",
          "<td class=\"title\">Song 2<br><span class=\"artist\">Beta</span></td>"}},
        {"Two Discs In One",
         {"<h2 class=\"disc\">Disc 1</h2>", "<h2 class=\"disc\">Disc 2</h2>",
          "<td class=\"title\">Disc 2 Track 2</td>"}},
        {"Big Album\\CD2",
         {"<title>Big Album (Disc 2)</title>", "<h2 class=\"disc\">Disc 2</h2>", "<td class=\"title\">On CD 2</td>"}},
        {"Untagged",
         {"<td class=\"number\">1</td><td class=\"title\">Intro</td>",
          "<td class=\"number\">2</td><td class=\"title\">Second Song</td>",
          "<td class=\"number\">3</td><td class=\"title\">Third</td>",
          "<td class=\"number\"></td><td class=\"title\">Hidden Track</td>"}},
        {"Hostile",
         {"<td class=\"title\">&lt;b&gt;Rock &amp; Roll&lt;/b&gt; &quot;Live&quot;</td>",
          "<p class=\"artist\">&lt;script&gt;alert(1)&lt;/script&gt;</p>",
          "<h1>Bad \xEF\xBF\xBD Bell &amp; &lt;i&gt;Tags&lt;/i&gt;</h1>"}},
        {ArabicAndJapanese.c_str(),
         {"<title>\u30a2\u30eb\u30d0\u30e0 \u0623\u0644\u0628\u0648\u0645</title>",
          "<td class=\"title\">\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd</td>",
          "<p class=\"artist\">\u0641\u0631\u0642\u0629</p>"}},
        {"Folder Image", {"<img src=\"folder.jpg\" width=\"128\" height=\"85\" alt=\"\">"}},
        {"Odd Cover Name", {"<img src=\"tessaline-cover.png\" width=\"64\" height=\"64\" alt=\"\">"}},
        {"Embedded Cover", {"<img src=\"tessaline-cover.png\" width=\"96\" height=\"80\" alt=\"\">"}},
        {"Broken Files",
         {"<td class=\"title\">empty</td>", "<td class=\"title\">noise</td>", "<td class=\"title\">truncated</td>",
          "<td class=\"title\">Whole</td>", "4 tracks"}},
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
    EXPECT_NE(run.out.find("library page written  " + library + "tessaline-library.html\n"), std::string::npos)
        << "what it would do: " << run.out;
    EXPECT_FALSE(ReadFileUtf8(library + "tessaline-library.html"));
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
    EXPECT_NE(bare.errors.find("Usage: tessaline-pages [--dry-run] [--remove] [--verbose] [--threads N] FOLDER..."),
              std::string::npos);
    for (const char* count : {"0", "9", "two", ""}) {
        PagesRun threads = Pages(std::string("--threads ") + count + " \"" + library + "\"");
        EXPECT_EQ(threads.status, 2u) << count;
        EXPECT_NE(threads.errors.find("--threads takes a number from 1 to 8"), std::string::npos) << threads.errors;
    }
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

TEST_F(Library, AnOwnCoverThatWentIsMadeAgain)
{
    ASSERT_EQ(PagesOnLibrary().status, 0u);
    const std::string cover = library + "Embedded Cover\\tessaline-cover.png";
    ASSERT_TRUE(DeleteFileW(Widen(cover, CP_UTF8).c_str()));
    PagesRun run = PagesOnLibrary();
    EXPECT_NE(run.out.find("0 written, 1 updated, 12 up to date"), std::string::npos) << run.out;
    EXPECT_EQ(ReadFileUtf8(cover).value_or("").compare(0, 4, "\x89PNG"), 0);
}

TEST_F(Library, TwoRunsAtOnceLeaveEveryPageWholeWithItsCover)
{
    const int count = 150;
    const std::string many = ManyAlbums(count);
    PagesRun runs[2];
    std::vector<std::thread> started;
    for (int at = 0; at < 2; ++at) {
        started.emplace_back([&, at] {
            const std::string out = root + "both-out-" + std::to_string(at) + ".txt";
            const std::string errors = root + "both-errors-" + std::to_string(at) + ".txt";
            runs[at].status = RunChild(CommandOn("", many), out, errors, nullptr, 300000);
            runs[at].out = ReadFileUtf8(out).value_or("");
            runs[at].errors = ReadFileUtf8(errors).value_or("");
        });
    }
    for (std::thread& run : started) {
        run.join();
    }
    int written = 0;
    for (const PagesRun& run : runs) {
        EXPECT_EQ(run.status, 0u) << run.errors;
        EXPECT_EQ(run.errors, "");
        EXPECT_NE(run.out.find(" 0 failed"), std::string::npos) << run.out;
        written += atoi(run.out.c_str());
    }
    EXPECT_EQ(written, count) << "each folder written once, by one run or the other:\n" << runs[0].out << runs[1].out;
    ExpectWholePagesWithTheirCovers(many, count);
    PagesRun third = Pages(ArgumentsOn("", many));
    EXPECT_NE(third.out.find("0 written, 0 updated, " + std::to_string(count) + " up to date"), std::string::npos)
        << third.out;
}

namespace {

// Every file below `folder`, by its path below it, with its bytes.
void ReadTree(const std::wstring& folder, const std::wstring& below, std::map<std::wstring, std::string>& files)
{
    ForEachFolderEntry(folder, [&](const std::wstring& name, const WIN32_FIND_DATAW& entry) {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            ReadTree(folder + name + L"\\", below + name + L"\\", files);
        } else {
            files[below + name] = ReadFileUtf8(Utf8FromWide(folder + name)).value_or("(unreadable)");
        }
    });
}

}  // namespace

TEST_F(Library, ARunOnSeveralThreadsMakesWhatARunOnOneMakes)
{
    // Both fixture libraries, and a folder whose embedded pictures make the cover rule work: a back
    // cover in most files, a front cover past the bound, then a front cover in a later file than the
    // first batch of the threads reaches.
    const std::string pictures = Fixtures + "pictures\\";
    CopyTree(Widen(Fixtures + "facts\\", CP_UTF8), Widen(library + "Facts\\", CP_UTF8));
    const std::string late = library + "Late Front\\";
    CreateDirectoryW(Widen(late, CP_UTF8).c_str(), nullptr);
    for (int file = 1; file <= 20; ++file) {
        const std::string from = file == 12 ? pictures + "large-cover.mp3"
            : file == 13                    ? pictures + "covered.mp3"
                                            : Fixtures + "facts\\Back Then Front\\1.mp3";
        const std::string name = (file < 10 ? "0" : "") + std::to_string(file) + ".mp3";
        ASSERT_TRUE(CopyFileW(Widen(from, CP_UTF8).c_str(), Widen(late + name, CP_UTF8).c_str(), FALSE)) << from;
    }
    // The same library twice, below folders of the same name, so that each page's inputs match.
    const std::string one = root + "one\\", many = root + "many\\";
    std::map<std::wstring, std::string> made[2];
    std::string lines[2];
    for (int run = 0; run < 2; ++run) {
        const std::string copy = (run == 0 ? one : many) + "Music\\";
        CreateDirectoryW(Widen(run == 0 ? one : many, CP_UTF8).c_str(), nullptr);
        CopyTree(Widen(library, CP_UTF8), Widen(copy, CP_UTF8));
        PagesRun pages = Pages(ArgumentsOn(run == 0 ? "--verbose --threads 1 " : "--verbose --threads 8 ", copy));
        ASSERT_EQ(pages.status, 0u) << pages.errors;
        ReadTree(Widen(copy, CP_UTF8), L"", made[run]);
        const std::string prefix = run == 0 ? one : many;
        for (std::string* text : {&pages.out, &pages.errors}) {
            for (size_t at = text->find(prefix); at != std::string::npos; at = text->find(prefix, at)) {
                text->replace(at, prefix.size(), "ROOT\\");
            }
            lines[run] += *text;
        }
    }
    EXPECT_EQ(lines[0], lines[1]) << "the same lines, in the same order";
    EXPECT_NE(lines[0].find("written  ROOT\\Music\\Late Front"), std::string::npos) << lines[0];
    ASSERT_EQ(made[0].size(), made[1].size());
    for (const auto& file : made[0]) {
        EXPECT_EQ(made[1][file.first], file.second) << Utf8FromWide(file.first);
    }
    // The cover is the later file's front cover, as one thread finds it.
    EXPECT_NE(made[1][L"Late Front\\index.html"].find("tessaline-cover.jpg"), std::string::npos);
    EXPECT_LT(made[1][L"Late Front\\tessaline-cover.jpg"].size(), 1024u * 1024u);
}

TEST_F(Library, WhatAKilledRunLeftTheNextRunClearsButADryRunDoesNot)
{
    ASSERT_EQ(PagesOnLibrary().status, 0u);
    // What runs killed in the middle of a write leave, whatever their process ids were.
    const std::vector<std::string> leftovers = {"Various\\index.html.tessaline-256.tmp",
                                                "Various\\tessaline-cover.jpg.tessaline-32.tmp",
                                                "Various\\tessaline-cover.jpg", "Untagged\\index.html.tessaline-9.tmp"};
    for (const std::string& leftover : leftovers) {
        ASSERT_TRUE(WriteFileUtf8(library + leftover, ""));
    }
    PagesRun dry = PagesOnLibrary("--dry-run ");
    EXPECT_NE(dry.out.find("0 written, 0 updated, 13 up to date"), std::string::npos) << dry.out;
    for (const std::string& leftover : leftovers) {
        EXPECT_TRUE(ReadFileUtf8(library + leftover)) << leftover << ": a dry run removes nothing";
    }
    PagesRun run = PagesOnLibrary();
    EXPECT_EQ(run.status, 0u) << run.errors;
    EXPECT_NE(run.out.find("0 written, 0 updated, 13 up to date, 0 kept, 0 removed, 0 failed"), std::string::npos)
        << run.out;
    for (const std::string& leftover : leftovers) {
        EXPECT_FALSE(ReadFileUtf8(library + leftover)) << leftover;
    }

    // And a run killed for real, after it has begun to write: --remove then leaves the folders as
    // they were before any run.
    const std::string many = ManyAlbums(60);
    PROCESS_INFORMATION process;
    const std::string out = root + "killed-out.txt";
    ASSERT_TRUE(StartChild(CommandOn("--verbose ", many), out, root + "killed-errors.txt", nullptr, 0, process));
    for (int waited = 0; waited < 30000 && ReadFileUtf8(out).value_or("").size() < 200; waited += 5) {
        Sleep(5);
    }
    TerminateProcess(process.hProcess, 9);
    WaitForChild(process, 10000);
    EXPECT_TRUE(RecordNamesFolder(many.substr(0, many.size() - 1))) << "as soon as it had made a page";
    PagesRun removed = Pages(ArgumentsOn("--remove ", many));
    EXPECT_EQ(removed.status, 0u) << removed.errors;
    for (int album = 1; album <= 60; ++album) {
        std::vector<std::string> names = FilesIn(many + "Album " + std::to_string(album) + "\\");
        EXPECT_EQ(names, (std::vector<std::string> {"1.mp3", "2.mp3"})) << album;
    }
}

TEST_F(Library, AnEditorsSaveStaysOursAndARenamedFolderIsFollowed)
{
    ASSERT_EQ(PagesOnLibrary().status, 0u);
    // Saved unchanged by an editor that writes LF line ends, a byte order mark and a last line end.
    std::string page = Page("Various"), saved = "\xEF\xBB\xBF";
    for (char c : page) {
        if (c != '\r') {
            saved += c;
        }
    }
    ASSERT_TRUE(WriteFileUtf8(library + "Various\\index.html", saved + "\n"));
    CopyFileW(Widen(library + "Various\\1.mp3", CP_UTF8).c_str(), Widen(library + "Various\\4.mp3", CP_UTF8).c_str(),
              FALSE);
    const std::string renamed = "Marla Venn - 99 Lanterns (1983)";
    ASSERT_TRUE(MoveFileW(Widen(library + "Untagged", CP_UTF8).c_str(), Widen(library + renamed, CP_UTF8).c_str()));
    PagesRun run = PagesOnLibrary("--verbose ");
    EXPECT_NE(run.out.find("updated  " + library + "Various"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("updated  " + library + renamed), std::string::npos) << run.out;
    EXPECT_NE(Page("Various").find("4 tracks"), std::string::npos);
    EXPECT_NE(Page(renamed).find("<title>" + renamed + "</title>"), std::string::npos) << Page(renamed);
}

TEST_F(Library, APageMadeReadOnlyAndAFolderNamedIndexHtmlAreKept)
{
    ASSERT_EQ(PagesOnLibrary().status, 0u);
    const std::wstring page = Widen(library + "Various\\index.html", CP_UTF8);
    ASSERT_TRUE(SetFileAttributesW(page.c_str(), FILE_ATTRIBUTE_READONLY));
    const std::string before = Page("Various");
    CopyFileW(Widen(library + "Various\\1.mp3", CP_UTF8).c_str(), Widen(library + "Various\\4.mp3", CP_UTF8).c_str(),
              FALSE);
    ASSERT_TRUE(DeleteFileW(Widen(library + "Hostile\\index.html", CP_UTF8).c_str()));
    ASSERT_TRUE(CreateDirectoryW(Widen(library + "Hostile\\index.html", CP_UTF8).c_str(), nullptr));
    for (const char* options : {"--dry-run ", "", "--remove "}) {
        PagesRun run = PagesOnLibrary(std::string(options) + "--verbose ");
        EXPECT_EQ(run.status, 0u) << options << run.errors;
        // Each with its reason, as the window lists it.
        EXPECT_NE(run.out.find("kept  " + library + "Various: a page of ours made read-only or hidden\n"),
                  std::string::npos)
            << options << run.out;
        EXPECT_NE(run.out.find("kept  " + library + "Hostile: not a page: a folder named index.html\n"),
                  std::string::npos)
            << options << run.out;
    }
    EXPECT_EQ(Page("Various"), before);
    EXPECT_NE(GetFileAttributesW(page.c_str()) & FILE_ATTRIBUTE_READONLY, 0u) << "the user's decision stands";
    SetFileAttributesW(page.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Library, TheRecordNamesEveryFolderOfOurPagesUntilARemovalOverItEndsWell)
{
    const std::string music = library.substr(0, library.size() - 1);
    // An earlier run of the suite in a process of the same id recorded the same name: a removal
    // that ends well forgets it.
    ASSERT_EQ(PagesOnLibrary("--remove ").status, 0u);
    ASSERT_FALSE(RecordNamesFolder(music));
    ASSERT_EQ(PagesOnLibrary("--dry-run ").status, 0u);
    EXPECT_FALSE(RecordNamesFolder(music)) << "a dry run makes no page";
    ASSERT_EQ(PagesOnLibrary().status, 0u);
    ASSERT_FALSE(RecordedPageFolders().empty());
    EXPECT_TRUE(RecordNamesFolder(music));

    // No cap on the record: twenty-one more folders push none out of it.
    std::vector<std::string> more;
    for (int folder = 1; folder <= 21; ++folder) {
        more.push_back(root + "More " + std::to_string(folder));
        CopyTree(Widen(library + "Untagged\\", CP_UTF8), Widen(more.back() + "\\", CP_UTF8));
        ASSERT_EQ(Pages("\"" + more.back() + "\"").status, 0u);
    }
    // The latest first, which the window proposes (other runs of the suite may record theirs meanwhile).
    std::vector<std::string> recorded = RecordedPageFolders();
    EXPECT_LT(std::find(recorded.begin(), recorded.end(), more.back()),
              std::find(recorded.begin(), recorded.end(), music));
    EXPECT_TRUE(RecordNamesFolder(music));
    for (const std::string& folder : more) {
        EXPECT_TRUE(RecordNamesFolder(folder)) << folder;
    }

    // A run that finds only pages of ours up to date records its folder too.
    const std::string up = root + "Up";
    CreateDirectoryW(Widen(up, CP_UTF8).c_str(), nullptr);
    CopyTree(Widen(library + "Untagged\\", CP_UTF8), Widen(up + "\\Album\\", CP_UTF8));
    ASSERT_EQ(Pages("\"" + up + "\\Album\"").status, 0u);
    PagesRun upToDate = Pages("\"" + up + "\"");
    EXPECT_NE(upToDate.out.find("0 written, 0 updated, 1 up to date"), std::string::npos) << upToDate.out;
    EXPECT_TRUE(RecordNamesFolder(up));

    // A removal that fails somewhere keeps the folder; one that ends well forgets it.
    HANDLE held = CreateFileW(Widen(library + "Various\\index.html", CP_UTF8).c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    PagesRun failed = PagesOnLibrary("--remove ");
    CloseHandle(held);
    EXPECT_EQ(failed.status, 1u) << failed.out;
    EXPECT_TRUE(RecordNamesFolder(music));
    ASSERT_EQ(PagesOnLibrary("--remove ").status, 0u);
    EXPECT_FALSE(RecordNamesFolder(music));
    EXPECT_TRUE(RecordNamesFolder(more[0]));

    // A removal over a folder above them forgets the recorded folders below it.
    ASSERT_EQ(Pages(ArgumentsOn("--remove ", root)).status, 0u);
    more.push_back(up);
    for (const std::string& folder : more) {
        EXPECT_FALSE(RecordNamesFolder(folder)) << folder;
    }
}

TEST_F(Library, CtrlCAndCtrlBreakStopTheRunAfterTheFolderAtHand)
{
    const int count = 200;
    const std::string many = ManyAlbums(count);
    for (DWORD event : {CTRL_C_EVENT, CTRL_BREAK_EVENT}) {
        SCOPED_TRACE(event == CTRL_C_EVENT ? "Ctrl+C" : "Ctrl+Break");
        PagesRun remove = Pages(ArgumentsOn("--remove ", many));
        ASSERT_EQ(remove.status, 0u) << remove.errors;
        PROCESS_INFORMATION process;
        const std::string out = root + "break-out-" + std::to_string(event) + ".txt";
        const std::string errors = root + "break-errors-" + std::to_string(event) + ".txt";
        ASSERT_TRUE(StartChild(CommandOn("--verbose ", many), out, errors, nullptr, 0, process));
        for (int waited = 0; waited < 30000 && ReadFileUtf8(out).value_or("").size() < 200; waited += 5) {
            Sleep(5);
        }
        // As the system delivers a console's break: a new thread of the process runs the system's
        // dispatcher, which calls the handlers that the process set.
        auto dispatcher = reinterpret_cast<LPTHREAD_START_ROUTINE>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernelbase.dll"), "CtrlRoutine")));
        ASSERT_NE(dispatcher, nullptr);
        HANDLE thread = CreateRemoteThread(process.hProcess, nullptr, 0, dispatcher,
                                           reinterpret_cast<void*>(static_cast<uintptr_t>(event)), 0, nullptr);
        ASSERT_NE(thread, nullptr);
        CloseHandle(thread);
        DWORD status = WaitForChild(process, 60000);
        std::string said = ReadFileUtf8(out).value_or("");
        EXPECT_EQ(status, 1u) << said;
        EXPECT_NE(said.find(" failed\n"), std::string::npos) << "the summary so far:\n" << said;
        EXPECT_EQ(said.find(" " + std::to_string(count) + " written"), std::string::npos) << said;
        EXPECT_NE(ReadFileUtf8(errors).value_or("").find("stopped before the end"), std::string::npos);
        EXPECT_TRUE(RecordNamesFolder(many.substr(0, many.size() - 1))) << "the pages made before it stopped";
        // Every folder that it did is whole, and none holds anything of a write cut short.
        for (int album = 1; album <= count; ++album) {
            const std::string folder = many + "Album " + std::to_string(album) + "\\";
            std::vector<std::string> names = FilesIn(folder);
            if (names.size() > 2) {
                EXPECT_EQ(names, (std::vector<std::string> {"1.mp3", "2.mp3", "index.html", "tessaline-cover.png"}))
                    << folder;
            }
        }
    }
}

TEST_F(Library, ShowWritesOneAlbumsPageBesideItsPageAloneAndNudgesTheWindow)
{
    const std::string album = library + "Embedded Cover";
    const auto before = FolderSnapshot(album);
    UseTempFolder(root);
    const std::string shown = ExpectedPrivateFolder(root);
    const std::string page = shown + "tessaline-shown-1a2b.html";
    // The window that the plug-in would name: one of this thread's, for its timer message.
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    const std::string notify = " --notify " + std::to_string(reinterpret_cast<uintptr_t>(window)) + " 4242";
    PagesRun run = Pages("--show \"" + album + "\" \"" + page + "\"" + notify);
    ASSERT_EQ(run.status, 0u) << run.errors;
    MSG message;
    EXPECT_TRUE(PeekMessageW(&message, window, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(message.wParam, 4242u);
    EXPECT_EQ(message.lParam, 0);

    EXPECT_EQ(FolderSnapshot(album), before) << "the music folder as it was: names, sizes and times";
    std::string text = ReadFileUtf8(page).value_or("");
    EXPECT_NE(text.find("<!-- tessaline-shown "), std::string::npos) << text;
    EXPECT_NE(text.find("<title>"), std::string::npos);
    // Its embedded cover is copied beside the page, and reached there by its address.
    EXPECT_EQ(ReadFileUtf8(shown + "tessaline-shown-1a2b-cover.png").value_or("").compare(0, 4, "\x89PNG"), 0);
    // (The suite's temp folder is of ASCII and of the address's safe characters alone.)
    const std::string address = "file:///" + shown + "tessaline-shown-1a2b-cover.png";
    EXPECT_NE(text.find("<img src=\"" + address + "\""), std::string::npos) << text;

    // Again, unchanged: the same bytes, a later time.
    const auto shownBefore = FolderSnapshot(shown);
    Sleep(20);
    ASSERT_EQ(Pages("--show \"" + album + "\" \"" + page + "\"").status, 0u);
    const auto shownAfter = FolderSnapshot(shown);
    EXPECT_EQ(ReadFileUtf8(page).value_or(""), text);
    EXPECT_GT(shownAfter.at(L"tessaline-shown-1a2b.html").second, shownBefore.at(L"tessaline-shown-1a2b.html").second);
    DestroyWindow(window);

    // Its body replaced under its first two lines, the marker kept: made anew, never only touched.
    const size_t body = text.find("\r\n", text.find("\r\n") + 2) + 2;
    ASSERT_TRUE(WriteFileUtf8(page, text.substr(0, body) + "<script>alert(1)</script>\r\n"));
    ASSERT_EQ(Pages("--show \"" + album + "\" \"" + page + "\"").status, 0u);
    EXPECT_EQ(ReadFileUtf8(page).value_or(""), text);

    // Only a name of the tool's own is ever written, and only in the user's own folder.
    EXPECT_NE(Pages("--show \"" + album + "\" \"" + shown + "index.html\"").status, 0u);
    EXPECT_FALSE(ReadFileUtf8(shown + "index.html"));
    const std::string elsewhere = root + "tessaline-shown-1a2b.html";
    PagesRun refused = Pages("--show \"" + album + "\" \"" + elsewhere + "\"");
    EXPECT_EQ(refused.status, 1u);
    EXPECT_NE(refused.errors.find("not in your own folder for shown pages"), std::string::npos) << refused.errors;
    EXPECT_FALSE(ReadFileUtf8(elsewhere));
}

// A picture embedded past the bound on a cover (16 MB, as on an image file) is never copied: the
// next file's front cover takes its place, in the walk and in a shown page alike.
TEST_F(Library, AnEmbeddedPictureOverTheBoundGivesWayToTheNextFilesCover)
{
    const std::string pictures = Fixtures + "pictures\\";
    const std::string folder = root + "Scanned\\";
    CreateDirectoryW(Widen(folder, CP_UTF8).c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(Widen(pictures + "large-cover.mp3", CP_UTF8).c_str(),
                          Widen(folder + "1.mp3", CP_UTF8).c_str(), FALSE));
    ASSERT_TRUE(
        CopyFileW(Widen(pictures + "covered.mp3", CP_UTF8).c_str(), Widen(folder + "2.mp3", CP_UTF8).c_str(), FALSE));
    ASSERT_EQ(Pages(ArgumentsOn("", folder)).status, 0u);
    EXPECT_EQ(NamesIn(folder, "tessaline-cover"), std::vector<std::string> {"tessaline-cover.jpg"});
    EXPECT_LT(ReadFileUtf8(folder + "tessaline-cover.jpg").value_or("").size(), 1024u * 1024u);

    UseTempFolder(root);
    const std::string page = ExpectedPrivateFolder(root) + "tessaline-shown-5ca9.html";
    ASSERT_EQ(Pages("--show \"" + root + "Scanned\" \"" + page + "\"").status, 0u);
    EXPECT_EQ(NamesIn(ExpectedPrivateFolder(root), "tessaline-shown-5ca9-cover"),
              std::vector<std::string> {"tessaline-shown-5ca9-cover.jpg"});
}

// Where TMP, TEMP and USERPROFILE are all unset, the temp folder is the Windows folder: no page
// goes there, nor into a folder of ours below it.
TEST_F(Library, ShowWritesNothingIntoTheWindowsFolder)
{
    wchar_t windows[MAX_PATH];
    ASSERT_NE(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    const std::string windowsFolder = Narrow(windows, CP_UTF8) + "\\";
    const std::wstring own = Widen(ExpectedPrivateFolder(windowsFolder), CP_UTF8);
    RemoveDirectoryW(own.c_str());
    std::vector<std::pair<std::wstring, std::wstring>> kept;
    for (const wchar_t* name : {L"TMP", L"TEMP", L"USERPROFILE"}) {
        wchar_t value[MAX_PATH] = L"";
        GetEnvironmentVariableW(name, value, MAX_PATH);
        kept.emplace_back(name, value);
        SetEnvironmentVariableW(name, nullptr);
    }
    const std::string page = windowsFolder + PrivateFolderName() + "\\tessaline-shown-1a2b.html";
    PagesRun run = Pages("--show \"" + library + "Embedded Cover\" \"" + page + "\"");
    for (const auto& [name, value] : kept) {
        SetEnvironmentVariableW(name.c_str(), value.empty() ? nullptr : value.c_str());
    }
    EXPECT_EQ(run.status, 1u) << run.errors;
    EXPECT_FALSE(ReadFileUtf8(page));
    EXPECT_EQ(GetFileAttributesW(own.c_str()), INVALID_FILE_ATTRIBUTES) << "no folder of ours there";
    EXPECT_TRUE(NamesIn(windowsFolder, "tessaline-").empty());
}

// Tags and names that shape an album's facts, as several taggers write them.
class Facts : public Library {
protected:
    const char* FixtureLibrary() const override { return "facts"; }
};

TEST_F(Facts, EachPageTellsTheAlbumAsAPersonReadsIt)
{
    PagesRun run = PagesOnLibrary();
    ASSERT_EQ(run.status, 0u) << run.errors;
    const struct {
        const char* folder;
        std::vector<std::string> holds, lacks;
    } pages[] = {
        {"Credits",
         {"<p class=\"artist\">Various Artists</p>",
          "<td class=\"title\">Duet<br><span class=\"artist\">Alice; Bob</span></td>",
          "<td class=\"title\">Pair<br><span class=\"artist\">Orrin Vale; Tamsin Hale</span></td>",
          "<p class=\"facts\">Rock; Pop</p>"},
         {}},
        {"Featuring",
         {"<p class=\"artist\">Marla Venn</p>", "<td class=\"title\">Lantern 1</td>",
          "<td class=\"title\">Lantern 5<br><span class=\"artist\">Marla Venn feat. Guest</span></td>"},
         {"Various Artists", "<td class=\"title\">Lantern 1<br>"}},
        {"Stale ID3v1",
         {"<td class=\"number\"></td><td class=\"title\">Fresh Title</td>"},
         {"Old", "1977", "Disco", "<p class=\"artist\">"}},
        {"Disc Track Names",
         {"<h2 class=\"disc\">Disc 1</h2>\r\n<table class=\"tracks\">\r\n<tr><td class=\"number\">1</td><td "
          "class=\"title\">First</td>",
          "<td class=\"number\">2</td><td class=\"title\">Second</td>",
          "<h2 class=\"disc\">Disc 2</h2>\r\n<table class=\"tracks\">\r\n<tr><td class=\"number\">1</td><td "
          "class=\"title\">Third</td>",
          "<h2 class=\"disc\">Other tracks</h2>\r\n<table class=\"tracks\">\r\n<tr><td class=\"number\"></td><td "
          "class=\"title\">2047 - Tessel Road</td>"},
         {}},
        {"APE Keys",
         {"<p class=\"artist\">Album Person</p>", "<p class=\"facts\">2011</p>",
          "<td class=\"title\">Keyed 1<br><span class=\"artist\">Guest 1</span></td>"},
         {}},
        {"WMA Year", {"<p class=\"facts\">1999</p>"}, {}},
        // Its average, 416,466 bytes over a minute, not its first frame's rate.
        {"VBR Without Header",
         {"<td class=\"title\">Noise Then Tone</td><td class=\"time\">1:00</td>",
          "<p class=\"format\">MP3, 55 kbps</p>"},
         {}},
        {"Ogg Kinds",
         {"<td class=\"number\">1</td><td class=\"title\">Opus</td><td class=\"time\">0:02</td>",
          "<td class=\"number\">2</td><td class=\"title\">Flac</td><td class=\"time\">0:02</td>",
          "<td class=\"number\">3</td><td class=\"title\">Vorbis</td><td class=\"time\">0:02</td>"},
         {}},
        {"Big Booklet", {"<img src=\"tessaline-cover.png\" width=\"40\" height=\"30\""}, {"Booklet%20"}},
        {"Metadata First", {"<img src=\"folder.jpg\" width=\"128\" height=\"128\""}, {}},
        {"Folder PNG", {"<img src=\"folder.png\" width=\"60\" height=\"60\""}, {"back.jpg"}},
        {"Tabs", {"<td class=\"title\">Tab here</td>", "<p class=\"artist\">Line End</p>"}, {"\xEF\xBF\xBD"}},
        // One FLAC image, its sheet in the ANSI code page written for the WAV file that it came from.
        {"Cue Image",
         {"<h1>Caf\xC3\xA9 Sessions</h1>", "<p class=\"artist\">Cue Band</p>", "<p class=\"facts\">2001, Ambient</p>",
          "<td class=\"number\">1</td><td class=\"title\">Opening</td><td class=\"time\">0:03</td>",
          "<td class=\"title\">Middle<br><span class=\"artist\">Guest Singer</span></td><td class=\"time\">0:03</td>",
          "<td class=\"number\">3</td><td class=\"title\">Closing</td><td class=\"time\">0:03</td>",
          "<p class=\"total\">3 tracks, 0:09</p>", "<p class=\"format\">FLAC, 16 bit, 8 kHz</p>"},
         {"Whole Image", "Image Tag"}},
        // A sheet in a WavPack file's APE tag, and a file that no sheet names.
        {"Embedded Cue",
         {"<td class=\"title\">Side A</td><td class=\"time\">0:02</td>",
          "<td class=\"title\">Side B</td><td class=\"time\">0:04</td>",
          "<td class=\"number\">3</td><td class=\"title\">Bonus</td>",
          "<p class=\"format\">WavPack, 16 bit, 8 kHz; MP3, 32 kbps</p>"},
         {}},
        {"ALAC", {"<p class=\"format\">ALAC, 16 bit, 8 kHz</p>"}, {"AAC"}},
        // Compilations as eyeD3 (TCMP) and AtomicParsley (cpil) flag them, and a best-of that
        // metaflac flags.
        {"Compilation MP3",
         {"<p class=\"artist\">Various Artists</p>",
          "<td class=\"title\">Song 1<br><span class=\"artist\">Ada Quill</span></td>",
          "<td class=\"title\">Song 2<br><span class=\"artist\">Ben Roe</span></td>",
          "<td class=\"title\">Song 3<br><span class=\"artist\">Ada Quill</span></td>",
          "<p class=\"format\">MP3, 32 kbps</p>"},
         {}},
        {"Compilation M4A",
         {"<p class=\"artist\">Various Artists</p>",
          "<td class=\"title\">Tune 1<br><span class=\"artist\">Cy Dane</span></td>"},
         {}},
        {"Best Of", {"<p class=\"artist\">Solo Star</p>", "<td class=\"title\">Hit 1</td>"}, {"Various"}},
        // Years: singles of three years, a reissue (eyeD3's TDRC and TDOR), a first release alone
        // (oggenc's ORIGINALYEAR).
        {"Singles", {"<h1>Singles</h1>"}, {"<p class=\"facts\">", "2015"}},
        {"Reissue", {"<p class=\"facts\">1977, reissued 2011</p>"}, {}},
        {"First Release", {"<p class=\"facts\">1969</p>"}, {}},
        // Composers: metaflac's on a classical album, id3v2's songwriters on a pop album, kid3-cli's
        // one composer.
        {"Classical",
         {"<td class=\"title\">Aria 1<br><span class=\"composer\">Johann Sebastian Bach</span></td>",
          "<td class=\"title\">Aria 2<br><span class=\"composer\">George Frideric Handel</span></td>"},
         {"<p class=\"composer\">"}},
        {"Songwriters", {"<td class=\"title\">Pop 1</td>"}, {"Writer", "class=\"composer\""}},
        {"One Composer",
         {"<p class=\"composer\">Composer: Erik Satie</p>", "<td class=\"title\">Gnossienne 1</td>"},
         {}},
        // lame's constant 32 kbps with its Info header, as the rate of its frames.
        {"Mixed Formats", {"<p class=\"format\">FLAC, 16 bit, 8 kHz; MP3, 32 kbps</p>"}, {}},
        {"EAC Gaps",
         {"<h1>Gapped</h1>", "<p class=\"artist\">Gap Band</p>", "<p class=\"facts\">2003</p>",
          "<td class=\"number\">1</td><td class=\"title\">Intro</td><td class=\"time\">0:01</td>",
          "<td class=\"number\">2</td><td class=\"title\">Second</td><td class=\"time\">0:01</td>",
          "<td class=\"number\">3</td><td class=\"title\">Third</td><td class=\"time\">0:01</td>"},
         {"ExactAudioCopy", "Writer"}},
        {"Atlas", {"<title>Atlas (Disc 1)</title>", "<h2 class=\"disc\">Disc 1</h2>"}, {}},
        {"FLAC Cue Block",
         {"<td class=\"number\">1</td><td class=\"title\">Track 1</td><td class=\"time\">0:03</td>",
          "<td class=\"number\">2</td><td class=\"title\">Track 2</td><td class=\"time\">0:03</td>",
          "<td class=\"number\">3</td><td class=\"title\">Track 3</td><td class=\"time\">0:03</td>",
          "<p class=\"total\">3 tracks, 0:09</p>"},
         {"<td class=\"title\">CD</td>"}},
        {"Hidden Track",
         {"<tr><td class=\"number\">0</td><td class=\"title\">Take 0</td>",
          "<td class=\"number\">1</td><td class=\"title\">Take 1</td>"},
         {}},
        {"Unset MP4",
         {"<td class=\"number\">1</td><td class=\"title\">Cut 1</td>",
          "<td class=\"number\"></td><td class=\"title\">Cut 2</td>"},
         {}},
        {"Vinyl",
         {"<tr><td class=\"number\">A1</td><td class=\"title\">Groove A1</td>",
          "<td class=\"number\">A2</td><td class=\"title\">Groove A2</td>",
          "<td class=\"number\">B1</td><td class=\"title\">Groove B1</td>"},
         {}},
        {"Back Then Front", {"<img src=\"tessaline-cover.png\" width=\"60\" height=\"60\""}, {}},
        {"Icon Only", {"<td class=\"title\">1</td>"}, {"<img"}},
        {"APE Picture",
         {"<img src=\"tessaline-cover.png\" width=\"70\" height=\"70\"", "<td class=\"title\">Pictured</td>"},
         {}},
        {"Disc Titles",
         {"<h1>Atlas Two</h1>",
          "<h2 class=\"disc\">Disc 1</h2>\r\n<table class=\"tracks\">\r\n<tr><td class=\"number\">1</td><td "
          "class=\"title\">Part 1</td>",
          "<h2 class=\"disc\">Disc 2: The Night</h2>\r\n<table class=\"tracks\">\r\n<tr><td class=\"number\">1</td><td "
          "class=\"title\">Part 3</td>"},
         {"CD2"}},
        {"Works",
         {"<h3 class=\"work\">Symphony No. 5</h3>\r\n<table class=\"tracks\">\r\n<tr><td class=\"number\">1</td><td "
          "class=\"title\">Movement 1",
          "<h3 class=\"work\">Symphony No. 8</h3>\r\n<table class=\"tracks\">\r\n<tr><td class=\"number\">3</td><td "
          "class=\"title\">Movement 3"
          "<br><span class=\"composer\">Franz Schubert</span>"},
         {}},
        {"Grouped Pop", {"<td class=\"title\">Hit 1</td>"}, {"Summer Hits", "<h3"}},
        {"Parted\\Tide Part One", {"<title>Tide (Disc 1)</title>", "<h2 class=\"disc\">Disc 1</h2>"}, {}},
        {"Parted\\Tide Part Two", {"<title>Tide (Disc 2)</title>"}, {}},
        {"Parted\\Lone", {"<title>Lone</title>"}, {"Disc 1"}},
        {"Two Discs\\CD2",
         {"<img src=\"../folder.jpg\" width=\"120\" height=\"90\"", "<h2 class=\"disc\">Disc 2</h2>"},
         {}},
        {"DSD",
         {"<h1>Direct Stream</h1>",
          "<td class=\"number\">1</td><td class=\"title\">Deep</td><td class=\"time\">0:01</td>",
          "<p class=\"artist\">Stream Players</p>", "<td class=\"title\">Wide</td><td class=\"time\">0:01</td>",
          "<td class=\"title\">Wide</td><td class=\"time\">0:02</td>",
          "<img src=\"tessaline-cover.png\" width=\"80\" height=\"80\"",
          "<p class=\"format\">DSD64, 2.8 MHz; DSD64 (DST), 2.8 MHz</p>"},
         {}},
        {"Cover Art M4A",
         {"<img src=\"tessaline-cover.png\" width=\"70\" height=\"50\"", "<h1>Framed</h1>",
          "<td class=\"number\">2</td><td class=\"title\">Art 2</td><td class=\"time\">0:02</td>",
          "<p class=\"format\">AAC"},
         {}},
        // Its tag's whole map, not the plain fields alone: the album artist and the disc.
        {"DSD Box", {"<title>Box (Disc 2)</title>", "<p class=\"artist\">Box Artist</p>"}, {}},
        {"Scanned", {"<img src=\"Scans/Front.jpg\" width=\"90\" height=\"90\""}, {}},
        {"Unmarked UTF-16",
         {"<h1>Old Tagger</h1>", "<p class=\"artist\">Zo\xC3\xAB Lark</p>",
          "<td class=\"title\">Caf\xC3\xA9 Nocturne</td>"},
         {}},
        {"FLAC Cue Block Beside",
         {"<h1>Blocked</h1>", "<td class=\"title\">Uno</td><td class=\"time\">0:03</td>",
          "<td class=\"title\">Dos</td><td class=\"time\">0:03</td>",
          "<td class=\"title\">Tres</td><td class=\"time\">0:03</td>"},
         {"Track 1"}},
        {"Embedded Cue FLAC",
         {"<h1>Commented</h1>", "<td class=\"title\">Part One</td><td class=\"time\">0:01</td>",
          "<td class=\"title\">Part Two</td><td class=\"time\">0:03</td>"},
         {}},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.folder);
        std::string text = Page(page.folder);
        for (const std::string& held : page.holds) {
            EXPECT_NE(text.find(held), std::string::npos) << held << "\n" << text;
        }
        for (const std::string& lacked : page.lacks) {
            EXPECT_EQ(text.find(lacked), std::string::npos) << lacked << "\n" << text;
        }
    }
    EXPECT_LT(Page("Disc Track Names").find("<h2 class=\"disc\">Disc 2</h2>"),
              Page("Disc Track Names").find("Other tracks"));
    EXPECT_LT(Page("Hidden Track").find("Take 0"), Page("Hidden Track").find("Take 1"));
    EXPECT_LT(Page("Vinyl").find("Groove A2"), Page("Vinyl").find("Groove B1"));
    EXPECT_NE(Page("Mac Copies").find("<p class=\"total\">2 tracks"), std::string::npos) << Page("Mac Copies");
    EXPECT_FALSE(HasPage("Mac Copies\\.AppleDouble"));
}

TEST_F(Library, ARecordingPastTwoGigabytesShowsItsTime)
{
    // A second of CD audio from ffmpeg, its sizes stretched over a sparse file of 3 or 5 GB: what a
    // concert of hours recorded at CD quality is.
    const std::string recordings = Fixtures + "recordings\\";
    const std::string concert = root + "Concert\\";
    CreateDirectoryA(concert.c_str(), nullptr);
    const uint64_t bytesPerSecond = 44100 * 2 * 2;
    const struct {
        const char* source;
        const char* name;
        uint64_t seconds;
        const char* shown;
    } recordingsMade[] = {
        {"cd.wav", "1 Riff.wav", 5 * 3600 + 4 * 60 + 20, "5:04:20"},
        {"cd-rf64.wav", "2 Rf64.wav", 8 * 3600 + 30, "8:00:30"},
        {"cd.aiff", "3 Aiff.aiff", 4 * 3600, "4:00:00"},
    };
    for (const auto& made : recordingsMade) {
        std::string bytes = ReadFileUtf8(recordings + made.source).value_or("");
        ASSERT_GT(bytes.size(), 1000u) << made.source;
        const uint64_t audioBytes = made.seconds * bytesPerSecond;
        auto put32 = [&](size_t at, uint32_t value, bool big) {
            for (int byte = 0; byte < 4; ++byte) {
                bytes[at + byte] = static_cast<char>(value >> (big ? 24 - 8 * byte : 8 * byte));
            }
        };
        size_t data = bytes.find(std::string(made.source) == "cd.aiff" ? "SSND" : "data");
        ASSERT_NE(data, std::string::npos);
        const uint64_t fileSize = data + 8 + audioBytes;
        if (std::string(made.source) == "cd.wav") {
            put32(4, static_cast<uint32_t>(fileSize - 8), false);
            put32(data + 4, static_cast<uint32_t>(audioBytes), false);
        } else if (std::string(made.source) == "cd-rf64.wav") {
            size_t ds64 = bytes.find("ds64");
            ASSERT_NE(ds64, std::string::npos);
            for (int byte = 0; byte < 8; ++byte) {
                bytes[ds64 + 8 + byte] = static_cast<char>((fileSize - 8) >> (8 * byte));
                bytes[ds64 + 16 + byte] = static_cast<char>(audioBytes >> (8 * byte));
                bytes[ds64 + 24 + byte] = static_cast<char>((audioBytes / 4) >> (8 * byte));
            }
        } else {
            put32(4, static_cast<uint32_t>(fileSize - 8), true);
            put32(bytes.find("COMM") + 10, static_cast<uint32_t>(audioBytes / 4), true);
            put32(data + 4, static_cast<uint32_t>(audioBytes + 8), true);
        }
        const std::wstring path = Widen(concert + made.name, CP_UTF8);
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(data + 8), &written, nullptr);
        LARGE_INTEGER end;
        end.QuadPart = static_cast<LONGLONG>(fileSize);
        ASSERT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN));
        ASSERT_TRUE(SetEndOfFile(file)) << "a sparse file of " << fileSize << " bytes";
        CloseHandle(file);
    }
    PagesRun run = Pages(ArgumentsOn("", concert));
    ASSERT_EQ(run.status, 0u) << run.errors;
    const std::string page = ReadFileUtf8(concert + "index.html").value_or("");
    for (const auto& made : recordingsMade) {
        EXPECT_NE(page.find(std::string("<td class=\"time\">") + made.shown + "</td>"), std::string::npos)
            << made.name << "\n"
            << page;
    }
}
