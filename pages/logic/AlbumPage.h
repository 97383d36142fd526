// The page itself, its marker, and what to do with a folder's page: plain functions over plain
// data, free of Windows, so that tests and fuzzers call them directly. Text is UTF-8.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "AlbumFacts.h"
#include "CoverImages.h"

// The page format's version, in the marker. From 2 on, the marker's hash is taken over the page's
// text as an editor may save it unchanged (see PageTextHash); 3 added the line of what the files
// are, and the tracks of cue sheets; 4 the album facts as rippers and taggers write them
// (compilations, composers, first releases and reissues, each format's own facts); 5 the album's
// summary in the marker, by which a folder beside it tells its disc; 6 the page that reads well at
// any width (a centred column, classes on its parts, shaded rows, a work's name not repeated in its
// tracks' titles); 7 the link to the library's page and to the user's own style sheet at the
// library's folder.
const int PageFormatVersion = 7;

// Where a page of a library finds the library's folder: "../" for each folder between them, ""
// for the library's own folder. A page outside any library has none.
struct LibraryLink {
    bool inLibrary = false;
    std::string prefix;
    // Not linked yet: the run's folder may still become a library (WalkOptions::libraryProvisional),
    // and the page is made again with the link once it has.
    bool deferred = false;
    // For a page that lives elsewhere (a shown page), in place of the prefix: the library page's
    // address ("" for no link), and the user's style sheet's ("" where the page links none).
    std::string pageAddress, styleSheetAddress;
};

// The first line of every page of the tool's own: HTML 4.01 Strict, by which an engine lays the
// page out in its standards mode.
extern const char PageDoctype[];

// The user's own style sheet at a library's folder, which every page of the library links after
// its own look.
extern const char UserStyleSheetName[];

// The page: HTML 4.01 for the mini-browser's old engine, UTF-8, its DOCTYPE first and the marker
// second. `cover` may be null. `ownCover` is the cover file that the tool made, "" for none;
// `fingerprint` that of the folder's inputs.
std::string PageText(const AlbumFacts& album, const CoverImage* cover, const std::string& ownCover,
                     uint64_t fingerprint, const LibraryLink& library = LibraryLink());

// A track's title as it stands under its work's heading: without the work's name where the title
// begins with it and a separator (": ", " - " or an en dash), as rippers of classical music write
// titles, so that the heading is not said twice; else the title whole.
std::string TitleUnderWork(const std::string& title, const std::string& work);

// A page shown in the mini-browser for a folder without one of its own, which lives elsewhere (the
// user's temp folder): the same text, its cover by an absolute address, and a marker of its own
// kind, so that no run over a library takes it for a folder page.
struct ShownMarker {
    uint64_t fingerprint = 0;  // of the folder's inputs and of the folder itself
    std::string ownCover;  // the copy of the cover beside the page, or ""
};
std::string ShownPageText(const AlbumFacts& album, const CoverImage* cover, const std::string& coverAddress,
                          const ShownMarker& marker, const LibraryLink& library = LibraryLink());
// False where `bytes` are no shown page of the current format, or one whose body does not match
// the hash in its marker.
bool ReadShownPage(const std::string& bytes, ShownMarker& marker);

// One input of a page: a file of the folder, by name, size and last write time.
struct InputFile {
    std::string name;
    uint64_t size = 0;
    uint64_t writeTime = 0;
};
// The fingerprint of everything that shapes a folder's page: its files, in any order, the folder's
// own name and its parent's (an untagged album's title, a disc folder's album), the page format's
// version and where the page finds its library (`library`, "" for none).
uint64_t InputFingerprint(std::vector<InputFile> inputs, const std::string& folderName, const std::string& parentName,
                          const std::string& library = std::string());
// A stamp of the folder's files alone, in any order: what names its small cover on the library
// page, since its cover is among them; a new page format or a link leaves it as it is.
uint64_t InputsStamp(std::vector<InputFile> inputs);

// The hash of a page's text after its marker line, as the marker of the format `version` holds it:
// for format 1 over the bytes as written; from format 2 on over the lines with their line ends
// (CR LF, LF or CR) and trailing blanks left out, without a UTF-8 byte order mark or empty lines at
// the end, so that an editor that saves the page unchanged leaves it unedited.
uint64_t PageTextHash(const std::string& text, int version);

