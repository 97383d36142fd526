// The stand-in player's own logic: what its mini-browser makes of an address and a page, and how it
// reads a playlist.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AudioFileNames.h"
#include "PageContent.h"
#include "Playlist.h"

TEST(StandInMiniBrowser, FileAddressesAreUnescapedOthersRefused)
{
    const struct {
        const char* address;
        const char* path;  // nullptr: not a file address
    } cases[] = {
        {"file:///C:\\Music\\index.html", "C:\\Music\\index.html"},
        {"file:///F:\\Rock%20%26%20Roll%20%28Live%29\\index.html", "F:\\Rock & Roll (Live)\\index.html"},
        {"file:///E:\\Caf%E9%5f\\index.html", "E:\\Caf\xE9_\\index.html"},
        {"file:///C:\\100%\\a%2", "C:\\100%\\a%2"},  // a "%" without two digits is itself
        {"file:///C:\\%zz", "C:\\%zz"},
        {"file:///\\\\server\\share\\index.html", "\\\\server\\share\\index.html"},
        {"file:///", nullptr},
        {"", nullptr},
        {"http://server/index.html", nullptr},
        {"FILE:///C:\\index.html", nullptr},
        {"file://C:\\index.html", nullptr},
        {"file:///C:\\a%00b", nullptr},  // a NUL would cut the path short
    };
    for (const auto& c : cases) {
        // Each row runs on its own: a failed ASSERT ends its row only.
        [&] {
            SCOPED_TRACE(c.address);
            std::optional<std::string> path = FilePathOfAddress(c.address);
            ASSERT_EQ(path.has_value(), c.path != nullptr);
            if (path) {
                EXPECT_EQ(*path, c.path);
            }
        }();
    }
}

TEST(StandInMiniBrowser, ReadsTheTitleAndTheVisibleText)
{
    const struct {
        const char* html;
        const char* title;
    } cases[] = {
        {"<html><head><title>Tidewater</title></head></html>", "Tidewater"},
        {"<TITLE lang=\"en\">\r\n  Rock &amp; Roll\t(Live)  </Title>", "Rock & Roll (Live)"},
        {"<title>&lt;b&gt; &quot;x&quot; &#39;y&#39; &eacute;</title>", "<b> \"x\" 'y' &eacute;"},
        {"<html><body>no title</body></html>", ""},
        {"<title>never closed", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(PageTitle(c.html), c.title);
    }
    EXPECT_EQ(PageText("<html><head><title>T</title></head><body><h1>Album</h1><ol><li>One &amp; two</li>"
                       "<li>Three</li></ol>x<br/>y</body></html>",
                       10),
              "Album\nOne & two\nThree\nx\ny\n");
    EXPECT_EQ(PageText("<p>a</p><p>b</p><p>c</p>", 2), "a\nb\n");
    // A table's rows a line each, their cells apart: "1   Blueshift Part 1   0:29", never
    // "1Blueshift Part 10:29"; an empty cell leaves no gap, a <br> in a cell parts it as a cell.
    EXPECT_EQ(PageText("<h2>Disc 1</h2>\r\n<table class=\"tracks\">\r\n<tr><td class=\"number\">1</td>"
                       "<td class=\"title\">Blueshift Part 1</td><td class=\"time\">0:29</td></tr>\r\n"
                       "<tr class=\"shaded\"><td></td><td>Song 2<br><span>Beta</span></td><td>1:02</td></tr>\r\n"
                       "</table>\r\n<p>2 tracks<br>FLAC</p>",
                       10),
              "Disc 1\n1   Blueshift Part 1   0:29\nSong 2   Beta   1:02\n2 tracks\nFLAC\n");
}

TEST(PlaylistText, EntryLinesAndAudioNames)
{
    EXPECT_EQ(PlaylistEntryLines("\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:-1,x\r\n  a.mp3  \r\n\r\n\tb\\c.ogg\nlast.flac"),
              (std::vector<std::string> {"a.mp3", "b\\c.ogg", "last.flac"}));
    EXPECT_EQ(PlaylistEntryLines(""), std::vector<std::string> {});

    for (const char* name : {"a.mp3", "B.MP3", "c.Flac", "d e.ogg", "x.wav", "y.m4a", "z.wma", "w.opus"}) {
        EXPECT_TRUE(IsAudioFileName(name)) << name;
    }
    for (const char* name : {"index.html", "demo.m3u", "cover.jpg", ".mp3", "mp3", "a.mp3.txt"}) {
        EXPECT_FALSE(IsAudioFileName(name)) << name;
    }

    for (const char* entry : {"C:\\a.mp3", "C:a.mp3", "\\\\server\\a.mp3", "\\a.mp3", "/a.mp3", "http://s:80/live"}) {
        EXPECT_TRUE(IsStandAloneEntry(entry)) << entry;
    }
    for (const char* entry : {"a.mp3", "Album/a.mp3", "..\\a.mp3"}) {
        EXPECT_FALSE(IsStandAloneEntry(entry)) << entry;
    }
}

TEST(PlaylistText, SampleLibraryFolderIsPlayedSortedByPath)
{
    char path[MAX_PATH + 1];
    std::string program(path, GetModuleFileNameA(nullptr, path, sizeof path));
    std::string library = program.substr(0, program.find_last_of('\\') + 1) + "library";
    Playlist playlist;
    std::string error;
    ASSERT_TRUE(LoadPlaylist(library, playlist, error)) << error;
    std::vector<std::string> names;
    for (const std::string& entry : playlist.entries) {
        ASSERT_EQ(entry.compare(0, library.size() + 1, library + "\\"), 0) << entry;
        names.push_back(entry.substr(library.size() + 1));
    }
    EXPECT_EQ(names,
              (std::vector<std::string> {
                  "Aurora Fields - Northern Lines\\01 Polar Morning.mp3",
                  "Aurora Fields - Northern Lines\\02 Glass Harbour.mp3",
                  "Aurora Fields - Northern Lines\\03 Lantern Road.mp3",
                  "Aurora Fields - Northern Lines\\04 Northern Lines.mp3",
                  "Cobalt Harbour - Tidewater\\01 Low Tide.FLAC",
                  "Cobalt Harbour - Tidewater\\02 Salt & Iron.FLAC",
                  "Cobalt Harbour - Tidewater\\03 Breakwater.FLAC",
                  "Rock & Roll (Live) 100% #2\\01 Opening Noise.ogg",
                  "Rock & Roll (Live) 100% #2\\02 Encore (Again).ogg",
                  "Rock & Roll (Live) 100% #2\\03 Feedback #2.ogg",
                  "Silver Pines - First Light\\01 Dawn Chorus.opus",
                  "Silver Pines - First Light\\02 Morning Frost.ogg",
                  "Silver Pines - First Light\\03 Evening Star.mp3",
                  "Unsorted Demos\\01 demo one.wav",
                  "Unsorted Demos\\02 demo two.wav",
              }));
    EXPECT_TRUE(playlist.skipped.empty());
}

TEST(PlaylistText, AnEntryOfADrivesRootHasOneBackslash)
{
    EXPECT_EQ(PathInFolder(L"M:\\", L"01 Song.mp3"), L"M:\\01 Song.mp3");
    EXPECT_EQ(PathInFolder(L"M:\\Music", L"01 Song.mp3"), L"M:\\Music\\01 Song.mp3");
    EXPECT_EQ(PathInFolder(L"\\\\server\\share\\", L"a.mp3"), L"\\\\server\\share\\a.mp3");
}
