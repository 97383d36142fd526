// The library page's text and its marker: the groups and their order, the line of letters, the
// links, and what a run reads back.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LibraryPage.h"

namespace {

LibraryAlbum Album(std::vector<std::string> path, const char* title, const char* artist, int year, int tracks = 10)
{
    LibraryAlbum album;
    album.path = std::move(path);
    album.title = title;
    album.artist = artist;
    album.year = year;
    album.tracks = tracks;
    album.address = "file:///M:/Music/" + album.path.front();
    return album;
}

std::vector<LibraryAlbum> SmallLibrary()
{
    LibraryAlbum hits = Album({"Various", "Hits"}, "Hits", "Various Artists", 2001, 20);
    hits.compilation = true;
    return {Album({"The Who", "Tommy"}, "Tommy", "The Who", 1969),
            Album({"ABBA", "Arrival"}, "Arrival", "ABBA", 1976),
            hits,
            Album({"ABBA", "Waterloo"}, "Waterloo", "ABBA", 1974),
            Album({"Loose"}, "Loose Tapes", "", 0, 3),
            Album({"ABBA", "Live"}, "Live", "ABBA", 0),
            Album({"Bj\xC3\xB6rk", "Debut"}, "Debut", "Bj\xC3\xB6rk", 1993)};
}

// The order in which `needles` stand in `text`; -1 for one that is not there.
std::vector<long> PlacesOf(const std::string& text, const std::vector<std::string>& needles)
{
    std::vector<long> places;
    for (const std::string& needle : needles) {
        const size_t at = text.find(needle);
        places.push_back(at == std::string::npos ? -1 : static_cast<long>(at));
    }
    return places;
}

}  // namespace

TEST(LibraryPage, AlbumsStandByArtistThenYearWithTheCompilationsLast)
{
    const std::string page = LibraryPageText(SmallLibrary(), 1);
    const std::vector<long> places =
        PlacesOf(page,
                 {">ABBA</h2>", ">Waterloo</a> <span class=\"year\">1974</span>", ">Arrival</a>", ">Live</a></li>",
                  ">Bj\xC3\xB6rk</h2>", ">The Who</h2>", ">Unknown artist</h2>", ">Loose Tapes</a>",
                  ">Various Artists</h2>", ">Hits</a>"});
    for (size_t at = 0; at < places.size(); ++at) {
        ASSERT_GE(places[at], 0) << at << "\n" << page;
        if (at > 0) {
            EXPECT_LT(places[at - 1], places[at]) << at << "\n" << page;
        }
    }
    EXPECT_NE(page.find("<p class=\"count\">7 albums, 73 tracks</p>"), std::string::npos) << page;
    EXPECT_EQ(page.find("<table"), std::string::npos) << "no table holds the page";
    EXPECT_LT(page.find("</style>"), page.find("<link rel=\"stylesheet\" type=\"text/css\" href=\"tessaline.css\">"))
        << "the user's own look after the page's";
    EXPECT_EQ(page.find("<script"), std::string::npos);
}

TEST(LibraryPage, TheLineOfLettersJumpsToEachLettersFirstGroup)
{
    std::vector<LibraryAlbum> albums = SmallLibrary();
    albums.push_back(Album({"Beatles"}, "Help!", "The Beatles", 1965));
    albums.push_back(Album({"10cc"}, "Sheet Music", "10cc", 1974));
    const std::string page = LibraryPageText(albums, 1);
    const size_t line = page.find("<p class=\"letters\">"), lineEnd = page.find("</p>", line);
    ASSERT_NE(line, std::string::npos) << page;
    const std::string letters = page.substr(line, lineEnd - line);
    // Groups: 10cc, ABBA, The Beatles, Björk, The Who, Unknown artist, Various Artists.
    EXPECT_EQ(letters,
              "<p class=\"letters\"><a href=\"#g0\">0-9</a> <a href=\"#g1\">A</a> <a href=\"#g2\">B</a> "
              "<a href=\"#g4\">W</a> <a href=\"#g5\">Unknown artist</a> <a href=\"#g6\">Various Artists</a>");
    EXPECT_NE(page.find("<h2 class=\"artist\" id=\"g3\">Bj\xC3\xB6rk</h2>"), std::string::npos) << page;
}

