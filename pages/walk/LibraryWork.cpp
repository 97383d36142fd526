#include "LibraryWork.h"

#include <memory>

#include "FolderWork.h"
#include "LibraryWalk.h"
#include "FolderPageName.h"
#include "Utf8Text.h"

namespace {

// A library page is read whole; one larger than this is none of ours (5,000 albums take about a
// megabyte).
const size_t LibraryPageBytesLimit = 16 * 1024 * 1024;

std::wstring LibraryPagePath(const std::wstring& folder)
{
    return Join(folder, WideFromAscii(LibraryPageName));
}

// What `folder` holds by the library page's name: whether anything, and what it is when it is a
// file that could be read.
bool LookAtLibraryPage(const std::wstring& folder, FileLayer& files, bool& exists, LibraryPageOnDisk& page,
                       std::string& error)
{
    FolderEntry entry;
    page = LibraryPageOnDisk();
    if (!files.Find(LibraryPagePath(folder), entry, exists, error)) {
        return false;
    }
    if (!exists || entry.isFolder || entry.isLink || entry.notLocal || entry.size > LibraryPageBytesLimit) {
        return true;  // the user's, unread
    }
    std::string bytes;
    if (!files.Read(LibraryPagePath(folder), LibraryPageBytesLimit, bytes, error)) {
        return false;
    }
    page = ReadLibraryPage(bytes);
    return true;
}

// The albums that the page lists: each folder with a current page of ours below `root`, by its
// path from there.
std::vector<LibraryAlbum> ListedAlbums(const std::wstring& root, const WalkOptions& options,
                                       const std::vector<FolderOutcome>& outcomes)
{
    std::vector<ListedFolder> folders;
    std::vector<std::wstring> names;
    for (const FolderOutcome& outcome : outcomes) {
        if (!outcome.listed || !NamesBelow(root, outcome.folder, names)) {
            continue;
        }
        ListedFolder listed;
        for (const std::wstring& name : names) {
            listed.album.path.push_back(Utf8FromWide(name));
        }
        const AlbumSummary& summary = outcome.summary;
        listed.album.title = summary.title;
        listed.album.artist = summary.artist;
        listed.album.year = summary.year;
        listed.album.tracks = summary.tracks;
        listed.album.compilation = summary.compilation;
        listed.disc = summary.disc;
        if (options.addressOf != nullptr) {
            listed.album.address = options.addressOf(Join(outcome.folder, WideFromAscii(FolderPageName)));
        }
        if (listed.album.path.empty()) {
            listed.album.path.push_back(".");  // the library's own folder: never a plain link
        }
        if (!summary.cover.empty() && CoverPathOf(listed.album.path, summary.cover, listed.album.coverPath)) {
            listed.album.coverStamp = std::to_string(outcome.filesStamp);
        }
        folders.push_back(std::move(listed));
    }
    return LibraryAlbumsOf(folders);
}

// The thumbnails folder beside the library page, as a run finds it.
struct ThumbnailsFolder {
    std::wstring path;
    bool exists = false;
    bool usable = false;  // none, or a local folder that is no link: never a file or a link of that name
    std::vector<std::string> names;  // its files, UTF-8
    size_t entries = 0;  // files and folders
};

bool LookAtThumbnails(const std::wstring& root, FileLayer& files, ThumbnailsFolder& folder, std::string& error)
{
    folder = ThumbnailsFolder();
    folder.path = Join(root, WideFromAscii(ThumbnailsFolderName));
    FolderEntry entry;
    if (!files.Find(folder.path, entry, folder.exists, error)) {
        return false;
    }
    folder.usable = !folder.exists || (entry.isFolder && !entry.isLink && !entry.notLocal);
    std::vector<FolderEntry> entries;
    if (folder.exists && folder.usable && !files.List(folder.path, entries, error)) {
        return false;
    }
    folder.entries = entries.size();
    for (const FolderEntry& file : entries) {
        if (!file.isFolder) {
            folder.names.push_back(Utf8FromWide(file.name));
        }
    }
    return true;
}

// Makes the small covers that `albums` lack, one at a time, each put in place as it is made: under
// the root's hold, taken once the first is made, so that a run that makes none takes no hold. A
// cover that is a link, in the cloud, too large or no picture makes none, which is no failure; false,
// with `error`, where one made could not be put in place.
bool MakeThumbnails(const std::wstring& root, ThumbnailMaker& maker, FileLayer& files, ThumbnailsFolder& folder,
                    std::vector<LibraryAlbum>& albums, std::unique_ptr<FolderHold>& hold,
                    const std::function<bool()>& cancelled, bool& stopped, std::string& error)
{
    bool ready = false, asked = false;
    for (size_t at = 0; at < albums.size(); ++at) {
        LibraryAlbum& album = albums[at];
        const std::string key = ThumbnailKey(album);
        if (!album.thumbnail.empty() || key.empty()) {
            continue;
        }
        // A first run over a large library makes thousands, a few hundredths of a second each.
        if (cancelled()) {
            stopped = true;
            return true;
        }
        if (!asked) {
            asked = true;
            ready = maker.Ready();
        }
        if (!ready) {
            return true;  // none can be made here, which is no failure
        }
        // Every folder on the way and the picture itself as the walk would take them: no link is
        // followed, nothing in the cloud is fetched.
        std::wstring coverPath = root;
        FolderEntry entry;
        bool exists = true;
        std::string bytes, jpeg, ignored;
        for (size_t name = 0; name < album.coverPath.size() && exists; ++name) {
            coverPath = Join(coverPath, WideFromUtf8(album.coverPath[name]));
            const bool last = name + 1 == album.coverPath.size();
            exists = files.Find(coverPath, entry, exists, ignored) && exists && entry.isFolder != last &&
                !entry.isLink && !entry.notLocal;
        }
        int width = 0, height = 0;
        if (!exists || entry.size > CoverBytesLimit || !files.Read(coverPath, CoverBytesLimit, bytes, ignored) ||
            !maker.Make(bytes, ThumbnailSide, jpeg, width, height)) {
            continue;
        }
        if (hold == nullptr) {
            hold.reset(new FolderHold(files, root, error));
            // Another run may have made the folder, or these small covers, meanwhile.
            if (!hold->Held() || !LookAtThumbnails(root, files, folder, error)) {
                return false;
            }
            if (!folder.usable) {
                return true;
            }
            TakeThumbnails(albums, folder.names);
            if (!album.thumbnail.empty()) {
                continue;
            }
        }
        if (!folder.exists && !files.MakeFolder(folder.path, error)) {
            return false;
        }
        folder.exists = true;
        const std::string name = ThumbnailFileName(key, width, height);
        if (!files.Put(Join(folder.path, WideFromUtf8(name)), jpeg, true, error)) {
            return false;
        }
        album.thumbnail = name;
        album.thumbnailWidth = width;
        album.thumbnailHeight = height;
        folder.names.push_back(name);
    }
    return true;
}

// Under the root's hold: removes the thumbnails folder's `stale` files, and the folder where it is
// left empty.
bool RemoveThumbnails(FileLayer& files, ThumbnailsFolder& folder, const std::vector<std::string>& stale,
                      std::string& error)
{
    for (const std::string& name : stale) {
        if (!files.Remove(Join(folder.path, WideFromUtf8(name)), error)) {
            return false;
        }
    }
    std::vector<FolderEntry> left;
    if (!folder.exists || !files.List(folder.path, left, error)) {
        return !folder.exists;
    }
    return !left.empty() || files.RemoveFolder(folder.path, error);
}

}  // namespace

