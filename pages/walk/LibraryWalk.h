// The walk over a music library: each folder's files are looked at, the folder's action decided and
// carried out. The files and the tags come through the two interfaces below, so that a test can
// stand in for Windows where Wine cannot make a condition (a junction, a cloud folder, a run beside
// this one).
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "AlbumPage.h"
#include "CueSheet.h"

// One entry of a folder, as the file system lists it.
struct FolderEntry {
    std::wstring name;
    bool isFolder = false;
    bool isLink = false;  // a junction or a symbolic link: never followed
    bool notLocal = false;  // opening it would fetch it from the cloud: listed by its name, never opened
    bool readOnly = false;
    bool hidden = false;  // hidden or a system file
    uint64_t size = 0;
    uint64_t writeTime = 0;
};

// The kind of an entry from what the system lists of it: its attributes and, for a reparse point,
// its reparse tag. Only name surrogates (junctions, symbolic links) are links; a cloud folder's
// reparse point is none, and the folder is walked.
void ClassifyEntry(uint32_t attributes, uint32_t reparseTag, FolderEntry& entry);

// The walk's files. Meant for one walking thread: it holds one folder at a time (Hold), and a
// walk on several threads would need a layer, or a hold, for each.
class FileLayer {
public:
    virtual ~FileLayer() = default;
    // Every entry of `folder` but "." and ".."; false, with the system's text in `error`, when the
    // folder cannot be listed.
    virtual bool List(const std::wstring& folder, std::vector<FolderEntry>& entries, std::string& error) = 0;
    // At most `limit` bytes of the file from `offset` on.
    virtual bool ReadAt(const std::wstring& path, uint64_t offset, size_t limit, std::string& bytes,
                        std::string& error) = 0;
    bool Read(const std::wstring& path, size_t limit, std::string& bytes, std::string& error)
    {
        return ReadAt(path, 0, limit, bytes, error);
    }
    // Puts `bytes` in place as `path`, through a temporary file in the same folder: never a half
    // file. With `replace` over the file there; without, only where no file of that name exists at
    // that moment.
    virtual bool Put(const std::wstring& path, const std::string& bytes, bool replace, std::string& error) = 0;
    virtual bool Remove(const std::wstring& path, std::string& error) = 0;
    // Holds `folder` for this run until Release, against every other run of the tool that writes
    // or removes there (in this process, another, or on another machine on the same share); waits
    // a bounded time where another run holds it. False, with `error`, where it cannot be had. One
    // hold at a time: a file layer serves one walking thread. FolderHold pairs it with Release.
    virtual bool Hold(const std::wstring& folder, std::string& error) = 0;
    virtual void Release() = 0;
    // Sets the file's last write time to now, leaving its bytes as they are.
    virtual bool Touch(const std::wstring& path, std::string& error) = 0;
};

// A hold on one folder (FileLayer::Hold) for as long as it lives, let go however its scope is left.
class FolderHold {
public:
    FolderHold(FileLayer& files, const std::wstring& folder, std::string& error)
        : files_(files)
        , held_(files.Hold(folder, error))
    {
    }
    ~FolderHold()
    {
        if (held_) {
            files_.Release();
        }
    }
    FolderHold(const FolderHold&) = delete;
    FolderHold& operator=(const FolderHold&) = delete;

    // False, with the error that Hold gave, where the folder could not be had.
    bool Held() const { return held_; }

private:
    FileLayer& files_;
    bool held_;
};

// An image is read whole to be copied, an image file or a picture embedded in an audio file alike;
// a larger one is no cover.
const size_t CoverBytesLimit = 16 * 1024 * 1024;

class TagReader {
public:
    virtual ~TagReader() = default;
    // What the audio file tells; for a file that cannot be read, only its name. With `cover`, the
    // front cover embedded in the file (or its first picture) too, read in the same pass, of at
    // most CoverBytesLimit bytes: one over it gives way to its next front cover, then to its next
    // picture; "" where it has none within the bound.
    virtual TrackFacts Read(const std::wstring& path, std::string* cover) = 0;
    // How text of the system's code page (a cue sheet that is neither UTF-16 nor UTF-8) becomes
    // UTF-8; null: each byte as its Latin-1 character.
    virtual AnsiDecoder AnsiText() const { return nullptr; }
};

struct WalkCounts {
    int foldersSeen = 0;
    int albumFolders = 0;  // of those, the folders that directly hold an audio file
    int written = 0, updated = 0, upToDate = 0, kept = 0, removed = 0, failed = 0;
};

// What a walk tells as it goes: called on the walking thread, one call at a time. A walk on several
// threads would have to pass these to one thread, or lock them.
class WalkEvents {
public:
    virtual ~WalkEvents() = default;
    virtual void FolderStarted(const std::wstring& /*folder*/) { }
    virtual void FolderDone(const std::wstring& /*folder*/, FolderAction /*action*/, const WalkCounts&) { }
    virtual void FolderFailed(const std::wstring& /*folder*/, const std::string& /*error*/, const WalkCounts&) { }
    // Asked before each folder: true stops the walk there, with nothing half-written.
    virtual bool Cancelled() { return false; }
};

// The counts of a run that the summary gives, in its order, each with its word and the action that
// it counts (None for the failures): one table for the console, the window and the walk.
struct RunCount {
    int WalkCounts::*count;
    const char* word;
    FolderAction action;
};
extern const RunCount RunCounts[6];

// The word of a folder's action, as the summary and the console's lines with --verbose give it
// ("written", "up to date"); "" for none.
const char* ActionWord(FolderAction action);

// "N written, N updated, N up to date, N kept, N removed, N failed".
std::string SummaryLine(const WalkCounts& counts);

// The counts of two walks together.
void AddCounts(WalkCounts& total, const WalkCounts& more);

struct WalkOptions {
    bool dryRun = false;
    bool removing = false;
};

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
// is set to now, and no tag is read.
ShowResult ShowAlbumPage(const std::wstring& folder, const std::wstring& page, FileLayer& files, TagReader& tags,
                         AddressOfPath addressOf, std::string& error);
