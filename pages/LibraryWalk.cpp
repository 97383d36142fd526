#include "LibraryWalk.h"

#include <algorithm>

#include "AudioFileNames.h"
#include "CueSheet.h"
#include "OwnFiles.h"
#include "ShownPages.h"
#include "TagText.h"

namespace {

// The page in every album folder, as the walk compares names.
const wchar_t PageFileName[] = L"index.html";

// An image shown where it lies is read only as far as its size is told.
const size_t ImageHeaderBytes = 256 * 1024;
// Past that, a JPEG's segment walk reads this much where each segment ends, at most this often.
const size_t JpegWindowBytes = 4096;
const int JpegWindowsLimit = 4096;
// A page of ours is small; a larger "index.html" is the user's and is read only this far.
const size_t PageBytesLimit = 4 * 1024 * 1024;

// Whether a folder of that name is one that the walk never enters: the recycle bin and the system's
// own folder of a volume.
bool IsSkippedFolderName(const std::wstring& name)
{
    std::wstring lower = LowerAscii(name);
    // A Mac keeps its AppleDouble files of a folder's files in ".AppleDouble" on a share.
    return lower == L"$recycle.bin" || lower == L"recycler" || lower == L"recycled" ||
        lower == L"system volume information" || lower == L".appledouble";
}

std::wstring WideFromAscii(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

std::wstring Join(const std::wstring& folder, const std::wstring& name)
{
    return folder.empty() || folder.back() == L'\\' ? folder + name : folder + L'\\' + name;
}

std::wstring LastPart(const std::wstring& path)
{
    std::wstring trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == L'\\') {
        trimmed.pop_back();
    }
    size_t slash = trimmed.find_last_of(L'\\');
    return slash == std::wstring::npos ? trimmed : trimmed.substr(slash + 1);
}

// The folder that holds `path`; "" for a drive's or a share's root.
std::wstring ParentPath(const std::wstring& path)
{
    std::wstring trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == L'\\') {
        trimmed.pop_back();
    }
    size_t slash = trimmed.find_last_of(L'\\');
    return slash == std::wstring::npos || slash + 1 == trimmed.size() ? std::wstring() : trimmed.substr(0, slash + 1);
}

// A file of a folder, with its name in UTF-8 as the page and the marker spell it, made once.
struct FolderFile {
    FolderEntry entry;
    std::string name;
    std::string lowerName;  // its ASCII letters in lower case
};

// One folder's files, as the walk sorts them.
struct FolderFiles {
    std::vector<FolderFile> audio, images, cueSheets;
    std::vector<FolderFile> ownFiles;  // the names that only the tool uses: its covers and temporaries
    std::vector<FolderEntry> folders;
    bool hasPage = false;  // an "index.html" of any kind, even a folder by that name
    FolderEntry page;  // as the folder lists it
};

bool IsCueSheetName(const std::string& name)
{
    return name.size() > 4 && LowerAscii(name.substr(name.size() - 4)) == ".cue";
}

// Whether an audio file (or its cue sheet) is the user's music: not a hidden or system file, and not the AppleDouble
// file ("._NAME") that a Mac writes beside each file on a share or a stick, often unhidden. Images
// are covers however they are marked: Windows' own player keeps its Folder.jpg hidden.
bool IsUsersMusic(const FolderEntry& entry, const std::string& name)
{
    return !entry.hidden && name.compare(0, 2, "._") != 0;
}

FolderFiles SortEntries(std::vector<FolderEntry> entries)
{
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    FolderFiles files;
    for (const FolderEntry& entry : entries) {
        const bool isPage = LowerAscii(entry.name) == PageFileName;
        if (isPage) {
            files.hasPage = true;
            files.page = entry;
        }
        if (entry.isFolder) {
            if (!entry.isLink && !IsSkippedFolderName(entry.name)) {
                files.folders.push_back(entry);
            }
            continue;
        }
        if (isPage) {
            continue;
        }
        std::string name = Utf8FromWide(entry.name);
        if (IsOwnCoverName(name) || IsOwnTemporaryName(name)) {
            files.ownFiles.push_back({entry, name, LowerAscii(name)});
        }
        std::vector<FolderFile>* group = IsAudioFileName(name) ? (IsUsersMusic(entry, name) ? &files.audio : nullptr)
            : IsImageFileName(name)                            ? &files.images
            : IsCueSheetName(name)                             ? (IsUsersMusic(entry, name) ? &files.cueSheets : nullptr)
                                                               : nullptr;
        if (group != nullptr) {
            std::string lowerName = LowerAscii(name);
            group->push_back({entry, std::move(name), std::move(lowerName)});
        }
    }
    return files;
}

