// The page maker's page logic, called directly: the album's facts from its tracks, the page and its
// marker, what to do with a folder, and the small text rules.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ExtendedLengthPath.h"
#include "LibraryWalk.h"
#include "PageModel.h"

namespace {

TrackFacts Track(const std::string& fileName, const std::string& title, const std::string& artist = "",
                 const std::string& album = "", int track = 0, int disc = 0)
{
    TrackFacts facts;
    facts.fileName = fileName;
    facts.title = title;
    facts.artist = artist;
    facts.album = album;
    facts.track = track;
    facts.disc = disc;
    facts.tagged = !title.empty();
    facts.durationSeconds = 60;
    return facts;
}

}  // namespace

TEST(AlbumFacts, ArtistLine)
{
    TrackFacts withAlbumArtist = Track("1.mp3", "a", "Guest", "X");
    TrackFacts otherWithAlbumArtist = Track("2.mp3", "b", "Other", "X");
    withAlbumArtist.albumArtist = otherWithAlbumArtist.albumArtist = "The Band";
    const struct {
        const char* what;
        std::vector<TrackFacts> tracks;
        std::string artist;
        bool perTrack;
    } cases[] = {
        {"album artist", {withAlbumArtist, otherWithAlbumArtist}, "The Band", true},
        {"shared artist", {Track("1.mp3", "a", "Solo"), Track("2.mp3", "b", "Solo")}, "Solo", false},
        {"artists that differ", {Track("1.mp3", "a", "One"), Track("2.mp3", "b", "Two")}, "Various Artists", true},
        {"one tagged, one not", {Track("1.mp3", "a", "One"), Track("2.mp3", "b")}, "One", false},
        {"no artist", {Track("1.mp3", "a"), Track("2.mp3", "b")}, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AlbumFacts album = AlbumFromTracks(c.tracks, "Folder", "Parent");
        EXPECT_EQ(album.artist, c.artist);
        EXPECT_EQ(album.tracksDifferInArtist, c.perTrack);
        EXPECT_EQ(!album.tracks[0].artist.empty(), c.perTrack);
    }
}

TEST(AlbumFacts, MoreThanHalfOfTheTracksNameTheAlbumAndItsArtist)
{
    auto five = [](const char* fifthArtist) {
        std::vector<TrackFacts> tracks;
        for (int at = 1; at <= 5; ++at) {
            tracks.push_back(Track(std::to_string(at) + ".mp3", "t", at == 5 ? fifthArtist : "Band", "Album", at));
        }
        return tracks;
    };
    AlbumFacts featuring = AlbumFromTracks(five("Band feat. Guest"), "Folder", "");
    EXPECT_EQ(featuring.artist, "Band") << "one guest among five makes no compilation";
    for (size_t at = 0; at < 4; ++at) {
        EXPECT_EQ(featuring.tracks[at].artist, "") << at;
    }
    EXPECT_EQ(featuring.tracks[4].artist, "Band feat. Guest") << "the row that differs shows its own";

    std::vector<TrackFacts> compilation = {Track("1.mp3", "a", "One", "Hits"), Track("2.mp3", "b", "Two", "Hits"),
                                           Track("3.mp3", "c", "Three", "Hits")};
    compilation[1].albumArtist = "Two";
    AlbumFacts various = AlbumFromTracks(compilation, "Folder", "");
    EXPECT_EQ(various.artist, "Various Artists") << "one track's album artist does not name a compilation";
    EXPECT_EQ(various.tracks[1].artist, "Two");
    for (TrackFacts& track : compilation) {
        track.albumArtist = "Various Artists";
    }
    EXPECT_EQ(AlbumFromTracks(compilation, "Folder", "").artist, "Various Artists");
    for (TrackFacts& track : compilation) {
        track.albumArtist = "The Label";
    }
    EXPECT_EQ(AlbumFromTracks(compilation, "Folder", "").tracks[0].artist, "One");

    std::vector<TrackFacts> singles = {Track("1.mp3", "a", "X", "First Album"), Track("2.mp3", "b", "X", "Second"),
                                       Track("3.mp3", "c", "X", "Third"), Track("4.mp3", "d", "X", "")};
    EXPECT_EQ(AlbumFromTracks(singles, "Singles", "").title, "Singles") << "no album title of most tracks";
    EXPECT_EQ(AlbumFromTracks(singles, "CD1", "The Box").title, "The Box");
    singles[1].album = singles[2].album = "First Album";
    EXPECT_EQ(AlbumFromTracks(singles, "Singles", "").title, "First Album") << "3 of the 3 tracks that carry one";
}

TEST(AlbumFacts, MostTracksDecideTiesGoToTheFirstTrack)
{
    std::vector<TrackFacts> tracks = {Track("3.mp3", "c", "", "Right"), Track("1.mp3", "a", "", "Wrong"),
                                      Track("2.mp3", "b", "", "Right")};
    tracks[1].year = 1990;
    tracks[1].genre = "Jazz";
    tracks[2].year = 2000;
    tracks[2].genre = "Rock";
    AlbumFacts album = AlbumFromTracks(tracks, "Folder", "");
    EXPECT_EQ(album.title, "Right");
    EXPECT_EQ(album.year, 1990) << "a tie goes to the first track, 1.mp3";
    EXPECT_EQ(album.genre, "Jazz");
}

TEST(AlbumFacts, TitleAndDiscFromTheFolderWhereTagsAreSilent)
{
    EXPECT_EQ(AlbumFromTracks({Track("a.mp3", "")}, "My Folder", "Parent").title, "My Folder");
    AlbumFacts disc = AlbumFromTracks({Track("a.mp3", "")}, "CD2", "The Album");
    EXPECT_EQ(disc.title, "The Album");
    EXPECT_EQ(disc.disc, 2);
    EXPECT_EQ(AlbumFromTracks({Track("a.mp3", "x", "", "Tagged", 1, 3)}, "Folder", "").disc, 3);
}

TEST(AlbumFacts, TracksInDiscAndTrackOrderThenByName)
{
    std::vector<TrackFacts> tracks = {
        Track("z.mp3", "unnumbered z", "", "", 0, 1), Track("b.mp3", "d2t1", "", "", 1, 2),
        Track("a.mp3", "unnumbered a", "", "", 0, 1), Track("c.mp3", "d1t2", "", "", 2, 1),
        Track("d.mp3", "d1t1", "", "", 1, 1),
    };
    AlbumFacts album = AlbumFromTracks(tracks, "Folder", "");
    std::vector<std::string> order;
    for (const AlbumTrack& track : album.tracks) {
        order.push_back(track.title);
    }
    EXPECT_EQ(order, (std::vector<std::string> {"d1t1", "d1t2", "unnumbered a", "unnumbered z", "d2t1"}));
    EXPECT_EQ(album.discs, (std::vector<int> {1, 2}));
    EXPECT_EQ(album.totalSeconds, 300);

    tracks.push_back(Track("0.mp3", "no disc", "", "", 1, 0));
    AlbumFacts withOthers = AlbumFromTracks(tracks, "Folder", "");
    EXPECT_EQ(withOthers.tracks.back().title, "no disc") << "the tracks without a disc after the numbered discs";
    std::string page = PageText(withOthers, nullptr, "", 0);
    EXPECT_LT(page.find("<h2>Disc 2</h2>"), page.find("<h2>Other tracks</h2>"));
}

TEST(FileNames, UntaggedTrackFromItsName)
{
    const struct {
        const char* name;
        const char* title;
        int track;
        int disc;
    } cases[] = {
        {"01 - Intro.mp3", "Intro", 1, 0},
        {"02. Second.flac", "Second", 2, 0},
        {"3 Third.ogg", "Third", 3, 0},
        {"04-Four.wav", "Four", 4, 0},
        {"101 Dalmatians.mp3", "Dalmatians", 101, 0},
        {"1999.mp3", "1999", 0, 0},
        {"2047 - Tessel Road.flac", "2047 - Tessel Road", 0, 0},
        {"1-01 First.flac", "First", 1, 1},
        {"1-02 Second.flac", "Second", 2, 1},
        {"2-10 - Tenth.mp3", "Tenth", 10, 2},
        {"12-3 Not A Disc.mp3", "3 Not A Disc", 12, 0},
        {"1-01.mp3", "01", 1, 0},
        {"Hidden Track.mp3", "Hidden Track", 0, 0},
        {"no extension", "no extension", 0, 0},
        {".hidden", ".hidden", 0, 0},
    };
    for (const auto& c : cases) {
        std::string title;
        int track = -1, disc = -1;
        FactsFromFileName(c.name, title, track, disc);
        EXPECT_EQ(title, c.title) << c.name;
        EXPECT_EQ(track, c.track) << c.name;
        EXPECT_EQ(disc, c.disc) << c.name;
    }
}

TEST(FileNames, DiscFolders)
{
    const struct {
        const char* name;
        int disc;
    } cases[] = {{"CD1", 1}, {"cd 2", 2},        {"Disc 3", 3},    {"disk_4", 4}, {"DISC-12", 12},
                 {"CDs", 0}, {"Discography", 0}, {"CD1 bonus", 0}, {"Album", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(DiscOfFolderName(c.name), c.disc) << c.name;
    }
}

TEST(Text, TagTextIsCleanedAndCut)
{
    const std::string replacement = "\xEF\xBF\xBD";
    EXPECT_EQ(CleanTagText("plain \xC3\xA9 \xE6\x97\xA5", 100), "plain \xC3\xA9 \xE6\x97\xA5");
    EXPECT_EQ(CleanTagText("bell\x07tab\tline\nend\r\nold\rmac\x7F", 100),
              "bell" + replacement + "tab line end old mac" + replacement)
        << "tabs and line ends as a space, a CR LF as one";
    EXPECT_EQ(CleanTagText("bad \xC3 \xFF \xED\xA0\x80 \xC0\xAF", 100),
              "bad " + replacement + " " + replacement + " " + replacement + replacement + replacement + " " +
                  replacement + replacement);
    EXPECT_EQ(CleanTagText("\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5", 2), "\xE6\x97\xA5\xE6\x97\xA5...");
    EXPECT_EQ(EscapeHtml("<b>Rock & Roll</b> \"Live\" 'x'"),
              "&lt;b&gt;Rock &amp; Roll&lt;/b&gt; &quot;Live&quot; &#39;x&#39;");
}

TEST(Text, LinksAndPlainNames)
{
    EXPECT_EQ(LinkToFile("folder.jpg"), "folder.jpg");
    EXPECT_EQ(LinkToFile("Front Cover (1).jpg"), "Front%20Cover%20(1).jpg");
    EXPECT_EQ(LinkToFile("a&b#\"c.png"), "a%26b%23%22c.png");
    EXPECT_TRUE(IsPlainFileName("Front Cover (1).jpg"));
    EXPECT_FALSE(IsPlainFileName("cover #1.png"));
    EXPECT_FALSE(IsPlainFileName("caf\xC3\xA9.jpg"));
    EXPECT_EQ(Utf8FromWide(L"A\u00E9\u65E5"), "A\xC3\xA9\xE6\x97\xA5");
}

TEST(Text, ExtendedLengthPaths)
{
    EXPECT_EQ(ExtendedLengthPath(L"C:\\Music\\A"), L"\\\\?\\C:\\Music\\A");
    EXPECT_EQ(ExtendedLengthPath(L"\\\\server\\share\\A"), L"\\\\?\\UNC\\server\\share\\A");
    EXPECT_EQ(ExtendedLengthPath(L"\\\\?\\C:\\A"), L"\\\\?\\C:\\A");
    EXPECT_EQ(ExtendedLengthPath(L"relative\\A"), L"relative\\A");
}

TEST(Covers, RankedByTheNamesThatPlayersUse)
{
    const struct {
        std::vector<std::string> images;
        std::vector<int> ranked;
    } cases[] = {
        {{"back.jpg", "Folder.jpg", "cover.png"}, {1, 2}},
        {{"back.jpg", "front.png", "Cover.JPG"}, {2, 1}},
        {{"back.jpg", "folder.png"}, {1}},  // folder.* in every format
        {{"folder.png", "folder.jpg", "cover.gif"}, {1, 0, 2}},
        {{"album.gif", "AlbumArt_{X}_Large.jpg", "AlbumArtSmall.jpg"}, {1, 2, 0}},
        {{"scan.png"}, {0}},
        {{"scan1.png", "scan2.png"}, {}},
        {{"tessaline-cover.png"}, {}},  // the tool's own is never an input
        {{"tessaline-cover.png", "booklet.jpg"}, {1}},
        {{"Tessaline-Cover.JPG", "tessaline-cover.gif", "booklet.jpg"}, {2}},  // nor any other of its names
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RankCovers(c.images), c.ranked) << c.images.front();
    }
}

TEST(Covers, AJpegsSizeBehindItsMetadata)
{
    // SOI, then comment segments of 64 KB, then the frame header of a 600 by 400 image.
    std::string jpeg = "\xFF\xD8";
    for (int segment = 0; segment < 6; ++segment) {
        jpeg += std::string("\xFF\xFE\xFF\xFF", 4) + std::string(0xFFFD, 'x');
    }
    jpeg += std::string("\xFF\xC0\x00\x11\x08\x01\x90\x02\x58", 9) + std::string(8, '\0');
    int width = 0, height = 0;
    EXPECT_TRUE(ImageSize(jpeg, width, height));
    EXPECT_EQ(width, 600);
    EXPECT_EQ(height, 400);
    // Read in windows: the walk says where it must go on, past the first 256 KB.
    uint64_t at = 2;
    const std::string first = jpeg.substr(0, 256 * 1024);
    EXPECT_FALSE(ImageSize(first, width, height));
    ASSERT_EQ(static_cast<int>(WalkJpegSegments(first, 0, at, width, height)), static_cast<int>(JpegWalk::Beyond));
    EXPECT_EQ(at, 2u + 4 * 0x10001u) << "the start of the first segment past the window";
    // Then in windows of 16 bytes, each at the end of the segment before: one for each segment left.
    int windows = 0;
    JpegWalk walk;
    while ((walk = WalkJpegSegments(jpeg.substr(at, 16), at, at, width, height)) == JpegWalk::Beyond && windows < 10) {
        ++windows;
    }
    EXPECT_EQ(static_cast<int>(walk), static_cast<int>(JpegWalk::Found));
    EXPECT_EQ(windows, 2);
    EXPECT_EQ(width, 600);
    std::string broken = jpeg.substr(0, 6) + "\x00\x00" + jpeg.substr(8);
    at = 2;
    EXPECT_EQ(static_cast<int>(WalkJpegSegments(broken, 0, at, width, height)), static_cast<int>(JpegWalk::None))
        << "a length below 2 tells no size";
}

// ---- The page and its marker

namespace {

AlbumFacts SmallAlbum()
{
    return AlbumFromTracks({Track("1.mp3", "One", "Band", "Album", 1), Track("2.mp3", "Two", "Band", "Album", 2)},
                           "Album", "");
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

TEST(Durations, MinutesAndHours)
{
    EXPECT_EQ(FormatDuration(0), "0:00");
    EXPECT_EQ(FormatDuration(59), "0:59");
    EXPECT_EQ(FormatDuration(605), "10:05");
    EXPECT_EQ(FormatDuration(3600), "1:00:00");
    EXPECT_EQ(FormatDuration(3725), "1:02:05");
    EXPECT_EQ(FormatDuration(-1), "");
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
    }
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
