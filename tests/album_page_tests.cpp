// The page, its marker and what to do with a folder's page: ours, edited, the user's, and what
// its fingerprint follows.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AlbumPage.h"

namespace {

// Two tracks of a minute each.
AlbumFacts SmallAlbum()
{
    std::vector<TrackFacts> tracks(2);
    for (int at = 0; at < 2; ++at) {
        tracks[at].fileName = std::to_string(at + 1) + ".mp3";
        tracks[at].title = at == 0 ? "One" : "Two";
        tracks[at].artist = "Band";
        tracks[at].album = "Album";
        tracks[at].track = at + 1;
        tracks[at].durationSeconds = 60;
    }
    return AlbumFromTracks(tracks, "Album", "");
}

}  // namespace

TEST(Page, DoctypeFirstMarkerSecondCharsetBeforeTitle)
{
    std::string page = PageText(SmallAlbum(), nullptr, "", 0x1234);
    EXPECT_EQ(page.compare(0, 9, "<!DOCTYPE"), 0);
    size_t secondLine = page.find("\r\n") + 2;
    EXPECT_EQ(page.compare(secondLine, 21, "<!-- tessaline-pages "), 0);
    EXPECT_LT(page.find("charset=utf-8"), page.find("<title>"));
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_NE(page.find("<p class=\"total\">2 tracks, 2:00</p>"), std::string::npos);
}

TEST(Page, TheMarkerTellsOursUneditedEditedAndTheUsers)
{
    std::string page = PageText(SmallAlbum(), nullptr, "tessaline-cover.jpg", 0xABCDEF);
    PageOnDisk read = ReadPage(page);
    EXPECT_TRUE(read.ours);
    EXPECT_FALSE(read.edited);
    EXPECT_EQ(read.marker.fingerprint, 0xABCDEFu);
    EXPECT_EQ(read.marker.ownCover, "tessaline-cover.jpg");
    EXPECT_EQ(read.marker.version, PageFormatVersion);

    std::string edited = page;
    edited.replace(edited.find("One"), 3, "Uno");
    EXPECT_TRUE(ReadPage(edited).ours);
    EXPECT_TRUE(ReadPage(edited).edited);

    EXPECT_FALSE(ReadPage("<html><body>mine</body></html>").ours);
    // A comment before the DOCTYPE: the marker no longer stands in the second line.
    EXPECT_FALSE(ReadPage("<!-- mine -->\r\n" + page).ours);
    std::string noHash = page;
    noHash.replace(noHash.find(" hash="), 6, " hush=");
    EXPECT_FALSE(ReadPage(noHash).ours);
}

// The album's summary survives the marker whatever its title holds, and leaves the marker one line
// of plain fields inside its comment.
TEST(Page, TheMarkerCarriesTheAlbumsSummaryWhateverItsTitle)
{
    const struct {
        const char* title;
        const char* artist;
        int disc, openDisc;
        OpenDisc open;
    } cases[] = {
        {"Atlas", "Vale", 0, 1, OpenDisc::Alone},
        {"Atlas", "Vale", 1, 1, OpenDisc::Beside},
        {"Side -- by = side > 100% %41", "A\xC3\xA9 \xE6\x97\xA5", 2, 0, OpenDisc::No},
        {"", "", 0, 0, OpenDisc::No},
    };
    for (const auto& c : cases) {
        AlbumFacts album = SmallAlbum();
        album.title = c.title;
        album.artist = c.artist;
        album.disc = c.disc;
        album.openDisc = c.openDisc;
        const std::string page = PageText(album, nullptr, "", 1);
        const std::string marker = page.substr(page.find("\r\n") + 2, page.find("-->") - page.find("\r\n") - 2);
        EXPECT_EQ(marker.find("--", 4), std::string::npos) << marker;
        EXPECT_EQ(marker.find('>'), std::string::npos) << marker;
        const AlbumSummary summary = ReadPage(page).marker.summary;
        EXPECT_EQ(summary.title, c.title);
        EXPECT_EQ(summary.artist, c.artist);
        EXPECT_EQ(summary.disc, c.disc > 0 ? c.disc : c.openDisc);
        EXPECT_EQ(summary.open, c.open) << c.title;
        EXPECT_FALSE(ReadPage(page).edited);
    }
    // What the library page lists of it, its cover's link as the page shows it.
    AlbumFacts album = SmallAlbum();
    album.year = 1977;
    album.compilation = true;
    CoverImage cover {"Front 100% (1).jpg", 300, 300};
    cover.linkPrefix = "../";
    const AlbumSummary summary = ReadPage(PageText(album, &cover, "", 1)).marker.summary;
    EXPECT_EQ(summary.year, 1977);
    EXPECT_EQ(summary.tracks, 2);
    EXPECT_TRUE(summary.compilation);
    EXPECT_EQ(summary.cover, "../Front%20100%25%20(1).jpg");
    const AlbumSummary plain = ReadPage(PageText(SmallAlbum(), nullptr, "", 1)).marker.summary;
    EXPECT_EQ(plain.year, 0);
    EXPECT_FALSE(plain.compilation);
    EXPECT_EQ(plain.cover, "");
}

