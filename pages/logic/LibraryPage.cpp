// The library page and its marker: its text, and the rules that read it back.
#include "LibraryPage.h"

#include <algorithm>
#include <map>

#include "AlbumPage.h"
#include "AsciiCase.h"
#include "LibraryOrder.h"
#include "TagText.h"

const char LibraryPageName[] = "tessaline-library.html";
const char ThumbnailsFolderName[] = "tessaline-thumbnails";

namespace {

const char LibraryMarkerStart[] = "<!-- tessaline-library ";
const char LineEnd[] = "\r\n";

// The library page's text is hashed by lines, as an album page's of format 2 on: an editor's save
// of the page unchanged leaves it unedited.
const int LibraryHashVersion = 2;

// The album page's look, for a page of many short lines: the old engine needs all of it but the
// @media block, which only centres the column where the engine knows max-width.
const char StyleSheet[] =
    "<style type=\"text/css\">\r\n"
    "body { margin: 6px; background: #ffffff; color: #202020; font-family: Tahoma, Verdana, Arial, sans-serif; "
    "font-size: 12px; }\r\n"
    "div.library { max-width: 46em; margin: 0 auto; }\r\n"
    "h1 { font-size: 15px; margin: 0 0 2px 0; }\r\n"
    "h2 { font-size: 12px; margin: 10px 0 2px 0; padding: 0 0 1px 0; color: #404040; word-wrap: break-word; "
    "border-bottom: 1px solid #d8d8d8; }\r\n"
    "p { margin: 0 0 2px 0; word-wrap: break-word; }\r\n"
    "p.count { color: #606060; }\r\n"
    "p.letters { margin: 6px 0; line-height: 20px; }\r\n"
    "p.letters a { padding: 0 3px; }\r\n"
    "ul.albums { list-style: none; margin: 0; padding: 0; }\r\n"
    "ul.albums li { padding: 2px 3px; word-wrap: break-word; }\r\n"
    // Each small cover floats left of its title; the next entry, and the next heading, begin below.
    "ul.albums li.cover { clear: left; }\r\n"
    "h2 { clear: left; }\r\n"
    "img.cover, span.nocover { float: left; margin: 0 6px 2px 0; border: 0; }\r\n"
    "img.cover { -ms-interpolation-mode: bicubic; }\r\n"
    "span.nocover { width: 48px; height: 48px; background: #eeeeee; }\r\n"
    "span.year { color: #606060; }\r\n"
    "@media screen and (min-width: 600px) {\r\n"
    "body { margin: 16px; font-size: 13px; }\r\n"
    "h1 { font-size: 20px; margin-bottom: 4px; }\r\n"
    "h2 { font-size: 13px; }\r\n"
    "}\r\n"
    "</style>\r\n";

// FNV-1a, 64 bits: a fingerprint, not a secret.
struct Fnv64 {
    uint64_t hash = 14695981039346656037ull;
    void Add(const std::string& part)
    {
        for (const char c : part) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ull;
        }
        hash *= 1099511628211ull;  // a NUL after each part keeps "ab" + "c" apart from "a" + "bc"
    }
};

bool IsPlainPath(const std::vector<std::string>& path)
{
    return !path.empty() && std::all_of(path.begin(), path.end(), [](const std::string& name) {
        return !name.empty() && name != "." && name != ".." && IsPlainFileName(name);
    });
}

// The groups of the page, in their order: each artist's albums, then those without an artist, then
// the compilations.
struct Group {
    std::string heading;
    std::string letter;  // GroupOf the heading, "" for the last two groups
    std::vector<const LibraryAlbum*> albums;
};

bool AlbumSortsBefore(const LibraryAlbum* a, const LibraryAlbum* b)
{
    // An artist's albums by year, those without one last; a compilation's by title alone.
    if (!a->compilation && a->year != b->year) {
        return a->year != 0 && (b->year == 0 || a->year < b->year);
    }
    if (a->title != b->title) {
        return SortsBefore(a->title, b->title);
    }
    return a->path < b->path;
}

