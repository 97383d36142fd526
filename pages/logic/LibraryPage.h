// The library page: one page of the tool's own at a library's root that lists every album below
// it, grouped by album artist. Plain functions over plain data, free of Windows, as the album
// page's are.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

// Its name at the library's root: one of the tool's own, never "index.html", since the root is
// walked like any folder and may hold a page of the user's.
extern const char LibraryPageName[];

// The library page's format, in its marker.
const int LibraryPageFormatVersion = 2;

// One album as the library page lists it.
struct LibraryAlbum {
    std::vector<std::string> path;  // the names of its folder below the library, UTF-8
    std::string address;  // its page's address as the plug-in posts it ("file:///..."), "" for none
    std::string title, artist;  // UTF-8; the artist is the album artist
    int year = 0;
    int tracks = 0;
    bool compilation = false;
    // Its cover: the image's path below the library (UTF-8 names, empty for none), and a stamp of
    // the files that its page is made from, its cover among them, so that a changed cover gets a
    // small cover of its own.
    std::vector<std::string> coverPath;
    std::string coverStamp;
    // Its small cover in the thumbnails folder ("" for none), and that picture's size in pixels.
    std::string thumbnail;
    int thumbnailWidth = 0, thumbnailHeight = 0;
};

// Where the cover `coverLink` (as an album page links it: "../Front%20cover.jpg") of the album
// in the folder `folderPath` lies below the library, in `coverPath`; false where the link leaves the
// library or names no plain file (a "\\" or ":" in a name, an empty name).
bool CoverPathOf(const std::vector<std::string>& folderPath, const std::string& coverLink,
                 std::vector<std::string>& coverPath);

// A folder with a page of ours below the library, as its page's marker tells it: an album, or one
// disc of an album whose discs stand in folders of their own.
struct ListedFolder {
    LibraryAlbum album;  // what the folder's page says, and where it is
    int disc = 0;  // the one disc that the folder holds, 0 for none or several
};

// The library's albums from its folders: the disc folders of one album (beside each other, with
// its title and album artist) are one entry, which links to its first disc's page and counts the
// tracks of all; its year is the earliest that a disc gives, and it is a compilation where a disc
// is one.
std::vector<LibraryAlbum> LibraryAlbumsOf(const std::vector<ListedFolder>& folders);

// The link from the library page to an album's page: relative ("Artist/Album/index.html") where
// every name of its path is plain (IsPlainFileName), since the old engine opens such a link
// reliably; else its address; "" where it has none either, and the album is listed unlinked.
std::string LinkToAlbum(const LibraryAlbum& album);

// The fingerprint of what the page lists, in any order: a page whose fingerprint is the same lists
// the same, and is not written again. An album's address counts only where the page links by it,
// so that a library of plain names lists the same wherever it lies.
uint64_t LibraryFingerprint(std::vector<LibraryAlbum> albums);

// The page, UTF-8 HTML 4.01, its DOCTYPE first and its marker second. The albums are grouped by
// album artist in the order of SortsBefore, an artist's albums by year (those without one last),
// then title; the compilations stand in a group of their own at the end, "Various Artists", and the
// albums without an artist before them, "Unknown artist". A line of letters at the top jumps to
// the first group of each letter (GroupOf). No table holds the whole page: each group is a list of
// its own. Where any album bears a small cover, each entry begins with its own, or with a blank of
// the same size.
std::string LibraryPageText(std::vector<LibraryAlbum> albums, uint64_t fingerprint);

// The folder of the tool's own beside the library page that holds its small covers.
extern const char ThumbnailsFolderName[];

// The longer side of a small cover, in pixels; the page shows it at half that, so that it stays
// sharp on a screen of twice the usual density.
const int ThumbnailSide = 96;

// What names an album's small cover: 16 hexadecimal digits of a fingerprint of the album's path,
// its cover's path and its cover stamp, "" for an album without a cover; so an album renamed or
// moved, or a changed cover, gets a new one.
std::string ThumbnailKey(const LibraryAlbum& album);

// The small cover's file name, its key and its size in pixels ("0123456789abcdef-96x80.jpg"), so
// that the page gives every small cover its size without reading one; and the name read back,
// false for a name of any other form.
std::string ThumbnailFileName(const std::string& key, int width, int height);
bool ReadThumbnailName(const std::string& name, std::string& key, int& width, int& height);

// Gives each album whose key one of `names` (the thumbnails folder's files, as listed) bears that
// small cover; the first where several do.
void TakeThumbnails(std::vector<LibraryAlbum>& albums, const std::vector<std::string>& names);

// Of `names`, those that go: each of the form that ThumbnailFileName gives (in any letter case)
// that no album of `albums` bears. A file of any other name stays, whoever put it there.
std::vector<std::string> StaleThumbnails(const std::vector<std::string>& names, const std::vector<LibraryAlbum>& albums);

// A library page on disk as a run reads it.
struct LibraryPageOnDisk {
    bool ours = false;  // it carries the library page's marker
    bool edited = false;  // ours, and its text no longer matches its marker's hash
    int version = 0;
    uint64_t fingerprint = 0;
};
LibraryPageOnDisk ReadLibraryPage(const std::string& bytes);

// Whether a file's first bytes (LibraryPageStartBytes of them, or all that it has) begin as a
// library page of ours does, its marker on its second line: ReadLibraryPage's `ours`, without
// reading a page of thousands of albums whole.
const size_t LibraryPageStartBytes = 1024;
bool StartsAsLibraryPage(const std::string& firstBytes);

// What a run does with the library page at its folder.
enum class LibraryAction {
    None,  // no library page there, and none to write: not a library, or a part of one
    Write,  // a library without its page: a new one
    Update,  // ours, unedited, and what it lists changed
    UpToDate,  // ours, unedited, and what it lists did not change
    Keep,  // ours and edited since, or a file of the user's by its name: kept
    Remove,  // ours, unedited, and the run removes the tool's pages
};

// What the run's folder holds of a library page and what it would list.
struct LibraryState {
    bool pageExists = false;  // a file or folder by LibraryPageName at the run's folder
    LibraryPageOnDisk page;  // as read, where it is a file that was read
    bool partOfLibrary = false;  // a folder above holds a library page of ours
    int albumFolders = 0;  // the folders below it (itself included) that hold audio
    uint64_t fingerprint = 0;  // of what it would list now
};

// A run's folder is a library where it holds a library page of ours, or more than one album folder
// and none above it holds one; the page is then written, brought up to date or left as it is, as an
// album page is.
LibraryAction DecideLibraryPage(const LibraryState& state, bool removing);
