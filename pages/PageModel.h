// What an album page says, and what to do with a folder: plain functions over plain data, free of
// Windows and of the tag library, so that tests and fuzzers call them directly. Text is UTF-8.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

// ---- Text

// `text` with each tab and line end as a space, every invalid UTF-8 sequence and every other
// control character replaced by U+FFFD, cut to at most `maxCharacters` characters ("..." marks a
// cut).
std::string CleanTagText(const std::string& text, size_t maxCharacters);

// `text` for HTML: & < > " and ' as character references.
std::string EscapeHtml(const std::string& text);

// A relative link to a file beside the page: each byte outside ASCII's letters, digits and
// "-_.()" as %XX, so a space becomes %20.
std::string LinkToFile(const std::string& fileName);

// Whether the old browser engine of the mini-browser opens a relative link to `fileName`
// reliably: ASCII letters, digits, space and "-_.()" only.
bool IsPlainFileName(const std::string& fileName);

// UTF-8 from wide text (UTF-16 where wchar_t has 16 bits, UTF-32 where it has 32); an unpaired
// surrogate becomes U+FFFD.
std::string Utf8FromWide(const std::wstring& wide);

// ASCII letters in lower case, the rest as it is.
std::string LowerAscii(std::string text);

// ---- An album folder's facts

// What one audio file tells. Numbers are 0 where untagged, the duration -1 where unknown.
struct TrackFacts {
    std::string fileName;  // as in the folder
    bool tagged = false;  // whether any tag could be read
    std::string title, artist, albumArtist, album, genre;
    int year = 0;
    int track = 0;
    int disc = 0;
    int durationSeconds = -1;
};

// The cover that the page shows: a file beside it, and its size in pixels (0 where unknown).
struct CoverImage {
    std::string fileName;
    int width = 0;
    int height = 0;
};

struct AlbumTrack {
    int number = 0;  // 0 where unknown
    int disc = 0;
    std::string title;
    std::string artist;  // shown only where it differs from the album's
    int durationSeconds = -1;
};

struct AlbumFacts {
    std::string title;
    std::string artist;  // empty: no artist line
    int year = 0;
    std::string genre;
    int disc = 0;  // a folder of one disc of several: its number
    bool tracksDifferInArtist = false;  // some row shows an artist of its own
    std::vector<AlbumTrack> tracks;  // in disc and track order, then by file name
    std::vector<int> discs;  // the discs that the tracks carry, where there are more than one
    int totalSeconds = 0;  // of the tracks whose duration is known
};

// The disc that a folder's name names ("CD1", "CD 2", "Disc 2", "disk3"), or 0.
int DiscOfFolderName(const std::string& folderName);

// The title, track and disc number of an untagged file, from its name: the name without its
// extension, a leading number of at most three digits with a separator ("01 - ", "01. ", "01 ")
// taken as the track number, and a disc before a dash ("1-01 First") as the disc.
void FactsFromFileName(const std::string& fileName, std::string& title, int& track, int& disc);

// The album's facts from its tracks. `folderName` is the folder's own name and `parentName` its
// parent's, which names the album where a disc folder's tracks carry no album tag.
AlbumFacts AlbumFromTracks(std::vector<TrackFacts> tracks, const std::string& folderName,
                           const std::string& parentName);

// "m:ss", or "h:mm:ss" from an hour up.
std::string FormatDuration(int seconds);

// ---- The page

// The page format's version, in the marker. From 2 on, the marker's hash is taken over the page's
// text as an editor may save it unchanged (see PageTextHash).
const int PageFormatVersion = 2;

// The page: HTML 4.01 for the mini-browser's old engine, UTF-8, its DOCTYPE first and the marker
// second. `cover` may be null. `ownCover` is the cover file that the tool made, "" for none;
// `fingerprint` that of the folder's inputs.
std::string PageText(const AlbumFacts& album, const CoverImage* cover, const std::string& ownCover,
                     uint64_t fingerprint);

// ---- The marker, and what it tells about a page on disk

// One input of a page: a file of the folder, by name, size and last write time.
struct InputFile {
    std::string name;
    uint64_t size = 0;
    uint64_t writeTime = 0;
};
// The fingerprint of everything that shapes a folder's page: its files, in any order, the folder's
// own name and its parent's (an untagged album's title, a disc folder's album) and the page
// format's version.
uint64_t InputFingerprint(std::vector<InputFile> inputs, const std::string& folderName, const std::string& parentName);

// The hash of a page's text after its marker line, as the marker of the format `version` holds it:
// for format 1 over the bytes as written; from format 2 on over the lines with their line ends
// (CR LF, LF or CR) and trailing blanks left out, without a UTF-8 byte order mark or empty lines at
// the end, so that an editor that saves the page unchanged leaves it unedited.
uint64_t PageTextHash(const std::string& text, int version);

// What the marker line of a page of ours holds.
struct Marker {
    int version = 0;
    uint64_t fingerprint = 0;
    uint64_t hash = 0;  // of everything after the marker line
    std::string ownCover;  // the cover file that the tool made beside the page, or ""
};

// The marker line, with its line end.
std::string MarkerLine(const Marker& marker);

// A page on disk as the walk reads it.
struct PageOnDisk {
    bool ours = false;  // it carries our marker
    // Ours, and its text no longer matches the marker's hash, or its marker names as its cover a
    // file that is none of ours: either way the user's now.
    bool edited = false;
    Marker marker;
};
// Reads `bytes`, the whole of an "index.html".
PageOnDisk ReadPage(const std::string& bytes);

// ---- What to do with a folder

enum class FolderAction {
    None,  // no album and no page of ours: nothing to do or to report
    Write,  // an album folder without a page: a new one
    Update,  // our page, unedited, whose inputs changed
    UpToDate,  // our page, unedited, whose inputs did not change
    Keep,  // the user's page, or ours edited since: kept
    Remove,  // our page, unedited, in a folder that lost its audio, or asked to remove
};

struct FolderState {
    bool hasAudio = false;
    bool pageExists = false;  // an "index.html" of any kind, a folder of that name included
    // The user made the page read-only or hidden: their decision, whoever made the page.
    bool pageProtected = false;
    PageOnDisk page;
    bool ownCoverMissing = false;  // the cover that our page names is not in the folder
    uint64_t fingerprint = 0;  // of the inputs now
};

FolderAction DecideFolder(const FolderState& state, bool removing);

// ---- Image sizes

// The width and height of a JPEG, PNG, GIF or BMP from its first bytes; false where they do not
// tell.
bool ImageSize(const std::string& bytes, int& width, int& height);

// A JPEG's size by a walk over its segments. `window` holds the file's bytes from `windowStart` on,
// and the walk goes on from the file's offset `at`: Found, with the size; Beyond, where the walk
// must go on past the window's end, at the new `at`; None, where the file tells no size.
enum class JpegWalk { Found, Beyond, None };
JpegWalk WalkJpegSegments(const std::string& window, uint64_t windowStart, uint64_t& at, int& width, int& height);

// Whether `fileName` has an image extension (jpg, jpeg, png, gif, bmp).
bool IsImageFileName(const std::string& fileName);

// The images that name themselves the album's cover, by the names that people and players use
// (folder.*, cover.*, front.*, AlbumArt*Large.jpg, AlbumArtSmall.jpg, album.*), best first; where
// none does, the only image. The tool's own covers are never one. Indices into `images`.
std::vector<int> RankCovers(const std::vector<std::string>& images);