std::vector<Group> GroupsOf(const std::vector<LibraryAlbum>& albums)
{
    std::vector<const LibraryAlbum*> byArtist, unknown, compilations;
    for (const LibraryAlbum& album : albums) {
        (album.compilation ? compilations : album.artist.empty() ? unknown : byArtist).push_back(&album);
    }
    std::stable_sort(byArtist.begin(), byArtist.end(), [](const LibraryAlbum* a, const LibraryAlbum* b) {
        return a->artist != b->artist && SortsBefore(a->artist, b->artist);
    });
    std::vector<Group> groups;
    for (const LibraryAlbum* album : byArtist) {
        if (groups.empty() || groups.back().heading != album->artist) {
            groups.push_back({album->artist, GroupOf(album->artist), {}});
        }
        groups.back().albums.push_back(album);
    }
    if (!unknown.empty()) {
        groups.push_back({"Unknown artist", "", unknown});
    }
    if (!compilations.empty()) {
        groups.push_back({"Various Artists", "", compilations});
    }
    for (Group& group : groups) {
        std::sort(group.albums.begin(), group.albums.end(), AlbumSortsBefore);
    }
    return groups;
}

std::string Counted(int count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string LibraryBody(const std::vector<LibraryAlbum>& albums)
{
    const std::vector<Group> groups = GroupsOf(albums);
    int tracks = 0;
    bool withCovers = false;
    for (const LibraryAlbum& album : albums) {
        tracks += album.tracks;
        withCovers = withCovers || !album.thumbnail.empty();
    }
    std::string body = "<html>\r\n<head>\r\n";
    body += "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n";
    body += "<title>All albums</title>\r\n";
    body += StyleSheet;
    // The user's own look after ours, beside the page; the engine ignores a link that fails.
    body += std::string("<link rel=\"stylesheet\" type=\"text/css\" href=\"") + UserStyleSheetName + "\">\r\n";
    body += "</head>\r\n<body>\r\n<div class=\"library\">\r\n<h1>All albums</h1>\r\n";
    body += "<p class=\"count\">" + Counted(static_cast<int>(albums.size()), "album", "albums") + ", " +
        Counted(tracks, "track", "tracks") + "</p>\r\n";
    // The line of letters: each letter once, at its first group; the last two groups by their names.
    std::string letters, lastLetter;
    for (size_t at = 0; at < groups.size(); ++at) {
        const Group& group = groups[at];
        const std::string shown = group.letter.empty() ? group.heading : group.letter;
        if (shown.empty() || (!group.letter.empty() && group.letter == lastLetter)) {
            continue;
        }
        lastLetter = group.letter;
        letters += (letters.empty() ? "" : " ") + std::string("<a href=\"#g") + std::to_string(at) + "\">" +
            EscapeHtml(shown) + "</a>";
    }
    if (!letters.empty()) {
        body += "<p class=\"letters\">" + letters + "</p>\r\n";
    }
    for (size_t at = 0; at < groups.size(); ++at) {
        const Group& group = groups[at];
        body += "<h2 class=\"artist\" id=\"g" + std::to_string(at) + "\">" + EscapeHtml(group.heading) + "</h2>\r\n";
        body += "<ul class=\"albums\">\r\n";
        for (const LibraryAlbum* album : group.albums) {
            const std::string link = LinkToAlbum(*album);
            std::string title = EscapeHtml(album->title.empty() ? album->path.back() : album->title);
            if (withCovers && album->thumbnail.empty()) {
                title.insert(0, "<span class=\"nocover\"></span>");
            } else if (withCovers) {
                // Shown at half its size: the page's width and height are what it takes on screen.
                // A newer engine loads it only as it comes near the window, so that a page of
                // thousands of albums is ready at once; the old engine ignores the attribute.
                title.insert(0, std::string("<img class=\"cover\" src=\"") + ThumbnailsFolderName + "/" +
                                    LinkToFile(album->thumbnail) + "\" width=\"" +
                                    std::to_string((album->thumbnailWidth + 1) / 2) + "\" height=\"" +
                                    std::to_string((album->thumbnailHeight + 1) / 2) +
                                    "\" alt=\"\" loading=\"lazy\">");
            }
            body += withCovers ? "<li class=\"cover\">" : "<li>";
            body += link.empty() ? title : "<a href=\"" + EscapeHtml(link) + "\">" + title + "</a>";
            if (album->year > 0) {
                body += " <span class=\"year\">" + std::to_string(album->year) + "</span>";
            }
            body += "</li>\r\n";
        }
        body += "</ul>\r\n";
    }
    body += "</div>\r\n</body>\r\n</html>\r\n";
    return body;
}

}  // namespace