// A shown page is the page maker's own only where its body is the one that its marker's hash was
// made over: one whose body was replaced under its first lines is made anew, never shown.
TEST(ShownPage, ItsMarkerHoldsTheHashOfItsBody)
{
    ShownMarker written;
    written.fingerprint = 0x1234;
    written.ownCover = "tessaline-shown-1a2b-cover.jpg";
    const std::string page = ShownPageText(SmallAlbum(), nullptr, "", written);
    EXPECT_EQ(page.compare(page.find("\r\n") + 2, 21, "<!-- tessaline-shown "), 0);
    ShownMarker read;
    ASSERT_TRUE(ReadShownPage(page, read));
    EXPECT_EQ(read.fingerprint, 0x1234u);
    EXPECT_EQ(read.ownCover, "tessaline-shown-1a2b-cover.jpg");

    const size_t body = page.find("\r\n", page.find("\r\n") + 2) + 2;
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a body replaced under the marker", page.substr(0, body) + "<script>steal()</script>\r\n"},
        {"a track renamed", std::string(page).replace(page.find("One"), 3, "Uno")},
        {"a body cut short", page.substr(0, page.size() - 20)},
        {"no hash", std::string(page).replace(page.find(" hash="), 6, " hush=")},
        {"a marker of a folder page", PageText(SmallAlbum(), nullptr, "", 0x1234)},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(ReadShownPage(c.bytes, read)) << c.what;
    }
}

namespace {

// `page` (whose lines all end in CR LF) as an editor saves it: each line end as `lineEnd`, a byte
// order mark first, blanks after each line, `end` after the last.
std::string Resaved(const std::string& page, const std::string& lineEnd, bool byteOrderMark, bool trailingBlanks,
                    const std::string& end)
{
    std::string saved = byteOrderMark ? "\xEF\xBB\xBF" : "";
    for (size_t at = 0, next; (next = page.find("\r\n", at)) != std::string::npos; at = next + 2) {
        saved += page.substr(at, next - at) + (trailingBlanks ? " \t " : "") + lineEnd;
    }
    return saved + end;
}

}  // namespace

TEST(Page, AnEditorsSaveOfAnUnchangedPageLeavesItUnedited)
{
    const std::string page = PageText(SmallAlbum(), nullptr, "tessaline-cover.png", 0x77);
    const struct {
        const char* what;
        std::string saved;
        bool edited;
    } cases[] = {
        {"as written", page, false},
        {"LF line ends", Resaved(page, "\n", false, false, ""), false},
        {"CR line ends", Resaved(page, "\r", false, false, ""), false},
        {"a byte order mark, as Notepad saves", Resaved(page, "\r\n", true, false, ""), false},
        {"a final line end more", Resaved(page, "\n", false, false, "\n"), false},
        {"blanks after each line", Resaved(page, "\r\n", false, true, ""), false},
        {"all of these", Resaved(page, "\n", true, true, "\n\n"), false},
        {"a title changed", Resaved(std::string(page).replace(page.find("One"), 3, "Uno"), "\n", false, false, ""),
         true},
        {"a line joined to the next", std::string(page).replace(page.find("</table>") - 2, 2, ""), true},
    };
    for (const auto& c : cases) {
        PageOnDisk read = ReadPage(c.saved);
        EXPECT_TRUE(read.ours) << c.what;
        EXPECT_EQ(read.edited, c.edited) << c.what;
        EXPECT_EQ(read.marker.ownCover, "tessaline-cover.png") << c.what;
    }
}