bool LibraryPageOfOurs(const std::wstring& folder, FileLayer& files)
{
    // As LookAtLibraryPage takes it, by its first bytes alone.
    FolderEntry entry;
    bool exists = false;
    std::string start, error;
    return files.Find(LibraryPagePath(folder), entry, exists, error) && exists && !entry.isFolder && !entry.isLink &&
        !entry.notLocal && entry.size <= LibraryPageBytesLimit &&
        files.Read(LibraryPagePath(folder), LibraryPageStartBytes, start, error) && StartsAsLibraryPage(start);
}

std::wstring LibraryAbove(const std::wstring& root, FileLayer& files)
{
    for (std::wstring folder = ParentPath(root); !folder.empty(); folder = ParentPath(folder)) {
        if (LibraryPageOfOurs(folder, files)) {
            return folder;
        }
    }
    return std::wstring();
}

LibraryOutcome SettleLibraryPage(const std::wstring& root, const WalkOptions& options, FileLayer& files,
                                 const std::vector<FolderOutcome>& outcomes, int albumFolders, bool partOfLibrary,
                                 const std::function<bool()>& cancelled)
{
    LibraryOutcome outcome;
    outcome.page = LibraryPagePath(root);
    std::vector<LibraryAlbum> albums = ListedAlbums(root, options, outcomes);
    ThumbnailsFolder thumbnails;
    LibraryState state;
    state.albumFolders = albumFolders;
    auto decide = [&](std::string& error) {
        if (!LookAtLibraryPage(root, files, state.pageExists, state.page, error) ||
            !LookAtThumbnails(root, files, thumbnails, error)) {
            return false;
        }
        if (thumbnails.usable) {
            TakeThumbnails(albums, thumbnails.names);
        }
        state.fingerprint = LibraryFingerprint(albums);
        state.partOfLibrary = !state.pageExists && partOfLibrary;
        outcome.action = DecideLibraryPage(state, options.removing);
        outcome.ours = state.page.ours;
        return true;
    };
    if (!decide(outcome.error)) {
        outcome.failed = true;
        return outcome;
    }
    if (options.dryRun) {
        return outcome;
    }
    auto listsAlbums = [&] {
        return outcome.action == LibraryAction::Write || outcome.action == LibraryAction::Update ||
            outcome.action == LibraryAction::UpToDate;
    };
    std::unique_ptr<FolderHold> hold;
    std::string thumbnailsError;
    bool thumbnailsMade = true;
    if (listsAlbums() && thumbnails.usable && options.thumbnails != nullptr) {
        thumbnailsMade = MakeThumbnails(root, *options.thumbnails, files, thumbnails, albums, hold, cancelled,
                                        outcome.stopped, thumbnailsError);
        if (outcome.stopped) {
            outcome.action = LibraryAction::None;
            outcome.ours = state.page.ours;
            return outcome;
        }
        if (hold != nullptr && !hold->Held()) {
            outcome.failed = true;
            outcome.error = thumbnailsError;
            return outcome;
        }
        state.fingerprint = LibraryFingerprint(albums);
        outcome.action = DecideLibraryPage(state, options.removing);
    }
    // The small covers that go: those that no album bears once the page lists the albums, all of
    // ours once it goes; none while the page is kept, which may show them.
    auto staleThumbnails = [&] {
        const bool removes = outcome.action == LibraryAction::Remove;
        return thumbnails.usable && (removes || listsAlbums())
            ? StaleThumbnails(thumbnails.names, removes ? std::vector<LibraryAlbum>() : albums)
            : std::vector<std::string>();
    };
    const bool changes = outcome.action == LibraryAction::Write || outcome.action == LibraryAction::Update ||
        outcome.action == LibraryAction::Remove || !staleThumbnails().empty() ||
        (thumbnails.exists && thumbnails.usable && thumbnails.entries == 0 &&
         (outcome.action == LibraryAction::Remove || listsAlbums()));
    if (!changes) {
        return outcome;
    }
    // Under the hold it is looked at again: another run may have written or removed it meanwhile.
    if (hold == nullptr) {
        hold.reset(new FolderHold(files, root, outcome.error));
    }
    if (!hold->Held() || !decide(outcome.error)) {
        outcome.failed = true;
        return outcome;
    }
    bool done = true;
    if (outcome.action == LibraryAction::Write || outcome.action == LibraryAction::Update) {
        done = files.Put(outcome.page, LibraryPageText(albums, state.fingerprint), state.pageExists, outcome.error);
        outcome.ours = outcome.ours || done;
    } else if (outcome.action == LibraryAction::Remove) {
        done = files.Remove(outcome.page, outcome.error);
        outcome.ours = !done;
    }
    // The old small covers go once the page that showed them is replaced or gone.
    const std::vector<std::string> stale = staleThumbnails();
    if (done && (outcome.action == LibraryAction::Remove || listsAlbums())) {
        done = RemoveThumbnails(files, thumbnails, stale, outcome.error);
    }
    if (done && !thumbnailsMade) {
        // The page is in place without the small cover that could not be.
        done = false;
        outcome.error = thumbnailsError;
    }
    outcome.failed = !done;
    return outcome;
}