std::vector<LibraryAlbum> LibraryAlbumsOf(const std::vector<ListedFolder>& folders)
{
    // One entry for each album: a disc folder joins the entry of a disc of its album beside it.
    std::vector<LibraryAlbum> albums;
    std::map<std::vector<std::string>, size_t> discEntries;  // parent's path, title, artist: its entry
    std::vector<int> firstDisc;  // of each entry, the disc that its link goes to (0 for no disc folder)
    for (const ListedFolder& folder : folders) {
        const LibraryAlbum& album = folder.album;
        std::vector<std::string> key;
        if (folder.disc > 0 && !album.path.empty()) {
            key.assign(album.path.begin(), album.path.end() - 1);
            key.push_back(std::string("\0", 1) + album.title);
            key.push_back(album.artist);
            auto known = discEntries.find(key);
            if (known != discEntries.end()) {
                LibraryAlbum& entry = albums[known->second];
                entry.tracks += album.tracks;
                entry.compilation = entry.compilation || album.compilation;
                if (album.year > 0 && (entry.year == 0 || album.year < entry.year)) {
                    entry.year = album.year;
                }
                // Its cover is its first disc's, else the first that a disc has.
                const bool firstSoFar = folder.disc < firstDisc[known->second];
                if (!album.coverPath.empty() && (firstSoFar || entry.coverPath.empty())) {
                    entry.coverPath = album.coverPath;
                    entry.coverStamp = album.coverStamp;
                }
                if (firstSoFar) {
                    firstDisc[known->second] = folder.disc;
                    entry.path = album.path;
                    entry.address = album.address;
                }
                continue;
            }
            discEntries[key] = albums.size();
        }
        albums.push_back(album);
        firstDisc.push_back(folder.disc);
    }
    return albums;
}

bool CoverPathOf(const std::vector<std::string>& folderPath, const std::string& coverLink,
                 std::vector<std::string>& coverPath)
{
    coverPath = folderPath;
    if (coverPath.size() == 1 && coverPath[0] == ".") {
        coverPath.clear();  // the library's own folder
    }
    size_t at = 0;
    while (at <= coverLink.size()) {
        const size_t end = std::min(coverLink.find('/', at), coverLink.size());
        const std::string name = PercentDecoded(coverLink.substr(at, end - at));
        if (name == "..") {
            if (coverPath.empty()) {
                return false;
            }
            coverPath.pop_back();
        } else if (name.empty() || name == "." || name.find_first_of("\\/:") != std::string::npos ||
                   name.find('\0') != std::string::npos) {
            return false;
        } else {
            coverPath.push_back(name);
        }
        at = end + 1;
    }
    return !coverPath.empty();
}

namespace {

const char ThumbnailEnd[] = ".jpg";

}  // namespace

std::string ThumbnailKey(const LibraryAlbum& album)
{
    if (album.coverPath.empty()) {
        return "";
    }
    Fnv64 fnv;
    for (const std::vector<std::string>* path : {&album.path, &album.coverPath}) {
        fnv.Add(std::to_string(path->size()));
        for (const std::string& name : *path) {
            fnv.Add(name);
        }
    }
    fnv.Add(album.coverStamp);
    static const char Digits[] = "0123456789abcdef";
    std::string key;
    for (int shift = 60; shift >= 0; shift -= 4) {
        key += Digits[fnv.hash >> shift & 15];
    }
    return key;
}

std::string ThumbnailFileName(const std::string& key, int width, int height)
{
    return key + "-" + std::to_string(width) + "x" + std::to_string(height) + ThumbnailEnd;
}

bool ReadThumbnailName(const std::string& name, std::string& key, int& width, int& height)
{
    const std::string folded = LowerAscii(name);
    const size_t KeyLength = 16, EndLength = sizeof ThumbnailEnd - 1;
    if (folded.size() < KeyLength + 4 + EndLength || folded.find_first_not_of("0123456789abcdef") != KeyLength ||
        folded[KeyLength] != '-' || folded.compare(folded.size() - EndLength, EndLength, ThumbnailEnd) != 0) {
        return false;
    }
    // Its size: one to three digits each, as a small cover's are.
    const std::string size = folded.substr(KeyLength + 1, folded.size() - KeyLength - 1 - EndLength);
    const size_t by = size.find('x');
    auto number = [](const std::string& digits, int& value) {
        if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos ||
            digits[0] == '0') {
            return false;
        }
        value = std::stoi(digits);
        return true;
    };
    if (by == std::string::npos || !number(size.substr(0, by), width) || !number(size.substr(by + 1), height)) {
        return false;
    }
    key = folded.substr(0, KeyLength);
    return true;
}

