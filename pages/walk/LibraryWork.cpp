#include "LibraryWork.h"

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
    for (const FolderOutcome& outcome : outcomes) {
        if (!outcome.listed || outcome.folder.size() < root.size() ||
            outcome.folder.compare(0, root.size(), root) != 0) {
            continue;
        }
        ListedFolder listed;
        std::wstring rest = outcome.folder.substr(root.size());
        size_t at = 0;
        while (at < rest.size()) {
            const size_t end = rest.find(L'\\', at);
            const std::wstring name = rest.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at);
            if (!name.empty()) {
                listed.album.path.push_back(Utf8FromWide(name));
            }
            at = end == std::wstring::npos ? rest.size() : end + 1;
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
        folders.push_back(std::move(listed));
    }
    return LibraryAlbumsOf(folders);
}

}  // namespace

bool LibraryPageOfOurs(const std::wstring& folder, FileLayer& files)
{
    bool exists = false;
    LibraryPageOnDisk page;
    std::string error;
    return LookAtLibraryPage(folder, files, exists, page, error) && page.ours;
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
                                 const std::vector<FolderOutcome>& outcomes, int albumFolders, bool partOfLibrary)
{
    LibraryOutcome outcome;
    outcome.page = LibraryPagePath(root);
    const std::vector<LibraryAlbum> albums = ListedAlbums(root, options, outcomes);
    LibraryState state;
    state.albumFolders = albumFolders;
    state.fingerprint = LibraryFingerprint(albums);
    auto decide = [&](std::string& error) {
        if (!LookAtLibraryPage(root, files, state.pageExists, state.page, error)) {
            return false;
        }
        state.partOfLibrary = !state.pageExists && partOfLibrary;
        outcome.action = DecideLibraryPage(state, options.removing);
        outcome.ours = state.page.ours;
        return true;
    };
    if (!decide(outcome.error)) {
        outcome.failed = true;
        return outcome;
    }
    const bool changes = outcome.action == LibraryAction::Write || outcome.action == LibraryAction::Update ||
        outcome.action == LibraryAction::Remove;
    if (options.dryRun || !changes) {
        return outcome;
    }
    // Under the hold it is looked at again: another run may have written or removed it meanwhile.
    FolderHold hold(files, root, outcome.error);
    if (!hold.Held() || !decide(outcome.error)) {
        outcome.failed = true;
        return outcome;
    }
    bool done = true;
    if (outcome.action == LibraryAction::Write || outcome.action == LibraryAction::Update) {
        done = files.Put(outcome.page, LibraryPageText(albums, state.fingerprint), state.pageExists, outcome.error);
    } else if (outcome.action == LibraryAction::Remove) {
        done = files.Remove(outcome.page, outcome.error);
    }
    outcome.failed = !done;
    outcome.ours = done ? outcome.action != LibraryAction::Remove : outcome.ours;
    return outcome;
}