TEST(Page, APageOfTheFirstFormatIsOursWhereItsRawHashHolds)
{
    // As the first release wrote them: the hash over the bytes after the marker line as they are.
    std::string page = PageText(SmallAlbum(), nullptr, "", 0x55);
    size_t body = page.find("\r\n", page.find("\r\n") + 2) + 2;
    Marker first;
    first.version = 1;
    first.fingerprint = 0x55;
    first.hash = PageTextHash(page.substr(body), 1);
    std::string old = page.substr(0, page.find("\r\n") + 2) + MarkerLine(first) + page.substr(body);
    PageOnDisk read = ReadPage(old);
    EXPECT_TRUE(read.ours);
    EXPECT_FALSE(read.edited);
    EXPECT_EQ(read.marker.version, 1);
    FolderState state;
    state.hasAudio = state.pageExists = true;
    state.page = read;
    state.fingerprint = 0x55;
    EXPECT_EQ(static_cast<int>(DecideFolder(state, false)), static_cast<int>(FolderAction::Update))
        << "made anew once in the new format";
    std::string lf = Resaved(old, "\n", false, false, "");
    EXPECT_TRUE(ReadPage(lf).edited) << "the first format's hash is over the raw bytes";
}

TEST(Page, AMarkerThatNamesAFileOfTheUsersAsItsCoverIsNotActedOn)
{
    for (const char* named : {"Bonus_track.ogg", "folder.jpg", "tessaline-cover.jpg.mp3", "..%5Cx.jpg"}) {
        std::string page = PageText(SmallAlbum(), nullptr, "tessaline-cover.jpg", 0x1);
        page.replace(page.find("cover=tessaline-cover.jpg"), 25, std::string("cover=") + named);
        PageOnDisk read = ReadPage(page);
        EXPECT_TRUE(read.ours) << named;
        EXPECT_TRUE(read.edited) << named << ": kept, as an edited page is";
        EXPECT_EQ(read.marker.ownCover, "") << named;
    }
}

TEST(Page, ACoverIsScaledToAtMost128PixelsWide)
{
    CoverImage wide {"folder.jpg", 300, 200};
    EXPECT_NE(PageText(SmallAlbum(), &wide, "", 0).find("<img src=\"folder.jpg\" width=\"128\" height=\"85\""),
              std::string::npos);
    CoverImage small {"Front Cover (1).jpg", 64, 48};
    EXPECT_NE(
        PageText(SmallAlbum(), &small, "", 0).find("<img src=\"Front%20Cover%20(1).jpg\" width=\"64\" height=\"48\""),
        std::string::npos);
}

// Every other row of a table is shaded, counted afresh in each table, so that a time far to the
// right of its title on a wide window is read with it.
TEST(Page, EveryOtherRowOfEachTableIsShaded)
{
    std::vector<TrackFacts> tracks(5);
    for (int at = 0; at < 5; ++at) {
        tracks[at].fileName = std::to_string(at + 1) + ".flac";
        tracks[at].title = "T" + std::to_string(at + 1);
        tracks[at].album = "Album";
        tracks[at].disc = at < 3 ? 1 : 2;
        tracks[at].track = at + 1;
    }
    const std::string page = PageText(AlbumFromTracks(tracks, "Album", ""), nullptr, "", 0);
    std::string rows;
    for (size_t at = page.find("<tr"); at != std::string::npos; at = page.find("<tr", at + 1)) {
        rows += page.compare(at, 19, "<tr class=\"shaded\">") == 0 ? 's' : '-';
    }
    EXPECT_EQ(rows, "-s--s") << page;
}