void TakeThumbnails(std::vector<LibraryAlbum>& albums, const std::vector<std::string>& names)
{
    std::map<std::string, const std::string*> byKey;
    for (const std::string& name : names) {
        std::string key;
        int width = 0, height = 0;
        if (ReadThumbnailName(name, key, width, height)) {
            byKey.emplace(key, &name);
        }
    }
    for (LibraryAlbum& album : albums) {
        album.thumbnail.clear();
        auto found = byKey.find(ThumbnailKey(album));
        std::string key;
        if (found != byKey.end() &&
            ReadThumbnailName(*found->second, key, album.thumbnailWidth, album.thumbnailHeight)) {
            album.thumbnail = *found->second;
        }
    }
}

std::vector<std::string> StaleThumbnails(const std::vector<std::string>& names, const std::vector<LibraryAlbum>& albums)
{
    std::vector<std::string> borne;
    for (const LibraryAlbum& album : albums) {
        if (!album.thumbnail.empty()) {
            borne.push_back(LowerAscii(album.thumbnail));
        }
    }
    std::sort(borne.begin(), borne.end());
    std::vector<std::string> stale;
    for (const std::string& name : names) {
        std::string key;
        int width = 0, height = 0;
        if (ReadThumbnailName(name, key, width, height) &&
            !std::binary_search(borne.begin(), borne.end(), LowerAscii(name))) {
            stale.push_back(name);
        }
    }
    return stale;
}

std::string LinkToAlbum(const LibraryAlbum& album)
{
    if (IsPlainPath(album.path)) {
        std::string link;
        for (const std::string& name : album.path) {
            link += LinkToFile(name) + "/";
        }
        return link + "index.html";
    }
    return album.address;
}

uint64_t LibraryFingerprint(std::vector<LibraryAlbum> albums)
{
    std::sort(albums.begin(), albums.end(),
              [](const LibraryAlbum& a, const LibraryAlbum& b) { return a.path < b.path; });
    Fnv64 fnv;
    fnv.Add(std::to_string(LibraryPageFormatVersion));
    for (const LibraryAlbum& album : albums) {
        fnv.Add(std::to_string(album.path.size()));
        for (const std::string& name : album.path) {
            fnv.Add(name);
        }
        fnv.Add(LinkToAlbum(album));  // an address only where the page links by it
        fnv.Add(album.title);
        fnv.Add(album.artist);
        fnv.Add(std::to_string(album.year) + " " + std::to_string(album.tracks) + (album.compilation ? " c" : ""));
        fnv.Add(album.thumbnail);
    }
    return fnv.hash;
}

std::string LibraryPageText(std::vector<LibraryAlbum> albums, uint64_t fingerprint)
{
    std::string body = LibraryBody(albums);
    Marker marker;
    marker.version = LibraryPageFormatVersion;
    marker.fingerprint = fingerprint;
    marker.hash = PageTextHash(body, LibraryHashVersion);
    body.insert(0, std::string(PageDoctype) + LineEnd + MarkerLineOfKind(LibraryMarkerStart, marker));
    return body;
}

LibraryAction DecideLibraryPage(const LibraryState& state, bool removing)
{
    if (state.pageExists) {
        if (!state.page.ours || state.page.edited) {
            return LibraryAction::Keep;
        }
        if (removing) {
            return LibraryAction::Remove;
        }
        return state.page.version == LibraryPageFormatVersion && state.page.fingerprint == state.fingerprint
            ? LibraryAction::UpToDate
            : LibraryAction::Update;
    }
    return !removing && !state.partOfLibrary && state.albumFolders > 1 ? LibraryAction::Write : LibraryAction::None;
}

LibraryPageOnDisk ReadLibraryPage(const std::string& bytes)
{
    LibraryPageOnDisk page;
    Marker marker;
    bool edited = false;
    if (!ReadMarkerOfPage(bytes, LibraryMarkerStart, LibraryHashVersion, marker, edited)) {
        return page;
    }
    page.ours = true;
    page.edited = edited;
    page.version = marker.version;
    page.fingerprint = marker.fingerprint;
    return page;
}

bool StartsAsLibraryPage(const std::string& firstBytes)
{
    return HasMarkerOfPage(firstBytes, LibraryMarkerStart);
}
