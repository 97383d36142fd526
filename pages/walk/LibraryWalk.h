// The walk over a music library: each folder's files are looked at, the folder's action decided and
// carried out, over the files and the tags of FileLayer.h; and a shown page's making.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "AlbumPage.h"
#include "CueSheet.h"
#include "FileLayer.h"
#include "LibraryPage.h"

struct WalkCounts {
    int foldersSeen = 0;
    int albumFolders = 0;  // of those, the folders that directly hold an audio file
    int written = 0, updated = 0, upToDate = 0, kept = 0, removed = 0, failed = 0;
    // What the run did with the library page at its folder (a failure counts in `failed` too).
    LibraryAction library = LibraryAction::None;
};

// What a run did in one folder, as its end sees it: the folder's page is the folder's "index.html"
// in whatever case the folder has it.
struct FolderOutcome {
    std::wstring folder;
    FolderAction action = FolderAction::None;  // Write, Update: made; UpToDate: current; Keep; Remove
    bool failed = false;  // nothing is known of its page
    bool listed = false;  // a current page of ours, whose summary the library page lists
    AlbumSummary summary;
    bool linkDeferred = false;  // made without the link to the run's library, which may come
    uint64_t filesStamp = 0;  // of a listed folder's files (InputsStamp): names its small cover
};

// What a walk tells as it goes: called on the walking thread, one call at a time, whatever threads
// read and write for it. A folder's end comes in the walk's order; the next folder may be started
// before it, while the folder's page is put in place beside the walk.
class WalkEvents {
public:
    virtual ~WalkEvents() = default;
    virtual void FolderStarted(const std::wstring& /*folder*/) { }
    // `why` says why a page was kept (action Keep), else NotKept.
    virtual void FolderDone(const std::wstring& /*folder*/, FolderAction /*action*/, KeptBecause /*why*/,
                            const WalkCounts&)
    {
    }
    virtual void FolderFailed(const std::wstring& /*folder*/, const std::string& /*error*/, const WalkCounts&) { }
    // The library page at the run's folder, once every folder is done (LibraryWork.h): what the run
    // did with it, or in a dry run would do.
    virtual void LibraryDone(const std::wstring& /*page*/, LibraryAction /*action*/, const WalkCounts&) { }
    // Asked before each folder: true stops the walk there, with nothing half-written.
    virtual bool Cancelled() { return false; }
    // The run's end, where the folders meet: every folder that has or had a page of any kind, or
    // failed, in the walk's order, once the walk went over the whole of `root`; never after a cancel
    // or in a dry run. A page across folders is written from here, under a FolderHold on `root`
    // taken only when there is such a page to write, so that a run that writes nothing there leaves
    // the root as it was.
    virtual void RunFinished(const std::wstring& /*root*/, const std::vector<FolderOutcome>& /*outcomes*/) { }
};

// The counts of a run that the summary gives, in its order, each with its word and the action that
// it counts (None for the failures): one table for the console, the window and the walk.
struct RunCount {
    int WalkCounts::*count;
    const char* word;
    FolderAction action;
};
extern const RunCount RunCounts[6];

// A noun that follows a count, in the singular and the plural: one set of words for what the
// console and the window count ("1 folder seen", "12 of 1,500 folders"). ASCII.
struct CountedNoun {
    const char* one;
    const char* many;
};
extern const CountedNoun FolderNoun, AlbumFolderNoun, PageNoun;
// The noun's form for `count`.
const char* NounFor(int count, const CountedNoun& noun);

// The word of a folder's action, as the summary and the console's lines with --verbose give it
// ("written", "up to date"); "" for none.
const char* ActionWord(FolderAction action);

// The word of what a run did with the library page ("written", "up to date"); "" for none.
const char* LibraryActionWord(LibraryAction action);

// "N written, N updated, N up to date, N kept, N removed, N failed", and after it what was done with
// the library page where there is one ("; library page written").
std::string SummaryLine(const WalkCounts& counts);

// The counts of two walks together.
void AddCounts(WalkCounts& total, const WalkCounts& more);

// Walks `root` and every folder below it, but links to folders, the recycle bin and "System Volume
// Information". A folder is held (FileLayer::Hold) only where the run writes or removes there, and
// looked at again under the hold; a dry run holds none and changes nothing.
WalkCounts WalkLibrary(const std::wstring& root, const WalkOptions& options, FileLayer& files, TagReader& tags,
                       WalkEvents& events);

// How many album folders WalkLibrary will find below `root`, by its own rules, from the folders'
// listings alone: no file is opened. False where `events` cancelled it first.
bool CountAlbumFolders(const std::wstring& root, FileLayer& files, WalkEvents& events, int& albumFolders);

// The address by which the mini-browser's old engine opens the file `path` ("file:///" and the
// path's bytes in its code page, escaped); "" where the code page has no exact form of the path.
typedef std::string (*AddressOfPath)(const std::wstring& path);

enum class ShowResult { Written, UpToDate, Failed };

// Makes the page of the album folder `folder` alone (no folder below it) as a shown page, `page`
// (a name that IsShownPageName takes), for the mini-browser to show: what a folder page there
// would say, its cover by its absolute address, or copied beside `page` where it must be (an
// embedded one, one whose address the engine cannot open). Nothing is written into `folder`, and
// nothing beside `page` but that page, its cover and the removals that keep the shown pages'
// bound (ShownPages.h). A page there that is still current is left as it is but for its time, which
// is set to now, and no tag is read. `library` is the link to the library that the folder lies in,
// by its addresses (ShownLibraryLink), or none.
ShowResult ShowAlbumPage(const std::wstring& folder, const std::wstring& page, FileLayer& files, TagReader& tags,
                         AddressOfPath addressOf, const LibraryLink& library, std::string& error);

// The library that a shown page of `folder` links to: the nearest folder at or above `folder` that
// holds a library page of ours (LibraryPageOfOurs) and that the record names
// (`recorded` gives the record's folders, asked only where such a page is there), as `sameName`
// compares names;
// by its page's address, and by its style sheet's only where `ownedByTheUser` says that the
// library's folder is the user's own, since in the old engine a style sheet can run script. None
// where there is no such library, or its page has no address.
LibraryLink ShownLibraryLink(const std::wstring& folder, const std::function<std::vector<std::wstring>()>& recorded,
                             FileLayer& files, AddressOfPath addressOf,
                             bool (*sameName)(const std::wstring&, const std::wstring&),
                             bool (*ownedByTheUser)(const std::wstring& folder));