TEST(LibraryPage, APlainPathIsLinkedRelativelyAnyOtherByItsAddressOrNotAtAll)
{
    const struct {
        std::vector<std::string> path;
        const char* address;
        const char* link;
    } cases[] = {
        {{"ABBA", "Arrival (1976)"}, "file:///M:/x", "ABBA/Arrival%20(1976)/index.html"},
        {{"Bj\xC3\xB6rk", "Debut"}, "file:///M:/Bj%F6rk/Debut/index.html", "file:///M:/Bj%F6rk/Debut/index.html"},
        {{"AC&DC"}, "file:///M:/AC%26DC/index.html", "file:///M:/AC%26DC/index.html"},
        {{"\xE6\x97\xA5\xE6\x9C\xAC"}, "", ""},  // no address in the code page: listed, unlinked
        {{".."}, "", ""},
    };
    for (const auto& each : cases) {
        LibraryAlbum album = Album(each.path, "T", "A", 2000);
        album.address = each.address;
        EXPECT_EQ(LinkToAlbum(album), each.link) << each.path.front();
        const std::string page = LibraryPageText({album}, 1);
        if (*each.link == '\0') {
            EXPECT_NE(page.find("<li>T <span class=\"year\">2000</span></li>"), std::string::npos) << page;
        }
    }
}

TEST(LibraryPage, ItsMarkerTellsOursEditedAndTheUsers)
{
    const std::vector<LibraryAlbum> albums = SmallLibrary();
    const uint64_t fingerprint = LibraryFingerprint(albums);
    const std::string page = LibraryPageText(albums, fingerprint);
    LibraryPageOnDisk read = ReadLibraryPage(page);
    EXPECT_TRUE(read.ours);
    EXPECT_FALSE(read.edited);
    EXPECT_EQ(read.version, LibraryPageFormatVersion);
    EXPECT_EQ(read.fingerprint, fingerprint);

    std::string saved = page;  // an editor's save: LF line ends, the page unchanged
    for (size_t at = saved.find("\r\n"); at != std::string::npos; at = saved.find("\r\n", at)) {
        saved.erase(at, 1);
    }
    EXPECT_FALSE(ReadLibraryPage(saved).edited);
    std::string edited = page;
    edited.replace(edited.find("Waterloo"), 8, "Ring Ring");
    EXPECT_TRUE(ReadLibraryPage(edited).ours);
    EXPECT_TRUE(ReadLibraryPage(edited).edited);
    EXPECT_FALSE(ReadLibraryPage("<html>mine</html>").ours);
    // An album page's marker is no library page's.
    EXPECT_FALSE(ReadLibraryPage("<!DOCTYPE HTML>\r\n<!-- tessaline-pages format=6 fingerprint=0000000000000001 "
                                 "hash=0000000000000002 -->\r\n<html></html>")
                     .ours);
}

TEST(LibraryPage, ItsFingerprintFollowsWhatItListsInAnyOrder)
{
    std::vector<LibraryAlbum> albums = SmallLibrary();
    const uint64_t fingerprint = LibraryFingerprint(albums);
    std::vector<LibraryAlbum> reversed(albums.rbegin(), albums.rend());
    EXPECT_EQ(LibraryFingerprint(reversed), fingerprint);
    // Each field that the page shows changes it.
    for (int field = 0; field < 7; ++field) {
        std::vector<LibraryAlbum> changed = albums;
        LibraryAlbum& album = changed[1];
        switch (field) {
        case 0:
            album.path.back() += "x";
            break;
        case 1:
            album.path.back() += "&";  // linked by its address now
            break;
        case 2:
            album.title += "x";
            break;
        case 3:
            album.artist += "x";
            break;
        case 4:
            ++album.year;
            break;
        case 5:
            ++album.tracks;
            break;
        case 6:
            album.compilation = !album.compilation;
            break;
        }
        EXPECT_NE(LibraryFingerprint(changed), fingerprint) << field;
    }
    // The address of an album linked relatively is not what the page shows.
    std::vector<LibraryAlbum> moved = albums;
    moved[1].address = "file:///N:/Elsewhere";
    EXPECT_EQ(LibraryFingerprint(moved), fingerprint);
    moved[1].path.back() += "&";
    std::vector<LibraryAlbum> movedToo = moved;
    movedToo[1].address = "file:///N:/Elsewhere/Again";
    EXPECT_NE(LibraryFingerprint(movedToo), LibraryFingerprint(moved));
    // Names split otherwise are another library.
    std::vector<LibraryAlbum> split = albums;
    split[1].path = {"ABBAArrival"};
    EXPECT_NE(LibraryFingerprint(split), fingerprint);
}