// The head (cover, title, artist, composer, year) stands together, and a disc's heading stands
// above its tracks, never between the title and the artist.
TEST(Page, ADiscsHeadingStandsAboveItsTracksAfterTheHead)
{
    AlbumFacts album = SmallAlbum();
    album.disc = 2;
    album.composer = "Satie";
    album.year = 1977;
    const std::string page = PageText(album, nullptr, "", 0);
    const size_t head = page.find("<div class=\"head\">"), headEnd = page.find("</div>", head);
    ASSERT_NE(head, std::string::npos);
    for (const char* part :
         {"<h1>Album</h1>", "<p class=\"artist\">Band</p>", "<p class=\"composer\">", "<p class=\"facts\">1977</p>"}) {
        const size_t at = page.find(part);
        EXPECT_TRUE(at > head && at < headEnd) << part << "\n" << page;
    }
    const size_t disc = page.find("<h2 class=\"disc\">Disc 2</h2>");
    EXPECT_GT(disc, headEnd);
    EXPECT_LT(disc, page.find("<table class=\"tracks\">"));
}

TEST(Page, ATracksTitleUnderItsWorkLeavesOutTheWorksName)
{
    const struct {
        const char *title, *work, *shown;
    } cases[] = {
        {"Symphony No. 5: I. Allegro con brio", "Symphony No. 5", "I. Allegro con brio"},
        {"Symphony No. 5 - II. Andante", "Symphony No. 5", "II. Andante"},
        {"Symphony No. 5 \xE2\x80\x93 III. Scherzo", "Symphony No. 5", "III. Scherzo"},
        {"Symphony No. 5", "Symphony No. 5", "Symphony No. 5"},  // nothing left: the title whole
        {"Symphony No. 5: ", "Symphony No. 5", "Symphony No. 5: "},
        {"Symphony No. 50: Finale", "Symphony No. 5", "Symphony No. 50: Finale"},  // another work
        {"Allegro", "Symphony No. 5", "Allegro"},
        {"Intro: Part 1", "", "Intro: Part 1"},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(TitleUnderWork(each.title, each.work), each.shown) << each.title;
    }
}

// ---- What to do with a folder

TEST(Decision, EveryStateOfAFolder)
{
    PageOnDisk none, users, ours, edited;
    ours.ours = edited.ours = true;
    edited.edited = true;
    ours.marker.version = edited.marker.version = PageFormatVersion;
    ours.marker.fingerprint = edited.marker.fingerprint = 7;
    const struct {
        const char* what;
        bool audio, exists;
        PageOnDisk page;
        uint64_t fingerprint;
        bool removing;
        FolderAction action;
        bool protectedByUser = false;
        bool ownCoverMissing = false;
    } cases[] = {
        {"album, no page", true, false, none, 7, false, FolderAction::Write},
        {"album, the user's page", true, true, users, 7, false, FolderAction::Keep},
        {"album, ours unchanged", true, true, ours, 7, false, FolderAction::UpToDate},
        {"album, ours, inputs changed", true, true, ours, 8, false, FolderAction::Update},
        {"album, ours edited", true, true, edited, 8, false, FolderAction::Keep},
        {"no audio, ours", false, true, ours, 7, false, FolderAction::Remove},
        {"no audio, ours edited", false, true, edited, 7, false, FolderAction::Keep},
        {"no audio, the user's page", false, true, users, 7, false, FolderAction::None},
        {"no audio, no page", false, false, none, 7, false, FolderAction::None},
        {"removing ours", true, true, ours, 7, true, FolderAction::Remove},
        {"removing, the user's page", true, true, users, 7, true, FolderAction::Keep},
        {"removing, ours edited", true, true, edited, 7, true, FolderAction::Keep},
        {"removing, no page", true, false, none, 7, true, FolderAction::None},
        {"album, ours, its own cover gone", true, true, ours, 7, false, FolderAction::Update, false, true},
        {"album, ours, read-only or hidden", true, true, ours, 8, false, FolderAction::Keep, true},
        {"removing ours, read-only or hidden", true, true, ours, 7, true, FolderAction::Keep, true},
        {"no audio, ours, read-only or hidden", false, true, ours, 7, false, FolderAction::Keep, true},
        {"album, a folder named index.html", true, true, none, 7, false, FolderAction::Keep},
    };
    for (const auto& c : cases) {
        FolderState state;
        state.hasAudio = c.audio;
        state.pageExists = c.exists;
        state.page = c.page;
        state.fingerprint = c.fingerprint;
        state.pageProtected = c.protectedByUser;
        state.ownCoverMissing = c.ownCoverMissing;
        EXPECT_EQ(static_cast<int>(DecideFolder(state, c.removing)), static_cast<int>(c.action)) << c.what;
        // Every page kept has its reason, and no other has one.
        EXPECT_EQ(WhyKept(state) != KeptBecause::NotKept, c.action == FolderAction::Keep) << c.what;
    }
}