std::vector<std::string> OwnNames(const FolderFiles& found)
{
    std::vector<std::string> names;
    for (const FolderFile& own : found.ownFiles) {
        names.push_back(own.name);
    }
    return names;
}

// What one look at a folder tells: its files, its page, and what to do there.
struct FolderLook {
    FolderFiles found;
    FolderState state;
    PageKnown page = PageKnown::None;
    std::string pageBytes;
    FolderAction action = FolderAction::None;
};

class FolderWork {
public:
    FolderWork(const std::wstring& folder, const std::wstring& parentName, const WalkOptions& options, FileLayer& files,
               TagReader& tags)
        : folder_(folder)
        , parentName_(parentName)
        , options_(options)
        , files_(files)
        , tags_(tags)
    {
    }

    // Looks at the folder as `entries` list it and decides.
    bool Look(std::vector<FolderEntry> entries, FolderLook& look, std::string& error);
    // Carries out what `look` decided, holding the folder where that writes or removes anything
    // (and then letting go of `look`, which a look under the hold replaces); false, with `error`,
    // when the folder failed.
    bool Act(FolderLook& look, FolderAction& action, std::string& error);
    // What the page says and shows: the album from the tags, and the cover, an image of the folder's
    // (`cover.fileName`) or bytes to be copied (`coverBytes`); false where there is no cover.
    bool GatherPage(const FolderFiles& found, AlbumFacts& album, CoverImage& cover, std::string& coverBytes);

private:
    bool CarryOut(const FolderLook& look, std::string& error);
    bool WritePage(const FolderLook& look, bool replace, std::string& text, std::string& error);
    void RemoveLeftovers(const FolderFiles& found, PageKnown page, const std::string& pageBytes);
    bool ShownImageSize(const FolderFile& image, CoverImage& cover);

    std::wstring folder_, parentName_;
    const WalkOptions& options_;
    FileLayer& files_;
    TagReader& tags_;
};

bool FolderWork::Look(std::vector<FolderEntry> entries, FolderLook& look, std::string& error)
{
    look.found = SortEntries(std::move(entries));
    const FolderFiles& found = look.found;
    FolderState& state = look.state;
    state.hasAudio = !found.audio.empty();
    state.pageExists = found.hasPage;
    if (found.hasPage) {
        look.page = PageKnown::Unread;
        state.pageProtected = found.page.readOnly || found.page.hidden;
        // A folder by that name, a page that opening would fetch, and one larger than any of ours
        // are the user's, and are never read.
        if (!found.page.isFolder && !found.page.notLocal && found.page.size <= PageBytesLimit) {
            if (!files_.Read(Join(folder_, found.page.name), PageBytesLimit, look.pageBytes, error)) {
                return false;
            }
            look.page = PageKnown::Read;
            state.page = ReadPage(look.pageBytes);
        }
    }
    std::vector<InputFile> inputs;
    const std::string ownCover = state.page.ours ? LowerAscii(state.page.marker.ownCover) : std::string();
    state.ownCoverMissing = !ownCover.empty();
    for (const std::vector<FolderFile>* group : {&found.audio, &found.images, &found.cueSheets}) {
        for (const FolderFile& file : *group) {
            if (IsOwnCoverName(file.name)) {
                // The tool's own covers follow from the page, never the other way.
                state.ownCoverMissing = state.ownCoverMissing && file.lowerName != ownCover;
                continue;
            }
            inputs.push_back({file.name, file.entry.size, file.entry.writeTime});
        }
    }
    state.fingerprint = InputFingerprint(std::move(inputs), Utf8FromWide(LastPart(folder_)), Utf8FromWide(parentName_));
    look.action = DecideFolder(state, options_.removing);
    return true;
}

