#include "FolderWork.h"

#include <algorithm>

#include "AudioFileNames.h"
#include "CueSheet.h"
#include "FolderPageName.h"
#include "LibraryPage.h"
#include "OwnFiles.h"
#include "TagText.h"

namespace {

// The page in every album folder (FolderPageName), as the walk compares names.
const std::wstring PageFileName = WideFromAscii(FolderPageName);

// An image shown where it lies is read only as far as its size is told: a PNG's, GIF's or BMP's
// header, or a JPEG's first segments (the walk below reads on where its frame header comes later).
const size_t ImageHeaderBytes = 16 * 1024;
// Past that, a JPEG's segment walk reads this much where each segment ends, at most this often.
const size_t JpegWindowBytes = 4096;
const int JpegWindowsLimit = 4096;

// Where no picture is wanted, a folder's files are read this many at a time: a folder of 40,000
// singles holds no second list of its files' facts.
const size_t BatchOfFilesWithoutPictures = 256;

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

std::vector<std::string> OwnNames(const FolderFiles& found)
{
    std::vector<std::string> names;
    for (const FolderFile& own : found.ownFiles) {
        names.push_back(own.name);
    }
    return names;
}

}  // namespace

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

namespace {

// `path` without the backslashes that end it, but a lone one; the last of those left, npos for none.
std::wstring WithoutEndSlashes(const std::wstring& path, size_t& lastSlash)
{
    std::wstring trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == L'\\') {
        trimmed.pop_back();
    }
    lastSlash = trimmed.find_last_of(L'\\');
    return trimmed;
}

}  // namespace

std::wstring LastPart(const std::wstring& path)
{
    size_t slash = 0;
    std::wstring trimmed = WithoutEndSlashes(path, slash);
    return slash == std::wstring::npos ? trimmed : trimmed.substr(slash + 1);
}

std::wstring ParentPath(const std::wstring& path)
{
    size_t slash = 0;
    std::wstring trimmed = WithoutEndSlashes(path, slash);
    return slash == std::wstring::npos || slash + 1 == trimmed.size() ? std::wstring() : trimmed.substr(0, slash + 1);
}

std::wstring ListedParent(const std::wstring& path)
{
    std::wstring parent = ParentPath(path);
    // "M:\Music", as a folder is listed; a drive's root keeps its own backslash.
    if (parent.size() > 1 && parent.back() == L'\\' && parent[parent.size() - 2] != L':') {
        parent.pop_back();
    }
    return parent;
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
            : IsCueSheetName(name) ? (IsUsersMusic(entry, name) ? &files.cueSheets : nullptr)
                                   : nullptr;
        if (group != nullptr) {
            std::string lowerName = LowerAscii(name);
            group->push_back({entry, std::move(name), std::move(lowerName)});
        }
    }
    return files;
}

bool NamesBelow(const std::wstring& root, const std::wstring& folder, std::vector<std::wstring>& names)
{
    names.clear();
    if (root.empty() || folder.size() < root.size() || folder.compare(0, root.size(), root) != 0) {
        return false;
    }
    const std::wstring below = folder.substr(root.size());
    if (!below.empty() && below[0] != L'\\' && root.back() != L'\\') {
        return false;  // "M:\\Music2" is not below "M:\\Music"
    }
    size_t at = 0;
    while (at < below.size()) {
        const size_t end = std::min(below.find(L'\\', at), below.size());
        if (end != at) {
            names.push_back(below.substr(at, end - at));
        }
        at = end + 1;
    }
    return true;
}

