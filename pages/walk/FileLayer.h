// What the walk and one folder's work stand on: a folder's entries, the files and the tags, through
// two interfaces, so that a test can stand in for Windows where Wine cannot make a condition (a
// junction, a cloud folder, a run beside this one).
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "AlbumFacts.h"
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
inline void ClassifyEntry(uint32_t attributes, uint32_t reparseTag, FolderEntry& entry)
{
    // The values of the system's file attributes and of its reparse tags' name surrogate bit.
    const uint32_t ReadOnly = 0x1, Hidden = 0x2, System = 0x4, Directory = 0x10, ReparsePoint = 0x400, Offline = 0x1000,
                   RecallOnOpen = 0x40000, RecallOnDataAccess = 0x400000, NameSurrogate = 0x20000000;
    entry.isFolder = (attributes & Directory) != 0;
    // A junction or a symbolic link could loop or leave the folder that the user gave; a cloud
    // folder's reparse point (OneDrive puts one on each) names nothing else.
    entry.isLink = (attributes & ReparsePoint) != 0 && (reparseTag & NameSurrogate) != 0;
    entry.notLocal = (attributes & (Offline | RecallOnOpen | RecallOnDataAccess)) != 0;
    entry.readOnly = (attributes & ReadOnly) != 0;
    entry.hidden = (attributes & (Hidden | System)) != 0;
}

// The walk's files. Meant for one walking thread, and the one beside it that Behind may run: it
// holds one folder at a time (Hold), the walk's or that thread's.
class FileLayer {
public:
    virtual ~FileLayer() = default;
    // Every entry of `folder` but "." and ".."; false, with the system's text in `error`, when the
    // folder cannot be listed.
    virtual bool List(const std::wstring& folder, std::vector<FolderEntry>& entries, std::string& error) = 0;
    // Tells that the walk will soon list `folder` by ListAhead: a layer with threads for it may list
    // it ahead, while the walk is busy elsewhere. By default nothing is done.
    virtual void ListSoon(const std::wstring& /*folder*/) { }
    // The folder's entries as List gives them, listed ahead where ListSoon asked for it (once: a
    // second call lists it anew), else now.
    virtual bool ListAhead(const std::wstring& folder, std::vector<FolderEntry>& entries, std::string& error)
    {
        return List(folder, entries, error);
    }
    // The entry of `path` as its folder would list it, in `entry`, with `exists` false where there
    // is none; false, with `error`, where that cannot be told.
    virtual bool Find(const std::wstring& path, FolderEntry& entry, bool& exists, std::string& error) = 0;
    // Runs `writes`, a folder's writing under its hold, beside the walk where the layer has a
    // thread for it, so that the walk reads the next folder's files meanwhile; by default at once.
    // One at a time: AwaitBehind waits until the last is done (throwing what it threw), and comes
    // before the walk writes, holds or hands over anything more.
    virtual void Behind(std::function<void()> writes) { writes(); }
    virtual void AwaitBehind() { }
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
    // Makes the folder `path` in its existing parent; false, with `error`, where it cannot be made
    // or something of that name is there.
    virtual bool MakeFolder(const std::wstring& path, std::string& error) = 0;
    // Removes the folder `path` where it is empty; a folder with anything in it, or a link, stays.
    virtual bool RemoveFolder(const std::wstring& path, std::string& error) = 0;
    // Holds `folder` for this run until Release, against every other run of the tool that writes
    // or removes there (in this process, another, or on another machine on the same share); waits
    // a bounded time where another run holds it. False, with `error`, where it cannot be had. One
    // hold at a time, the walk's or the thread's beside it. FolderHold pairs it with Release.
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

// What a picture embedded in an audio file shows, as its tag types it, in the order that a cover is
// taken: the front cover, then one of no stated kind ("Other", which iTunes writes, or an MP4's
// untyped picture), then any other kind (a back cover, a booklet page); a file icon is never one.
enum class PictureKind { Front, Unstated, Other, None };

struct EmbeddedCover {
    std::string bytes;
    PictureKind kind = PictureKind::None;
    // Told instead of `bytes` for a picture that lies in the file as it is, whole: its place,
    // `length` bytes from `offset`, for the caller to read only where it takes it.
    bool placed = false;
    uint64_t offset = 0;
    uint32_t length = 0;
};

// One file's read among several that a tag reader may read at once (TagReader::ReadAll).
struct TagRead {
    std::wstring path;
    bool wantCover = false;  // with `cover`, as Read's: the picture better than `cover.kind`
    EmbeddedCover cover;
    TrackFacts facts;
};

class TagReader {
public:
    virtual ~TagReader() = default;
    // What the audio file tells; for a file that cannot be read, only its name. With `cover`, the
    // picture embedded in the file that is the best cover too, of at most CoverBytesLimit bytes (one
    // over it gives way to the next best), where it is of a better kind than the `cover.kind` given
    // (the best that the folder's files had so far): told by its place where it lies whole in the
    // file, else read in the same pass; nothing and its kind as given where the file has none.
    virtual TrackFacts Read(const std::wstring& path, EmbeddedCover* cover) = 0;
    // Each of `reads` as Read reads it, in any order, several at once where the reader has threads
    // for it: what each gives is its own, as one read after another would give it.
    virtual void ReadAll(std::vector<TagRead>& reads)
    {
        for (TagRead& read : reads) {
            read.facts = Read(read.path, read.wantCover ? &read.cover : nullptr);
        }
    }
    // How many files ReadAll reads at once.
    virtual size_t Concurrency() const { return 1; }
    // How text of the system's code page (a cue sheet that is neither UTF-16 nor UTF-8) becomes
    // UTF-8; null: each byte as its Latin-1 character.
    virtual AnsiDecoder AnsiText() const { return nullptr; }
};

// Makes the library page's small covers.
class ThumbnailMaker {
public:
    virtual ~ThumbnailMaker() = default;
    // Whether it can make any: what it needs is loaded the first time that this is asked.
    virtual bool Ready() = 0;
    // A JPEG of the picture `imageBytes`, at most `longerSide` pixels on its longer side and never
    // larger than the picture, in `jpeg`, with its size; false where none can be made.
    virtual bool Make(const std::string& imageBytes, int longerSide, std::string& jpeg, int& width, int& height) = 0;
};

struct WalkOptions {
    bool dryRun = false;
    bool removing = false;
    // The address by which the mini-browser's engine opens a path ("file:///..." in the system's
    // code page), "" where it has none; null: none for any. The library page links a page whose
    // path is not plain by it.
    std::string (*addressOf)(const std::wstring& path) = nullptr;
    // What makes the library page's small covers; null: none are made, and those there are kept.
    ThumbnailMaker* thumbnails = nullptr;
    // Set by the walk: the library whose page the album pages below it link to ("" for none), and
    // whether that is the run's folder before its library page is known to come (it comes where
    // more than one album folder lies below, which the walk knows once it has seen the second):
    // until then the pages are made without the link, and made again with it at the run's end.
    std::wstring libraryRoot;
    bool libraryProvisional = false;
};
