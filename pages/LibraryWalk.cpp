#include "LibraryWalk.h"

#include <algorithm>

#include "AudioFileNames.h"

const wchar_t PageFileName[] = L"index.html";

namespace {

// An image is read whole to be copied; a larger one is no cover.
const size_t CoverBytesLimit = 16 * 1024 * 1024;
// An image shown where it lies is read only as far as its size is told.
const size_t ImageHeaderBytes = 256 * 1024;
// A page of ours is small; a larger "index.html" is the user's and is read only this far.
const size_t PageBytesLimit = 4 * 1024 * 1024;

std::wstring LowerAsciiWide(std::wstring text)
{
    for (wchar_t& c : text) {
        if (c >= L'A' && c <= L'Z') {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
    }
    return text;
}

// Whether a folder of that name is one that the walk never enters: the recycle bin and the system's
// own folder of a volume.
bool IsSkippedFolderName(const std::wstring& name)
{
    std::wstring lower = LowerAsciiWide(name);
    return lower == L"$recycle.bin" || lower == L"recycler" || lower == L"recycled" ||
        lower == L"system volume information";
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

// A file of a folder, with its name in UTF-8 as the page and the marker spell it, made once.
struct FolderFile {
    FolderEntry entry;
    std::string name;
    std::string lowerName;  // its ASCII letters in lower case
};

// One folder's files, as the walk sorts them.
struct FolderFiles {
    std::vector<FolderFile> audio, images;
    std::vector<FolderEntry> folders;
    bool hasPage = false;
    std::wstring pageName;  // as the folder spells it
};

FolderFiles SortEntries(std::vector<FolderEntry> entries)
{
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    FolderFiles files;
    for (const FolderEntry& entry : entries) {
        if (entry.isFolder) {
            if (!entry.isLink && !IsSkippedFolderName(entry.name)) {
                files.folders.push_back(entry);
            }
            continue;
        }
        if (LowerAsciiWide(entry.name) == PageFileName) {
            files.hasPage = true;
            files.pageName = entry.name;
            continue;
        }
        std::string name = Utf8FromWide(entry.name);
        std::vector<FolderFile>* group = IsAudioFileName(name) ? &files.audio
            : IsImageFileName(name)                            ? &files.images
                                                               : nullptr;
        if (group != nullptr) {
            std::string lowerName = LowerAscii(name);
            group->push_back({entry, std::move(name), std::move(lowerName)});
        }
    }
    return files;
}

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

    // Decides and carries out; false, with `error`, when the folder failed.
    bool Run(const FolderFiles& found, FolderAction& action, std::string& error);

private:
    bool WritePage(const FolderFiles& found, const PageOnDisk& page, uint64_t fingerprint, bool replace,
                   std::string& error);
    bool RemovePage(const FolderFiles& found, const PageOnDisk& page, std::string& error);

    std::wstring folder_, parentName_;
    const WalkOptions& options_;
    FileLayer& files_;
    TagReader& tags_;
};

bool FolderWork::Run(const FolderFiles& found, FolderAction& action, std::string& error)
{
    FolderState state;
    state.hasAudio = !found.audio.empty();
    state.pageExists = found.hasPage;
    if (found.hasPage) {
        std::string bytes;
        if (!files_.Read(Join(folder_, found.pageName), PageBytesLimit, bytes, error)) {
            return false;
        }
        state.page = ReadPage(bytes);
    }
    std::vector<InputFile> inputs;
    const std::string ownCover = state.page.ours ? LowerAscii(state.page.marker.ownCover) : std::string();
    for (const std::vector<FolderFile>* group : {&found.audio, &found.images}) {
        for (const FolderFile& file : *group) {
            if (!ownCover.empty() && file.lowerName == ownCover) {
                continue;  // the tool's own cover follows from the page, never the other way
            }
            inputs.push_back({file.name, file.entry.size, file.entry.writeTime});
        }
    }
    state.fingerprint = InputFingerprint(inputs);
    action = DecideFolder(state, options_.removing);
    if (options_.dryRun) {
        return true;
    }
    switch (action) {
    case FolderAction::Write:
    case FolderAction::Update:
        return WritePage(found, state.page, state.fingerprint, action == FolderAction::Update, error);
    case FolderAction::Remove:
        return RemovePage(found, state.page, error);
    default:
        return true;
    }
}

bool FolderWork::WritePage(const FolderFiles& found, const PageOnDisk& page, uint64_t fingerprint, bool replace,
                           std::string& error)
{
    // The cover: an image of the folder's own, shown where it is when the old engine can open its
    // name, else a copy under the tool's own name; else the first embedded one, as that copy. The
    // embedded covers are looked for in the same pass that reads the tags.
    const std::string previousOwnCover = page.ours ? page.marker.ownCover : std::string();
    std::vector<std::string> imageNames;
    for (const FolderFile& image : found.images) {
        imageNames.push_back(image.name);
    }
    std::string coverBytes;
    CoverImage cover;
    bool haveCover = false;
    int chosen = ChooseCover(imageNames, previousOwnCover);
    if (chosen >= 0) {
        const std::wstring path = Join(folder_, found.images[static_cast<size_t>(chosen)].entry.name);
        const bool shownWhereItLies = IsPlainFileName(imageNames[static_cast<size_t>(chosen)]);
        std::string readError;
        if (files_.Read(path, shownWhereItLies ? ImageHeaderBytes : CoverBytesLimit, coverBytes, readError) &&
            ImageSize(coverBytes, cover.width, cover.height)) {
            haveCover = true;
            if (shownWhereItLies) {
                cover.fileName = imageNames[static_cast<size_t>(chosen)];
                coverBytes.clear();
            }
        }
    }
    std::vector<TrackFacts> tracks;
    for (const FolderFile& audio : found.audio) {
        std::string embedded;
        TrackFacts track = tags_.Read(Join(folder_, audio.entry.name), haveCover ? nullptr : &embedded);
        if (!haveCover && !embedded.empty() && ImageSize(embedded, cover.width, cover.height)) {
            coverBytes = embedded;
            haveCover = true;
        }
        track.fileName = audio.name;
        tracks.push_back(track);
    }
    AlbumFacts album = AlbumFromTracks(tracks, Utf8FromWide(LastPart(folder_)), Utf8FromWide(parentName_));

    std::string ownCover;
    if (haveCover && cover.fileName.empty()) {
        // Never over a file that the tool did not make: a file of that name that no page of ours
        // names is the user's.
        std::string name = OwnCoverName(coverBytes);
        const std::string lowerName = LowerAscii(name), lowerPrevious = LowerAscii(previousOwnCover);
        bool taken = false;
        for (const FolderFile& image : found.images) {
            taken = taken || (image.lowerName == lowerName && image.lowerName != lowerPrevious);
        }
        if (taken) {
            haveCover = false;
        } else {
            ownCover = name;
            cover.fileName = name;
        }
    }

    if (!ownCover.empty() && !files_.Put(Join(folder_, WideFromAscii(ownCover)), coverBytes, true, error)) {
        return false;
    }
    std::string text = PageText(album, haveCover ? &cover : nullptr, ownCover, fingerprint);
    const std::wstring pagePath = Join(folder_, found.hasPage ? found.pageName : std::wstring(PageFileName));
    if (!files_.Put(pagePath, text, replace, error)) {
        if (!ownCover.empty() && ownCover != previousOwnCover) {
            std::string ignored;
            files_.Remove(Join(folder_, WideFromAscii(ownCover)), ignored);
        }
        return false;
    }
    if (!previousOwnCover.empty() && LowerAscii(previousOwnCover) != LowerAscii(ownCover)) {
        std::string ignored;
        files_.Remove(Join(folder_, WideFromAscii(previousOwnCover)), ignored);
    }
    return true;
}

bool FolderWork::RemovePage(const FolderFiles& found, const PageOnDisk& page, std::string& error)
{
    if (!files_.Remove(Join(folder_, found.pageName), error)) {
        return false;
    }
    if (!page.marker.ownCover.empty()) {
        const std::string ownCover = LowerAscii(page.marker.ownCover);
        for (const FolderFile& image : found.images) {
            if (image.lowerName == ownCover) {
                return files_.Remove(Join(folder_, image.entry.name), error);
            }
        }
    }
    return true;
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

std::string SummaryLine(const WalkCounts& counts)
{
    return std::to_string(counts.written) + " written, " + std::to_string(counts.updated) + " updated, " +
        std::to_string(counts.upToDate) + " up to date, " + std::to_string(counts.kept) + " kept, " +
        std::to_string(counts.removed) + " removed, " + std::to_string(counts.failed) + " failed";
}

void AddCounts(WalkCounts& total, const WalkCounts& more)
{
    total.foldersSeen += more.foldersSeen;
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
    std::vector<Pending> pending = {{root, LastPart(root)}};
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
        FolderFiles found = SortEntries(std::move(entries));
        FolderAction action = FolderAction::None;
        FolderWork work(next.folder, next.parentName, options, files, tags);
        if (work.Run(found, action, error)) {
            Count(counts, action);
            events.FolderDone(next.folder, action, counts);
        } else {
            ++counts.failed;
            events.FolderFailed(next.folder, error, counts);
        }
        std::wstring name = LastPart(next.folder);
        for (auto sub = found.folders.rbegin(); sub != found.folders.rend(); ++sub) {
            pending.push_back({Join(next.folder, sub->name), name});
        }
    }
    return counts;
}