bool FolderWork::Act(FolderLook& look, FolderAction& action, std::string& error)
{
    action = look.action;
    if (options_.dryRun) {
        return true;
    }
    const bool changesPage =
        action == FolderAction::Write || action == FolderAction::Update || action == FolderAction::Remove;
    if (!changesPage && OwnFilesToRemove(OwnNames(look.found), look.page, look.pageBytes).empty()) {
        return true;  // nothing to do here, and so no hold: the folder stays as it is, time and all
    }
    if (!files_.Hold(folder_, error)) {
        return false;
    }
    // Under the hold, the folder as it is now: another run may have done it meanwhile. One look at
    // a time: a folder of 40,000 files holds its listing once.
    look = FolderLook();
    std::vector<FolderEntry> entries;
    FolderLook now;
    bool done = files_.List(folder_, entries, error) && Look(std::move(entries), now, error) && CarryOut(now, error);
    files_.Release();
    action = now.action;
    return done;
}

bool FolderWork::CarryOut(const FolderLook& look, std::string& error)
{
    // What the folder's page is once this is done: the page as it was, the new one, or none.
    PageKnown page = look.page;
    std::string written;
    const std::string* pageBytes = &look.pageBytes;
    switch (look.action) {
    case FolderAction::Write:
    case FolderAction::Update:
        if (!WritePage(look, look.action == FolderAction::Update, written, error)) {
            return false;
        }
        page = PageKnown::Read;
        pageBytes = &written;
        break;
    case FolderAction::Remove:
        if (!files_.Remove(Join(folder_, look.found.page.name), error)) {
            return false;
        }
        page = PageKnown::None;
        break;
    default:
        break;
    }
    RemoveLeftovers(look.found, page, *pageBytes);
    return true;
}

void FolderWork::RemoveLeftovers(const FolderFiles& found, PageKnown page, const std::string& pageBytes)
{
    for (const std::string& name : OwnFilesToRemove(OwnNames(found), page, pageBytes)) {
        for (const FolderFile& own : found.ownFiles) {
            if (own.name == name) {
                // One that cannot go now goes at a later run: the page is whole either way.
                std::string ignored;
                files_.Remove(Join(folder_, own.entry.name), ignored);
            }
        }
    }
}

bool FolderWork::ShownImageSize(const FolderFile& image, CoverImage& cover)
{
    // Its first bytes tell, but for a JPEG whose EXIF and XMP stand before its frame header: its
    // walk then reads on where each segment ends, seeking past the rest.
    const std::wstring path = Join(folder_, image.entry.name);
    std::string bytes, error;
    if (!files_.Read(path, ImageHeaderBytes, bytes, error)) {
        return false;
    }
    if (ImageSize(bytes, cover.width, cover.height)) {
        return true;
    }
    if (bytes.compare(0, 2, "\xFF\xD8") != 0) {
        return false;
    }
    uint64_t at = 2, windowStart = 0;
    for (int windows = 0; windows < JpegWindowsLimit; ++windows) {
        switch (WalkJpegSegments(bytes, windowStart, at, cover.width, cover.height)) {
        case JpegWalk::Found:
            return true;
        case JpegWalk::None:
            return false;
        case JpegWalk::Beyond:
            windowStart = at;
            if (at >= image.entry.size || !files_.ReadAt(path, at, JpegWindowBytes, bytes, error)) {
                return false;
            }
            break;
        }
    }
    return false;
}