// Whether a folder's disc is open (AlbumFacts::openDisc), and what its page made of it.
enum class OpenDisc {
    No,  // the folder's own files decide, or it holds no one disc
    Alone,  // open, and made as a folder without another disc of its album beside it
    Beside,  // open, and made as one of several, since a folder beside it holds another disc
};

// What the folders beside an album folder need of its page, read back from its marker so that a
// current folder is never read again: its title and album artist, which make it one album with
// another folder's, and the one disc that it holds (0 for none, or several).
struct AlbumSummary {
    std::string title, artist;
    int disc = 0;
    OpenDisc open = OpenDisc::No;
    // What the library page lists of it: its year (0 for none), its tracks, whether it is a
    // compilation, and its cover's link as the page shows it ("" for none).
    int year = 0;
    int tracks = 0;
    bool compilation = false;
    std::string cover;
};
// A link's or a marker field's text with each "%XX" back as its byte; a "%" without two hex digits
// after it stands for itself.
std::string PercentDecoded(const std::string& text);

// The summary of the page of `album` with `cover` (null for none), as its marker holds it.
AlbumSummary SummaryOf(const AlbumFacts& album, const CoverImage* cover);

// What the marker line of a page of ours holds.
struct Marker {
    int version = 0;
    uint64_t fingerprint = 0;
    uint64_t hash = 0;  // of everything after the marker line
    std::string ownCover;  // the cover file that the tool made beside the page, or ""
    // Of a folder page; its text is percent-encoded UTF-8 in the marker, so that any title keeps
    // the marker one line of plain words within the comment. It says nothing that the page does not
    // show: an edit of it is no edit of the page.
    AlbumSummary summary;
};

// The marker line, with its line end.
std::string MarkerLine(const Marker& marker);

// The marker line of another page of the tool's own, whose marker starts with `start` (such as
// "<!-- tessaline-library "), with its line end; and its reader, which takes it from the second
// line of `bytes` and tells, in `edited`, whether the text after it still matches its hash (as
// PageTextHash takes it for `hashVersion`). False where there is no marker of that kind, or one
// without its version, fingerprint or hash.
std::string MarkerLineOfKind(const char* start, const Marker& marker);
bool ReadMarkerOfPage(const std::string& bytes, const char* start, int hashVersion, Marker& marker, bool& edited);
// Whether the page's first bytes, as far as its marker line, hold a marker of that kind that
// ReadMarkerOfPage takes, its hash left unchecked.
bool HasMarkerOfPage(const std::string& firstBytes, const char* start);

// A page on disk as the walk reads it.
struct PageOnDisk {
    bool ours = false;  // it carries our marker
    // Ours, and its text no longer matches the marker's hash, or its marker names as its cover a
    // file that is none of ours: either way the user's now.
    bool edited = false;
    bool foreignCover = false;  // of those, its marker named a file that is none of ours
    Marker marker;
};
// Reads `bytes`, the whole of an "index.html".
PageOnDisk ReadPage(const std::string& bytes);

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
    bool pageIsFolder = false;
    // The user made the page read-only or hidden: their decision, whoever made the page.
    bool pageProtected = false;
    PageOnDisk page;
    bool ownCoverMissing = false;  // the cover that our page names is not in the folder
    uint64_t fingerprint = 0;  // of the inputs now
};

FolderAction DecideFolder(const FolderState& state, bool removing);

// Why a folder's page is kept (FolderAction::Keep): one reason, the first that holds.
enum class KeptBecause {
    NotKept,
    NotAPage,  // something else named "index.html": a folder of that name
    UsersPage,  // a page that the tool did not make
    Protected,  // a page of ours that the user made read-only or hidden
    ForeignCover,  // a page of ours whose marker names a cover that is none of ours
    Edited,  // a page of ours edited since it was made
};
KeptBecause WhyKept(const FolderState& state);
// The reason as the console's --verbose line and the window's list say it: "a page of ours edited
// since"; "" for NotKept.
const char* KeptReasonText(KeptBecause why);