LibraryLink LibraryLinkOf(const std::wstring& folder, const WalkOptions& options)
{
    LibraryLink link;
    std::vector<std::wstring> names;
    if (!NamesBelow(options.libraryRoot, folder, names)) {
        return link;
    }
    if (options.libraryProvisional) {
        link.deferred = true;
        return link;
    }
    link.inLibrary = true;
    for (size_t name = 0; name < names.size(); ++name) {
        link.prefix += "../";
    }
    return link;
}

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
        state.pageIsFolder = found.page.isFolder;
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
    // A disc folder without an image of its own takes its album folder's, and a folder whose images
    // name no cover its scans folder's front: those images are its inputs too.
    auto otherPlace = [&](const std::wstring& folder, const std::string& link, bool byNameOnly) {
        std::vector<FolderEntry> entries;
        std::string ignored;
        if (folder.empty() || !files_.List(folder, entries, ignored)) {
            return;
        }
        ImagePlace place {folder, link, byNameOnly, {}};
        for (FolderFile& image : SortEntries(std::move(entries)).images) {
            if (!IsOwnCoverName(image.name)) {
                inputs.push_back({link + image.name, image.entry.size, image.entry.writeTime});
                place.images.push_back(std::move(image));
            }
        }
        if (!place.images.empty()) {
            look.found.otherImages.push_back(std::move(place));
        }
    };
    std::vector<std::string> ownImageNames;
    for (const FolderFile& image : found.images) {
        if (!IsOwnCoverName(image.name)) {
            ownImageNames.push_back(image.name);
        }
    }
    if (state.hasAudio && ownImageNames.empty() && DiscOfFolderName(Utf8FromWide(LastPart(folder_))) > 0) {
        otherPlace(ListedParent(folder_), "../", false);
    }
    if (state.hasAudio && RankCovers(ownImageNames, true).empty()) {
        for (const FolderEntry& sub : found.folders) {
            const std::string name = Utf8FromWide(sub.name);
            if (IsArtworkFolderName(name)) {
                otherPlace(Join(folder_, sub.name), LinkToFile(name) + "/", true);
            }
        }
    }
    library_ = LibraryLinkOf(folder_, options_);
    filesStamp_ = InputsStamp(inputs);
    state.fingerprint = InputFingerprint(std::move(inputs), Utf8FromWide(LastPart(folder_)), Utf8FromWide(parentName_),
                                         library_.inLibrary ? library_.prefix + LibraryPageName : std::string());
    pageSaysBeside_ = state.page.ours && state.page.marker.summary.open == OpenDisc::Beside;
    look.action = DecideFolder(state, options_.removing);
    return true;
}

void FolderWork::NoteDecision(const FolderLook& look)
{
    haveSummary_ = look.action == FolderAction::UpToDate;
    summary_ = haveSummary_ ? look.state.page.marker.summary : AlbumSummary();
    keptBecause_ = look.action == FolderAction::Keep ? ::WhyKept(look.state) : KeptBecause::NotKept;
}

bool FolderWork::Act(FolderLook&& look, FolderAction& action, std::string& error)
{
    action = look.action;
    NoteDecision(look);
    if (options_.dryRun) {
        return true;
    }
    const bool changesPage =
        action == FolderAction::Write || action == FolderAction::Update || action == FolderAction::Remove;
    if (!changesPage && OwnFilesToRemove(OwnNames(look.found), look.page, look.pageBytes).empty()) {
        return true;  // nothing to do here, and so no hold: the folder stays as it is, time and all
    }
    FolderHold hold(files_, folder_, error);
    if (!hold.Held()) {
        return false;
    }
    bool asSeen = false;
    if (!PageAsSeen(look, asSeen, error)) {
        return false;
    }
    if (asSeen) {
        return CarryOut(look, error);
    }
    // One look at a time: a folder of 40,000 files holds its listing once.
    look = FolderLook();
    return LookAgainAndCarryOut(action, error);
}

bool FolderWork::PageAsSeen(const FolderLook& look, bool& asSeen, std::string& error)
{
    // Under the hold, the page that the decision rests on as it is now: where another run made or
    // changed it meanwhile, or the user saved one, the folder is looked at again. Any other file that
    // changed meanwhile is the next run's to follow: the page's fingerprint is of the files as they
    // were seen.
    FolderEntry pageNow;
    bool pageThere = false;
    const std::wstring pagePath = Join(folder_, look.found.hasPage ? look.found.page.name : PageFileName);
    if (!files_.Find(pagePath, pageNow, pageThere, error)) {
        return false;
    }
    const FolderEntry& pageThen = look.found.page;
    asSeen = pageThere == look.found.hasPage &&
        (!pageThere ||
         (pageNow.size == pageThen.size && pageNow.writeTime == pageThen.writeTime &&
          pageNow.isFolder == pageThen.isFolder && pageNow.readOnly == pageThen.readOnly &&
          pageNow.hidden == pageThen.hidden));
    return true;
}

bool FolderWork::LookAgainAndCarryOut(FolderAction& action, std::string& error)
{
    std::vector<FolderEntry> entries;
    FolderLook now;
    bool done = files_.List(folder_, entries, error) && Look(std::move(entries), now, error);
    NoteDecision(now);
    done = done && CarryOut(now, error);
    action = now.action;
    return done;
}

bool FolderWork::WritesPage(const FolderLook& look) const
{
    return !options_.dryRun && (look.action == FolderAction::Write || look.action == FolderAction::Update);
}

void FolderWork::MakeAhead(FolderLook&& look)
{
    ahead_ = std::move(look);
    NoteDecision(ahead_);
    MakePage(ahead_, made_);
}

FolderWork::Behind FolderWork::PutMadePage(std::string& error)
{
    Behind result = Behind::Failed;
    {
        FolderHold hold(files_, folder_, error);
        bool asSeen = false;
        if (hold.Held() && PageAsSeen(ahead_, asSeen, error)) {
            if (!asSeen) {
                result = Behind::LookAgain;
            } else if (PutPage(ahead_, made_, ahead_.action == FolderAction::Update, error)) {
                RemoveLeftovers(ahead_.found, PageKnown::Read, made_.text);
                result = Behind::Done;
            }
        }
    }
    // The folder's listing and its page go now: the walk holds one look at a time besides its own.
    ahead_ = FolderLook();
    made_ = MadePage();
    return result;
}