bool FolderWork::GatherPage(const FolderFiles& found, AlbumFacts& album, CoverImage& cover, std::string& coverBytes)
{
    // The cover: an image of the folder's own, shown where it is when the old engine can open its
    // name, else a copy under the tool's own name; else the first embedded one, as that copy. The
    // embedded covers are looked for in the same pass that reads the tags. A file that opening
    // would fetch is never read, so never a cover.
    std::vector<const FolderFile*> localImages;
    std::vector<std::string> imageNames;
    for (const FolderFile& image : found.images) {
        if (!image.entry.notLocal) {
            localImages.push_back(&image);
            imageNames.push_back(image.name);
        }
    }
    coverBytes.clear();
    cover = CoverImage();
    bool haveCover = false;
    // The best that can be had: one too large to copy, or that reads short of its size, gives way
    // to the next.
    for (int chosen : RankCovers(imageNames)) {
        const FolderFile& image = *localImages[static_cast<size_t>(chosen)];
        if (IsPlainFileName(image.name)) {
            if (ShownImageSize(image, cover)) {
                cover.fileName = image.name;
                haveCover = true;
                break;
            }
            continue;
        }
        std::string readError;
        if (image.entry.size <= CoverBytesLimit &&
            files_.Read(Join(folder_, image.entry.name), CoverBytesLimit, coverBytes, readError) &&
            coverBytes.size() == image.entry.size && ImageSize(coverBytes, cover.width, cover.height)) {
            haveCover = true;
            break;
        }
        coverBytes.clear();
    }
    std::vector<TrackFacts> tracks;
    for (const FolderFile& audio : found.audio) {
        TrackFacts track;
        if (!audio.entry.notLocal) {
            std::string embedded;
            track = tags_.Read(Join(folder_, audio.entry.name), haveCover ? nullptr : &embedded);
            if (!haveCover && !embedded.empty() && embedded.size() <= CoverBytesLimit &&
                ImageSize(embedded, cover.width, cover.height)) {
                coverBytes = embedded;
                haveCover = true;
            }
        }
        track.fileName = audio.name;
        tracks.push_back(track);
    }
    // The cue sheets, in the order of their names; one that cannot be read is none.
    std::vector<CueSheet> sheets;
    for (const FolderFile& sheetFile : found.cueSheets) {
        std::string bytes, readError;
        CueSheet sheet;
        if (!sheetFile.entry.notLocal && sheetFile.entry.size <= CueSheetBytesLimit &&
            files_.Read(Join(folder_, sheetFile.entry.name), CueSheetBytesLimit, bytes, readError) &&
            ReadCueSheet(CueSheetText(bytes, tags_.AnsiText()), sheet)) {
            sheets.push_back(std::move(sheet));
        }
    }
    tracks = TracksWithCueSheets(tracks, sheets);
    album = AlbumFromTracks(std::move(tracks), Utf8FromWide(LastPart(folder_)), Utf8FromWide(parentName_));
    return haveCover;
}

bool FolderWork::WritePage(const FolderLook& look, bool replace, std::string& text, std::string& error)
{
    const FolderFiles& found = look.found;
    AlbumFacts album;
    CoverImage cover;
    std::string coverBytes;
    const bool haveCover = GatherPage(found, album, cover, coverBytes);

    // A copy goes under the tool's own name, over a file of that name if there is one: the name is
    // the tool's alone, and no page that the run keeps refers to it (it writes only where the page
    // is its own and unedited, or where there is none).
    std::string ownCover;
    if (haveCover && cover.fileName.empty()) {
        ownCover = OwnCoverName(coverBytes);
        cover.fileName = ownCover;
        if (!files_.Put(Join(folder_, WideFromAscii(ownCover)), coverBytes, true, error)) {
            return false;
        }
    }
    text = PageText(album, haveCover ? &cover : nullptr, ownCover, look.state.fingerprint);
    const std::wstring pagePath = Join(folder_, found.hasPage ? found.page.name : std::wstring(PageFileName));
    // A cover written for a page that could not be put in place is a leftover for a later run.
    return files_.Put(pagePath, text, replace, error);
}

void Count(WalkCounts& counts, FolderAction action)
{
    switch (action) {
    case FolderAction::Write:
        ++counts.written;
        break;
    case FolderAction::Update:
        ++counts.updated;
        break;
    case FolderAction::UpToDate:
        ++counts.upToDate;
        break;
    case FolderAction::Keep:
        ++counts.kept;
        break;
    case FolderAction::Remove:
        ++counts.removed;
        break;
    case FolderAction::None:
        break;
    }
}

}  // namespace

void ClassifyEntry(uint32_t attributes, uint32_t reparseTag, FolderEntry& entry)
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

std::string SummaryLine(const WalkCounts& counts)
{
    return std::to_string(counts.written) + " written, " + std::to_string(counts.updated) + " updated, " +
        std::to_string(counts.upToDate) + " up to date, " + std::to_string(counts.kept) + " kept, " +
        std::to_string(counts.removed) + " removed, " + std::to_string(counts.failed) + " failed";
}