TEST(LibraryPage, TheDiscFoldersOfOneAlbumAreOneEntry)
{
    auto disc = [](const char* folder, int number, int year, int tracks, const char* title = "Atlas") {
        ListedFolder listed;
        listed.album = Album({"Band", "Atlas", folder}, title, "Band", year, tracks);
        listed.album.address = std::string("file:///M:/") + folder;
        listed.disc = number;
        return listed;
    };
    ListedFolder single;
    single.album = Album({"Band", "Other"}, "Other", "Band", 1990, 9);
    ListedFolder elsewhere = disc("CD1", 1, 1999, 5);
    elsewhere.album.path = {"Band", "Atlas Live", "CD1"};  // another album folder: its own entry
    const std::vector<LibraryAlbum> albums = LibraryAlbumsOf(
        {disc("CD2", 2, 2001, 7), single, disc("CD1", 1, 2003, 8), elsewhere, disc("CD3", 3, 0, 4, "Atlas (Bonus)")});
    ASSERT_EQ(albums.size(), 4u);
    EXPECT_EQ(albums[0].path, (std::vector<std::string> {"Band", "Atlas", "CD1"})) << "linked to its first disc";
    EXPECT_EQ(albums[0].address, "file:///M:/CD1");
    EXPECT_EQ(albums[0].tracks, 15);
    EXPECT_EQ(albums[0].year, 2001) << "the earliest year of its discs";
    EXPECT_EQ(albums[1].title, "Other");
    EXPECT_EQ(albums[2].path.at(1), "Atlas Live");
    EXPECT_EQ(albums[3].title, "Atlas (Bonus)") << "another title is another album";
    const std::string page = LibraryPageText(albums, 1);
    EXPECT_NE(page.find("<p class=\"count\">4 albums, 33 tracks</p>"), std::string::npos) << page;
}