bool FolderWork::ActAgain(FolderAction& action, std::string& error)
{
    FolderHold hold(files_, folder_, error);
    return hold.Held() && LookAgainAndCarryOut(action, error);
}

bool FolderWork::Remake(FolderAction& action, std::string& error)
{
    action = FolderAction::Update;
    if (options_.dryRun) {
        return true;
    }
    FolderHold hold(files_, folder_, error);
    if (!hold.Held()) {
        return false;
    }
    std::vector<FolderEntry> entries;
    FolderLook now;
    if (!files_.List(folder_, entries, error) || !Look(std::move(entries), now, error)) {
        return false;
    }
    if (now.action == FolderAction::UpToDate) {
        now.action = FolderAction::Update;
    }
    action = now.action;
    return action != FolderAction::Update && action != FolderAction::Write ? true : CarryOut(now, error);
}

bool FolderWork::CarryOut(FolderLook& look, std::string& error)
{
    // What the folder's page is once this is done: the page as it was, the new one, or none.
    PageKnown page = look.page;
    MadePage made;
    const std::string* pageBytes = &look.pageBytes;
    switch (look.action) {
    case FolderAction::Write:
    case FolderAction::Update:
        MakePage(look, made);
        if (!PutPage(look, made, look.action == FolderAction::Update, error)) {
            return false;
        }
        page = PageKnown::Read;
        pageBytes = &made.text;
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

bool FolderWork::ShownImageSize(const std::wstring& folder, const FolderFile& image, CoverImage& cover)
{
    // Its first bytes tell, but for a JPEG whose EXIF and XMP stand before its frame header: its
    // walk then reads on where each segment ends, seeking past the rest.
    const std::wstring path = Join(folder, image.entry.name);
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

bool FolderWork::ChooseImage(const std::wstring& folder, const std::vector<FolderFile>& images, bool byNameOnly,
                             CoverImage& cover, std::string& coverBytes)
{
    std::vector<const FolderFile*> localImages;
    std::vector<std::string> imageNames;
    for (const FolderFile& image : images) {
        if (!image.entry.notLocal) {
            localImages.push_back(&image);
            imageNames.push_back(image.name);
        }
    }
    // The best that can be had: one too large to copy, or that reads short of its size, gives way
    // to the next.
    for (int chosen : RankCovers(imageNames, byNameOnly)) {
        const FolderFile& image = *localImages[static_cast<size_t>(chosen)];
        if (IsPlainFileName(image.name)) {
            if (ShownImageSize(folder, image, cover)) {
                cover.fileName = image.name;
                return true;
            }
            continue;
        }
        std::string readError;
        if (image.entry.size <= CoverBytesLimit &&
            files_.Read(Join(folder, image.entry.name), CoverBytesLimit, coverBytes, readError) &&
            coverBytes.size() == image.entry.size && ImageSize(coverBytes, cover.width, cover.height)) {
            return true;
        }
        coverBytes.clear();
    }
    return false;
}

bool FolderWork::GatherPage(FolderFiles& found, AlbumFacts& album, CoverImage& cover, std::string& coverBytes)
{
    // The cover: an image of the folder's own, shown where it is when the old engine can open its
    // name, else a copy under the tool's own name; else the first embedded one, as that copy. The
    // embedded covers are looked for in the same pass that reads the tags. A file that opening
    // would fetch is never read, so never a cover.
    coverBytes.clear();
    cover = CoverImage();
    // The folder's own image by its name, then another folder's, then the folder's only image.
    bool haveCover = ChooseImage(folder_, found.images, true, cover, coverBytes);
    for (const ImagePlace& place : found.otherImages) {
        if (!haveCover && ChooseImage(place.folder, place.images, place.byNameOnly, cover, coverBytes)) {
            haveCover = true;
            cover.linkPrefix = cover.fileName.empty() ? std::string() : place.link;
        }
    }
    // The only image is looked at only where no image names itself the cover: those were tried.
    std::vector<std::string> localNames;
    for (const FolderFile& image : found.images) {
        if (!image.entry.notLocal) {
            localNames.push_back(image.name);
        }
    }
    if (!haveCover && RankCovers(localNames, true).empty()) {
        haveCover = ChooseImage(folder_, found.images, false, cover, coverBytes);
    }
    // The best embedded picture of all the files, by what it shows (a front cover in the last file
    // beats a back cover in the first; of one kind, the first file's); once a front cover is had, no
    // file's pictures are read.
    EmbeddedCover best;
    std::vector<TrackFacts> tracks;
    tracks.reserve(found.audio.size());  // a folder of 40,000 singles holds its tracks once
    std::vector<TagRead> reads;
    for (size_t next = 0; next < found.audio.size();) {
        // The files are read a batch at a time, on the reader's threads where it has them. While a
        // picture is wanted, a batch is as many files as are read at once, so that each thread holds
        // one picture at most; and a picture that lies in its file as it is comes as its place, to
        // be read here only where it is taken. The batch's files are each asked for a picture
        // better than the best before it, and taken in their order below: the cover is the one
        // that reading them one after another chooses, and no more pictures are read.
        const bool wanted = !haveCover && best.kind != PictureKind::Front;
        const size_t batch = wanted ? tags_.Concurrency() : BatchOfFilesWithoutPictures;
        const size_t end = std::min(found.audio.size(), next + std::max<size_t>(batch, 1));
        reads.clear();
        for (size_t file = next; file < end; ++file) {
            const FolderFile& audio = found.audio[file];
            if (!audio.entry.notLocal) {
                reads.emplace_back();
                reads.back().path = Join(folder_, audio.entry.name);
                reads.back().wantCover = wanted;
                reads.back().cover.kind = best.kind;
            }
        }
        tags_.ReadAll(reads);
        auto read = reads.begin();
        for (; next < end; ++next) {
            FolderFile& audio = found.audio[next];
            TrackFacts track;
            if (!audio.entry.notLocal) {
                EmbeddedCover& embedded = read->cover;
                track = std::move(read->facts);
                std::string readError;
                if (embedded.placed && embedded.kind < best.kind &&
                    (!files_.ReadAt(read->path, embedded.offset, embedded.length, embedded.bytes, readError) ||
                     embedded.bytes.size() != embedded.length)) {
                    embedded.bytes.clear();  // the file changed meanwhile, or a read failed: no picture of it
                }
                ++read;
                int width = 0, height = 0;
                if (!embedded.bytes.empty() && embedded.kind < best.kind && embedded.bytes.size() <= CoverBytesLimit &&
                    ImageSize(embedded.bytes, width, height)) {
                    best = std::move(embedded);
                }
                embedded = EmbeddedCover();  // a picture not taken is let go now
            }
            track.fileName = std::move(audio.name);
            tracks.push_back(std::move(track));
        }
    }
    // The audio files' list goes now that their tracks hold their names: a folder of 40,000
    // singles holds its files once while its page is made.
    std::vector<FolderFile>().swap(found.audio);
    if (!haveCover && best.kind != PictureKind::None && ImageSize(best.bytes, cover.width, cover.height)) {
        coverBytes = std::move(best.bytes);
        haveCover = true;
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
    // Sheets beside the files or in them: only then are the tracks laid out anew.
    const bool anySheet = !sheets.empty() ||
        std::any_of(tracks.begin(), tracks.end(), [](const TrackFacts& track) { return !track.cueSheet.empty(); });
    if (anySheet) {
        tracks = TracksWithCueSheets(tracks, sheets);
    }
    const bool beside = beside_ == Beside::AsThePageSays ? pageSaysBeside_ : beside_ == Beside::Yes;
    album = AlbumFromTracks(std::move(tracks), Utf8FromWide(LastPart(folder_)), Utf8FromWide(parentName_), beside);
    return haveCover;
}

void FolderWork::MakePage(FolderLook& look, MadePage& made)
{
    AlbumFacts album;
    CoverImage cover;
    made = MadePage();
    const bool haveCover = GatherPage(look.found, album, cover, made.coverBytes);
    // A copy goes under the tool's own name, over a file of that name if there is one: the name is
    // the tool's alone, and no page that the run keeps refers to it (it writes only where the page
    // is its own and unedited, or where there is none).
    if (haveCover && cover.fileName.empty()) {
        made.ownCover = OwnCoverName(made.coverBytes);
        cover.fileName = made.ownCover;
    }
    made.text = PageText(album, haveCover ? &cover : nullptr, made.ownCover, look.state.fingerprint, library_);
    summary_ = SummaryOf(album, haveCover ? &cover : nullptr);
    haveSummary_ = true;
}

bool FolderWork::PutPage(const FolderLook& look, const MadePage& made, bool replace, std::string& error)
{
    if (!made.ownCover.empty() &&
        !files_.Put(Join(folder_, WideFromAscii(made.ownCover)), made.coverBytes, true, error)) {
        return false;
    }
    const std::wstring pagePath = Join(folder_, look.found.hasPage ? look.found.page.name : PageFileName);
    // A cover written for a page that could not be put in place is a leftover for a later run.
    return files_.Put(pagePath, made.text, replace, error);
}