void AddCounts(WalkCounts& total, const WalkCounts& more)
{
    total.foldersSeen += more.foldersSeen;
    total.albumFolders += more.albumFolders;
    total.written += more.written;
    total.updated += more.updated;
    total.upToDate += more.upToDate;
    total.kept += more.kept;
    total.removed += more.removed;
    total.failed += more.failed;
}

WalkCounts WalkLibrary(const std::wstring& root, const WalkOptions& options, FileLayer& files, TagReader& tags,
                       WalkEvents& events)
{
    WalkCounts counts;
    // Depth first, in name order, with a stack of its own: a deep library needs no deep recursion.
    struct Pending {
        std::wstring folder, parentName;
    };
    // The music folder's own parent is named as a folder's parent is below it: a run over an album
    // folder alone makes the page that a run over the whole library makes there.
    std::vector<Pending> pending = {{root, LastPart(ParentPath(root))}};
    while (!pending.empty()) {
        if (events.Cancelled()) {
            break;
        }
        Pending next = pending.back();
        pending.pop_back();
        ++counts.foldersSeen;
        events.FolderStarted(next.folder);
        std::vector<FolderEntry> entries;
        std::string error;
        if (!files.List(next.folder, entries, error)) {
            ++counts.failed;
            events.FolderFailed(next.folder, error, counts);
            continue;
        }
        FolderAction action = FolderAction::None;
        FolderWork work(next.folder, next.parentName, options, files, tags);
        FolderLook look;
        bool looked = work.Look(std::move(entries), look, error);
        if (look.state.hasAudio) {
            ++counts.albumFolders;
        }
        std::vector<FolderEntry> subfolders = std::move(look.found.folders);
        if (looked && work.Act(look, action, error)) {
            Count(counts, action);
            events.FolderDone(next.folder, action, counts);
        } else {
            ++counts.failed;
            events.FolderFailed(next.folder, error, counts);
        }
        std::wstring name = LastPart(next.folder);
        for (auto sub = subfolders.rbegin(); sub != subfolders.rend(); ++sub) {
            pending.push_back({Join(next.folder, sub->name), name});
        }
    }
    return counts;
}

bool CountAlbumFolders(const std::wstring& root, FileLayer& files, WalkEvents& events, int& albumFolders)
{
    albumFolders = 0;
    std::vector<std::wstring> pending = {root};
    std::vector<FolderEntry> entries;
    std::string error;
    while (!pending.empty()) {
        if (events.Cancelled()) {
            return false;
        }
        std::wstring folder = std::move(pending.back());
        pending.pop_back();
        entries.clear();
        if (!files.List(folder, entries, error)) {
            continue;  // the walk fails it, and counts it as no album folder
        }
        FolderFiles found = SortEntries(std::move(entries));
        if (!found.audio.empty()) {
            ++albumFolders;
        }
        for (const FolderEntry& sub : found.folders) {
            pending.push_back(Join(folder, sub.name));
        }
    }
    return true;
}