// One reason for each page kept, the first that holds: what the window lists and --verbose says.
TEST(Decision, APageKeptSaysWhy)
{
    PageOnDisk users, edited, foreign;
    edited.ours = foreign.ours = true;
    edited.edited = foreign.edited = foreign.foreignCover = true;
    const struct {
        const char* what;
        PageOnDisk page;
        bool isFolder, protectedByUser;
        const char* reason;
    } cases[] = {
        {"a folder named index.html", PageOnDisk(), true, false, "not a page: a folder named index.html"},
        {"the user's page", users, false, false, "a page that this program did not make"},
        {"the user's page, read-only", users, false, true, "a page that this program did not make"},
        {"ours, read-only or hidden", edited, false, true, "a page of ours made read-only or hidden"},
        {"ours, naming a cover of the user's", foreign, false, false, "its marker names a cover that is not ours"},
        {"ours edited", edited, false, false, "a page of ours edited since"},
    };
    for (const auto& c : cases) {
        FolderState state;
        state.hasAudio = state.pageExists = true;
        state.page = c.page;
        state.pageIsFolder = c.isFolder;
        state.pageProtected = c.protectedByUser;
        ASSERT_EQ(static_cast<int>(DecideFolder(state, false)), static_cast<int>(FolderAction::Keep)) << c.what;
        EXPECT_STREQ(KeptReasonText(WhyKept(state)), c.reason) << c.what;
    }
    // The marker's reader tells a cover of the user's from an edit.
    std::string page = PageText(SmallAlbum(), nullptr, "tessaline-cover.jpg", 1);
    page.replace(page.find("cover=tessaline-cover.jpg"), 25, "cover=mine.jpg");
    EXPECT_TRUE(ReadPage(page).foreignCover);
}

TEST(Decision, TheFingerprintFollowsNamesSizesTimesAndTheFoldersNames)
{
    std::vector<InputFile> inputs = {{"a.mp3", 10, 100}, {"b.mp3", 20, 200}};
    uint64_t base = InputFingerprint(inputs, "New folder", "Music");
    EXPECT_EQ(InputFingerprint({inputs[1], inputs[0]}, "New folder", "Music"), base) << "in any order";
    for (int change = 0; change < 5; ++change) {
        std::vector<InputFile> changed = inputs;
        std::string folder = "New folder", parent = "Music";
        if (change == 0) {
            changed[0].name = "c.mp3";
        } else if (change == 1) {
            changed[0].size = 11;
        } else if (change == 2) {
            changed[0].writeTime = 101;
        } else if (change == 3) {
            folder = "Marla Venn - 99 Lanterns (1983)";
        } else {
            parent = "Marla Venn";
        }
        EXPECT_NE(InputFingerprint(changed, folder, parent), base) << change;
    }
    EXPECT_NE(InputFingerprint({}, "ab", "c"), InputFingerprint({}, "a", "bc")) << "the names stay apart";
}
