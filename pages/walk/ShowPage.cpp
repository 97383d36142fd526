// The page maker's --show job: one album folder's page, made for the mini-browser in the user's own folder.
#include "LibraryWalk.h"

#include "FolderWork.h"
#include "LibraryWork.h"
#include "OwnFiles.h"
#include "ShownPages.h"
#include "TagText.h"

ShowResult ShowAlbumPage(const std::wstring& folder, const std::wstring& page, FileLayer& files, TagReader& tags,
                         AddressOfPath addressOf, const LibraryLink& library, std::string& error)
{
    const std::wstring pageFolder = ListedParent(page);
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
    // The folder's inputs, the folder itself (two folders of one name never share a page) and its
    // links to its library.
    ShownMarker marker;
    marker.fingerprint = look.state.fingerprint ^
        InputFingerprint({}, Utf8FromWide(folder), "shown", library.pageAddress + " " + library.styleSheetAddress);

    // The shown pages' folder is held while a run looks at its page there and while it writes and
    // keeps the bound, never while it reads the tags: two runs at once never take each other's page.
    std::vector<FolderEntry> beside;
    {
        FolderHold hold(files, pageFolder, error);
        if (!hold.Held() || !files.List(pageFolder, beside, error)) {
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
            return files.Touch(page, error) ? ShowResult::UpToDate : ShowResult::Failed;
        }
    }

    AlbumFacts album;
    CoverImage cover;
    std::string coverBytes, coverAddress, ignored;
    bool haveCover = work.GatherPage(look.found, album, cover, coverBytes);
    if (haveCover && !cover.fileName.empty()) {
        // The folder's own image, where the engine can open it there; else a copy.
        std::wstring imagePath;
        uint64_t imageSize = 0;
        std::wstring imageFolder = folder;
        const std::vector<FolderFile>* images = &look.found.images;
        for (const ImagePlace& place : look.found.otherImages) {
            if (!cover.linkPrefix.empty() && place.link == cover.linkPrefix) {
                imageFolder = place.folder;
                images = &place.images;
            }
        }
        for (const FolderFile& image : *images) {
            if (image.name == cover.fileName) {
                imagePath = Join(imageFolder, image.entry.name);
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
    FolderHold hold(files, pageFolder, error);
    if (!hold.Held()) {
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
    const std::string text = ShownPageText(album, haveCover ? &cover : nullptr, coverAddress, marker, library);
    if (!files.Put(page, text, true, error)) {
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
    return ShowResult::Written;
}

LibraryLink ShownLibraryLink(const std::wstring& folder, const std::function<std::vector<std::wstring>()>& recorded,
                             FileLayer& files, AddressOfPath addressOf,
                             bool (*sameName)(const std::wstring&, const std::wstring&),
                             bool (*ownedByTheUser)(const std::wstring& folder))
{
    LibraryLink link;
    // The folders at or above it that hold a library page, the nearest first: a folder played
    // without a page of its own mostly lies in none, and the record is then never read.
    std::vector<std::wstring> withPages;
    for (std::wstring above = folder; !above.empty(); above = ListedParent(above)) {
        if (LibraryPageOfOurs(above, files)) {
            withPages.push_back(above);
        }
    }
    if (withPages.empty()) {
        return link;
    }
    // The nearest that the record names, as `folder` names it, which may differ in letter case.
    // Named with or without a backslash at its end ("M:\Music\" is "M:\Music"; a drive's root keeps it).
    auto listed = [](std::wstring name) {
        while (name.size() > 1 && name.back() == L'\\' && name[name.size() - 2] != L':') {
            name.pop_back();
        }
        return name;
    };
    const std::vector<std::wstring> known = recorded();
    std::wstring nearest;
    for (const std::wstring& candidate : withPages) {
        for (const std::wstring& named : known) {
            if (nearest.empty() && sameName(listed(candidate), listed(named))) {
                nearest = listed(candidate);
            }
        }
    }
    if (nearest.empty()) {
        return link;
    }
    link.pageAddress = addressOf(Join(nearest, WideFromAscii(LibraryPageName)));
    if (!link.pageAddress.empty() && ownedByTheUser(nearest)) {
        link.styleSheetAddress = addressOf(Join(nearest, WideFromAscii(UserStyleSheetName)));
    }
    return link;
}