ShowResult ShowAlbumPage(const std::wstring& folder, const std::wstring& page, FileLayer& files, TagReader& tags,
                         AddressOfPath addressOf, std::string& error)
{
    std::wstring pageFolder = ParentPath(page);
    if (pageFolder.size() > 1 && pageFolder.back() == L'\\' && pageFolder[pageFolder.size() - 2] != L':') {
        pageFolder.pop_back();  // "C:\Temp", as a folder is listed; a drive's root keeps its own
    }
    const std::string pageName = Utf8FromWide(LastPart(page));
    if (pageFolder.empty() || !IsShownPageName(pageName)) {
        error = "not a name of a shown page: " + pageName;
        return ShowResult::Failed;
    }
    std::vector<FolderEntry> entries;
    if (!files.List(folder, entries, error)) {
        return ShowResult::Failed;
    }
    const WalkOptions asARunLooks;
    FolderWork work(folder, LastPart(ParentPath(folder)), asARunLooks, files, tags);
    FolderLook look;
    if (!work.Look(std::move(entries), look, error)) {
        return ShowResult::Failed;
    }
    // The folder's inputs, and the folder itself: two folders of one name never share a page.
    ShownMarker marker;
    marker.fingerprint = look.state.fingerprint ^ InputFingerprint({}, Utf8FromWide(folder), "shown");

    // The shown pages' folder is held while a run looks at its page there and while it writes and
    // keeps the bound, never while it reads the tags: two runs at once never take each other's page.
    std::vector<FolderEntry> beside;
    if (!files.Hold(pageFolder, error)) {
        return ShowResult::Failed;
    }
    if (!files.List(pageFolder, beside, error)) {
        files.Release();
        return ShowResult::Failed;
    }
    auto listed = [&beside](const std::string& name) {
        for (const FolderEntry& entry : beside) {
            if (LowerAscii(Utf8FromWide(entry.name)) == LowerAscii(name) && !entry.isFolder) {
                return true;
            }
        }
        return false;
    };
    std::string bytes, ignored;
    ShownMarker shown;
    if (listed(pageName) && files.Read(page, PageBytesLimit, bytes, ignored) && ReadShownPage(bytes, shown) &&
        shown.fingerprint == marker.fingerprint && (shown.ownCover.empty() || listed(shown.ownCover))) {
        bool touched = files.Touch(page, error);
        files.Release();
        return touched ? ShowResult::UpToDate : ShowResult::Failed;
    }
    files.Release();

    AlbumFacts album;
    CoverImage cover;
    std::string coverBytes, coverAddress;
    bool haveCover = work.GatherPage(look.found, album, cover, coverBytes);
    if (haveCover && !cover.fileName.empty()) {
        // The folder's own image, where the engine can open it there; else a copy.
        std::wstring imagePath;
        uint64_t imageSize = 0;
        for (const FolderFile& image : look.found.images) {
            if (image.name == cover.fileName) {
                imagePath = Join(folder, image.entry.name);
                imageSize = image.entry.size;
            }
        }
        coverAddress = addressOf(imagePath);
        if (coverAddress.empty()) {
            // Whole or not at all: a read that comes back short of the listed size is no cover.
            haveCover = imageSize <= CoverBytesLimit && files.Read(imagePath, CoverBytesLimit, coverBytes, ignored) &&
                !coverBytes.empty() && coverBytes.size() == imageSize;
        }
    }
    if (!files.Hold(pageFolder, error)) {
        return ShowResult::Failed;
    }
    if (haveCover && coverAddress.empty()) {
        marker.ownCover = ShownCoverName(pageName, coverBytes);
        const std::wstring coverPath = Join(pageFolder, WideFromAscii(marker.ownCover));
        coverAddress = addressOf(coverPath);
        haveCover = !coverAddress.empty() && files.Put(coverPath, coverBytes, true, error);
        if (!haveCover) {
            marker.ownCover.clear();
        }
    }
    if (!haveCover) {
        coverAddress.clear();
    }
    cover.fileName = marker.ownCover.empty() ? cover.fileName : marker.ownCover;
    if (!files.Put(page, ShownPageText(album, haveCover ? &cover : nullptr, coverAddress, marker), true, error)) {
        files.Release();
        return ShowResult::Failed;
    }

    // The bound: the most recent shown pages stay, the rest go with their covers.
    beside.clear();
    files.List(pageFolder, beside, ignored);
    // A temp folder may hold thousands of files: only the tool's own names are looked at. Every name
    // that goes is one of its own, and so of ASCII alone.
    const std::wstring prefix = WideFromAscii(ShownNamePrefix);
    std::vector<ShownFile> shownFiles;
    for (const FolderEntry& entry : beside) {
        if (!entry.isFolder && LowerAscii(entry.name.substr(0, prefix.size())) == prefix) {
            shownFiles.push_back({Utf8FromWide(entry.name), entry.writeTime});
        }
    }
    shownFiles.push_back({pageName, UINT64_MAX});  // just written, whatever the listing said
    for (const std::string& name : ShownFilesToRemove(std::move(shownFiles), ShownPagesKept)) {
        files.Remove(Join(pageFolder, WideFromAscii(name)), ignored);
    }
    files.Release();
    return ShowResult::Written;
}