TEST(LibraryPage, ASmallCoversNameFollowsItsAlbumAndItsCoverAndTellsItsSize)
{
    LibraryAlbum atlas;
    atlas.path = {"Band", "Atlas"};
    atlas.coverPath = {"Band", "Atlas", "folder.jpg"};
    atlas.coverStamp = "7";
    const std::string key = ThumbnailKey(atlas);
    EXPECT_EQ(key.size(), 16u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(ThumbnailKey(atlas), key) << "the same on every run";
    auto changed = [&](const std::function<void(LibraryAlbum&)>& change) {
        LibraryAlbum other = atlas;
        change(other);
        return ThumbnailKey(other);
    };
    for (const std::string& other : {
             changed([](LibraryAlbum& a) { a.path = {"Band", "Atlas (Remaster)"}; }),  // renamed
             changed([](LibraryAlbum& a) { a.path = {"Other", "Band", "Atlas"}; }),  // moved
             changed([](LibraryAlbum& a) { a.path = {"BandAtlas"}; }),
             changed([](LibraryAlbum& a) { a.coverPath = {"Band", "Atlas", "front.jpg"}; }),
             changed([](LibraryAlbum& a) { a.coverStamp = "8"; }),  // its files changed
         }) {
        EXPECT_NE(other, key);
    }
    EXPECT_EQ(changed([](LibraryAlbum& a) { a.coverPath.clear(); }), "") << "no cover, no small cover";

    const std::string name = ThumbnailFileName(key, 96, 80);
    EXPECT_EQ(name, key + "-96x80.jpg");
    std::string readKey;
    int width = 0, height = 0;
    ASSERT_TRUE(ReadThumbnailName(name, readKey, width, height));
    EXPECT_EQ(readKey, key);
    EXPECT_EQ(width, 96);
    EXPECT_EQ(height, 80);
    ASSERT_TRUE(ReadThumbnailName("0123456789ABCDEF-7X96.JPG", readKey, width, height)) << "any letter case";
    EXPECT_EQ(readKey, "0123456789abcdef");
    EXPECT_EQ(width, 7);
    for (const char* none : {"0123456789abcdef.jpg", "0123456789abcdef-96x.jpg", "0123456789abcdef-096x80.jpg",
                             "0123456789abcdef-1000x80.jpg", "0123456789abcdef-96x80.jpeg", "0123456789abcdeg-96x80.jpg",
                             "123456789abcdef-96x80.jpg", "0123456789abcdef-96x80x2.jpg", "my notes.txt"}) {
        EXPECT_FALSE(ReadThumbnailName(none, readKey, width, height)) << none;
    }
}

TEST(LibraryPage, EachAlbumTakesItsSmallCoverAndOnlyStaleOnesOfOursGo)
{
    LibraryAlbum atlas, bare, gone;
    atlas.path = {"Atlas"};
    atlas.coverPath = {"Atlas", "folder.jpg"};
    gone = atlas;
    gone.coverStamp = "old";
    bare.path = {"Bare"};
    std::string atlasName = ThumbnailFileName(ThumbnailKey(atlas), 96, 96);
    for (char& c : atlasName) {
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    const std::string goneName = ThumbnailFileName(ThumbnailKey(gone), 96, 96);
    const std::vector<std::string> listed = {goneName, atlasName, "my notes.txt", "0123456789abcdef.jpg",
                                             ThumbnailFileName(ThumbnailKey(atlas), 50, 50)};
    std::vector<LibraryAlbum> albums = {atlas, bare};
    TakeThumbnails(albums, listed);
    EXPECT_EQ(albums[0].thumbnail, atlasName) << "the first of its key, in any letter case";
    EXPECT_EQ(albums[0].thumbnailWidth, 96);
    EXPECT_EQ(albums[1].thumbnail, "");
    EXPECT_EQ(StaleThumbnails(listed, albums),
              (std::vector<std::string> {goneName, ThumbnailFileName(ThumbnailKey(atlas), 50, 50)}));
    EXPECT_EQ(StaleThumbnails(listed, {}),
              (std::vector<std::string> {goneName, atlasName, ThumbnailFileName(ThumbnailKey(atlas), 50, 50)}))
        << "all of ours, once the page goes";
}

TEST(LibraryPage, ACoversLinkLeadsBelowTheLibraryOrNowhere)
{
    const struct {
        std::vector<std::string> folder;
        const char* link;
        std::vector<std::string> cover;  // empty: none
    } cases[] = {
        {{"Band", "Atlas"}, "folder.jpg", {"Band", "Atlas", "folder.jpg"}},
        {{"Band", "Atlas", "CD1"}, "../Cover%20Art%20100%25.jpg", {"Band", "Atlas", "Cover Art 100%.jpg"}},
        {{"Band", "Atlas"}, "Artwork/front.jpg", {"Band", "Atlas", "Artwork", "front.jpg"}},
        {{"."}, "folder.jpg", {"folder.jpg"}},  // the library's own folder
        {{"%C3%A9"}, "%C3%A9.jpg", {"%C3%A9", "\xC3\xA9.jpg"}},  // a folder's name is no link
        {{"Atlas"}, "../../outside.jpg", {}},
        {{"."}, "../outside.jpg", {}},
        {{"Atlas"}, "a%5Cb.jpg", {}},
        {{"Atlas"}, "C%3A.jpg", {}},
        {{"Atlas"}, "a%2Fb.jpg", {}},
        {{"Atlas"}, "x%00.jpg", {}},
        {{"Atlas"}, "Artwork/", {}},
        {{"Atlas"}, "", {}},
        {{"Atlas"}, "./folder.jpg", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> cover;
        EXPECT_EQ(CoverPathOf(c.folder, c.link, cover), !c.cover.empty()) << c.link;
        if (!c.cover.empty()) {
            EXPECT_EQ(cover, c.cover) << c.link;
        }
    }
}

TEST(LibraryPage, WhichFolderHasOneAndWhatARunDoesWithIt)
{
    LibraryPageOnDisk ours, edited, users;
    ours.ours = edited.ours = true;
    edited.edited = true;
    ours.version = edited.version = LibraryPageFormatVersion;
    ours.fingerprint = edited.fingerprint = 7;
    LibraryPageOnDisk older = ours;
    older.version = LibraryPageFormatVersion - 1;
    const struct {
        const char* what;
        bool exists;
        LibraryPageOnDisk page;
        bool partOfLibrary;
        int albumFolders;
        bool removing;
        LibraryAction action;
    } cases[] = {
        {"two album folders", false, {}, false, 2, false, LibraryAction::Write},
        {"one album folder", false, {}, false, 1, false, LibraryAction::None},
        {"none", false, {}, false, 0, false, LibraryAction::None},
        {"a part of a library", false, {}, true, 40, false, LibraryAction::None},
        {"ours, unchanged", true, ours, false, 2, false, LibraryAction::UpToDate},
        {"ours, of an older format", true, older, false, 2, false, LibraryAction::Update},
        {"ours, down to one album", true, ours, false, 1, false, LibraryAction::UpToDate},
        {"ours edited", true, edited, false, 2, false, LibraryAction::Keep},
        {"the user's file by its name", true, users, false, 2, false, LibraryAction::Keep},
        {"removing ours", true, ours, false, 2, true, LibraryAction::Remove},
        {"removing ours edited", true, edited, false, 2, true, LibraryAction::Keep},
        {"removing, none", false, {}, false, 2, true, LibraryAction::None},
    };
    for (const auto& each : cases) {
        LibraryState state;
        state.pageExists = each.exists;
        state.page = each.page;
        state.partOfLibrary = each.partOfLibrary;
        state.albumFolders = each.albumFolders;
        state.fingerprint = 7;
        EXPECT_EQ(static_cast<int>(DecideLibraryPage(state, each.removing)), static_cast<int>(each.action))
            << each.what;
    }
    LibraryState changed;
    changed.pageExists = true;
    changed.page = ours;
    changed.fingerprint = 8;
    EXPECT_EQ(static_cast<int>(DecideLibraryPage(changed, false)), static_cast<int>(LibraryAction::Update));
}
