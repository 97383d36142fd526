// The page and its marker: the text of a folder page and of a shown page, the marker's fields and
// its hash, and what to do with a folder's page. One unit, since the page's text and the rules that
// read it back must change together.
#include "AlbumPage.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <initializer_list>

#include "FormatLine.h"
#include "LibraryPage.h"
#include "OwnFiles.h"
#include "TagText.h"

const char UserStyleSheetName[] = "tessaline.css";
const char PageDoctype[] =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">";

namespace {

std::string Hex64(uint64_t value)
{
    char text[17];
    snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

bool ParseHex64(const std::string& text, uint64_t& value)
{
    if (text.size() != 16) {
        return false;
    }
    value = 0;
    for (char c : text) {
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) {
            return false;
        }
        value = value << 4 | static_cast<uint64_t>(digit);
    }
    return true;
}

const char MarkerStart[] = "<!-- tessaline-pages ";
// A shown page's marker: no folder page's reader ever takes it for one of its pages.
const char ShownMarkerStart[] = "<!-- tessaline-shown ";

const char MarkerEnd[] = " -->";

const char LineEnd[] = "\r\n";

// The old engine knows no max-width: a cover is given a size in its tag, at most this wide, which
// fits the narrowest mini-browser.
const int CoverWidthLimit = 128;

// One style sheet for every width. The mini-browser's old engine (standards mode) knows no
// max-width, no generated content and no :nth-child, and skips a whole @media block with a width
// condition; so what it needs stands outside the block, and the block only refines: there the
// column stops at a readable width and is centred, and the cover grows beside the title. Rows are
// shaded by a class on every other row, which the old engine draws too, so that a time far to the
// right of its title on a wide window still reads as its own.
const char StyleSheet[] =
    "<style type=\"text/css\">\r\n"
    "body { margin: 6px; background: #ffffff; color: #202020; font-family: Tahoma, Verdana, Arial, sans-serif; "
    "font-size: 12px; }\r\n"
    "div.album { max-width: 46em; margin: 0 auto; }\r\n"
    "div.head { margin: 0 0 4px 0; }\r\n"
    "h1 { font-size: 15px; margin: 0 0 2px 0; word-wrap: break-word; }\r\n"
    "h2 { font-size: 12px; margin: 10px 0 2px 0; padding: 0 0 1px 0; color: #404040; word-wrap: break-word; "
    "border-bottom: 1px solid "
    "#d8d8d8; }\r\n"
    "h3 { font-size: 12px; font-weight: normal; font-style: italic; margin: 6px 0 2px 0; word-wrap: break-word; }\r\n"
    "p { margin: 0 0 2px 0; word-wrap: break-word; }\r\n"
    "p.cover { margin: 0 0 6px 0; }\r\n"
    "p.artist { font-weight: bold; }\r\n"
    "p.facts, p.total, p.format, span.artist, span.composer { color: #606060; }\r\n"
    "p.total { margin-top: 6px; }\r\n"
    "p.library { margin: 0 0 6px 0; }\r\n"
    "table { width: 100%; table-layout: fixed; border-collapse: collapse; margin: 2px 0; }\r\n"
    "td { vertical-align: top; padding: 2px 3px; word-wrap: break-word; }\r\n"
    "tr.shaded td { background: #f0f0f0; }\r\n"
    "td.number { width: 24px; text-align: right; color: #808080; }\r\n"
    "td.time { width: 44px; text-align: right; }\r\n"
    "@media screen and (min-width: 600px) {\r\n"
    "body { margin: 16px; font-size: 13px; }\r\n"
    "div.head { overflow: hidden; margin-bottom: 8px; }\r\n"
    "p.cover { float: left; margin: 0 16px 4px 0; }\r\n"
    "p.cover img { width: auto; height: auto; max-width: 240px; }\r\n"
    "h1 { font-size: 20px; margin-bottom: 4px; }\r\n"
    "h2, h3 { font-size: 13px; }\r\n"
    "td.number { width: 28px; }\r\n"
    "td.time { width: 52px; }\r\n"
    "}\r\n"
    "</style>\r\n";

// FNV-1a, 64 bits: a fingerprint of the inputs and a check of a page's text, not a secret. Fed in
// pieces, so that a page is hashed as it stands, without a copy.
struct Fnv64 {
    uint64_t hash = 14695981039346656037ull;
    void Add(const char* bytes, size_t length)
    {
        for (size_t at = 0; at < length; ++at) {
            hash ^= static_cast<unsigned char>(bytes[at]);
            hash *= 1099511628211ull;
        }
    }
};

// The line of `text` that starts at `at`: where it ends without its trailing blanks, in
// `trimmedEnd`, and where the line after it starts, in `next`. CR LF, LF and CR each end a line; the
// one rule of line ends for the marker's reader and the page's hash. False where the text ends before
// a line end, `next` then the text's end.
bool LineAt(const std::string& text, size_t at, size_t& trimmedEnd, size_t& next)
{
    size_t end = text.find_first_of("\r\n", at);
    const bool ended = end != std::string::npos;
    if (!ended) {
        end = text.size();
        next = end;
    } else {
        next = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? end + 2 : end + 1;
    }
    trimmedEnd = end;
    while (trimmedEnd > at && (text[trimmedEnd - 1] == ' ' || text[trimmedEnd - 1] == '\t')) {
        --trimmedEnd;
    }
    return ended;
}

// The second line of `bytes` without its line end and trailing blanks, with in `bodyStart` where
// the line after it starts; false where the text has no such line.
bool SecondLine(const std::string& bytes, std::string& line, size_t& bodyStart)
{
    size_t firstEnd = 0, secondStart = 0, secondEnd = 0;
    if (!LineAt(bytes, 0, firstEnd, secondStart) || !LineAt(bytes, secondStart, secondEnd, bodyStart)) {
        return false;
    }
    line = bytes.substr(secondStart, secondEnd - secondStart);
    return true;
}

// The fields of a marker line that begins with `start`, "" where it is none.
std::string MarkerFields(const std::string& line, const char* start)
{
    const size_t startLength = strlen(start), endLength = sizeof MarkerEnd - 1;
    if (line.compare(0, startLength, start) != 0 || line.size() < startLength + endLength ||
        line.compare(line.size() - endLength, endLength, MarkerEnd) != 0) {
        return "";
    }
    return line.substr(startLength, line.size() - startLength - endLength);
}

// `text` with every byte but an ASCII letter, digit, "." and "_" as "%XX": no blank, "=", "--" or
// ">" that would end a field or the comment.
std::string PercentEncoded(const std::string& text)
{
    static const char Digits[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
            byte == '.' || byte == '_') {
            encoded += static_cast<char>(byte);
        } else {
            encoded += '%';
            encoded += Digits[byte >> 4];
            encoded += Digits[byte & 15];
        }
    }
    return encoded;
}

int HexDigitValue(char digit)
{
    return digit >= '0' && digit <= '9' ? digit - '0'
        : digit >= 'A' && digit <= 'F'  ? digit - 'A' + 10
        : digit >= 'a' && digit <= 'f'  ? digit - 'a' + 10
                                        : -1;
}

}  // namespace

std::string PercentDecoded(const std::string& text)
{
    std::string decoded;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '%' && at + 2 < text.size() && HexDigitValue(text[at + 1]) >= 0 &&
            HexDigitValue(text[at + 2]) >= 0) {
            decoded += static_cast<char>(HexDigitValue(text[at + 1]) * 16 + HexDigitValue(text[at + 2]));
            at += 2;
        } else {
            decoded += text[at];
        }
    }
    return decoded;
}

namespace {

const char* const OpenDiscWords[] = {"", "alone", "beside"};

// The marker line of either kind, `start` its kind, with its line end.
std::string MarkerOfKind(const char* start, const Marker& marker)
{
    std::string line = start;
    line += "format=" + std::to_string(marker.version) + " fingerprint=" + Hex64(marker.fingerprint) +
        " hash=" + Hex64(marker.hash);
    if (!marker.ownCover.empty()) {
        line += " cover=" + LinkToFile(marker.ownCover);
    }
    const AlbumSummary& summary = marker.summary;
    if (!summary.title.empty()) {
        line += " title=" + PercentEncoded(summary.title);
    }
    if (!summary.artist.empty()) {
        line += " artist=" + PercentEncoded(summary.artist);
    }
    if (summary.disc > 0) {
        line += " disc=" + std::to_string(summary.disc);
    }
    if (summary.open != OpenDisc::No) {
        line += std::string(" open=") + OpenDiscWords[static_cast<int>(summary.open)];
    }
    if (summary.year > 0) {
        line += " year=" + std::to_string(summary.year);
    }
    if (summary.tracks > 0) {
        line += " tracks=" + std::to_string(summary.tracks);
    }
    if (summary.compilation) {
        line += " compilation=1";
    }
    if (!summary.cover.empty()) {
        line += " coverlink=" + PercentEncoded(summary.cover);
    }
    return line + MarkerEnd + LineEnd;
}

// A marker as read back: its fields, and which of those that every marker must have were there.
struct MarkerRead {
    Marker marker;
    bool haveFingerprint = false, haveHash = false, haveCover = false;
};

// Reads the marker line `line` of the kind `start`: false where it is no marker of that kind, or a
// field of it is no "key=value". The last of a field given twice counts; a key unknown here is
// passed over, for a later version's fields.
bool ReadMarkerOfKind(const std::string& line, const char* start, MarkerRead& read)
{
    const std::string fields = MarkerFields(line, start);
    if (fields.empty()) {
        return false;
    }
    size_t at = 0;
    while (at < fields.size()) {
        size_t end = fields.find(' ', at);
        std::string field = fields.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? fields.size() : end + 1;
        size_t equals = field.find('=');
        if (equals == std::string::npos) {
            return false;
        }
        std::string key = field.substr(0, equals), value = field.substr(equals + 1);
        if (key == "format") {
            read.marker.version = atoi(value.c_str());
        } else if (key == "fingerprint") {
            read.haveFingerprint = ParseHex64(value, read.marker.fingerprint);
        } else if (key == "hash") {
            read.haveHash = ParseHex64(value, read.marker.hash);
        } else if (key == "cover") {
            read.haveCover = true;
            read.marker.ownCover = value;
        } else if (key == "title") {
            read.marker.summary.title = PercentDecoded(value);
        } else if (key == "artist") {
            read.marker.summary.artist = PercentDecoded(value);
        } else if (key == "disc") {
            const int disc = atoi(value.c_str());
            read.marker.summary.disc = disc > 0 && disc <= 999 ? disc : 0;
        } else if (key == "year") {
            const int year = atoi(value.c_str());
            read.marker.summary.year = year > 0 && year <= 9999 ? year : 0;
        } else if (key == "tracks") {
            const int tracks = atoi(value.c_str());
            read.marker.summary.tracks = tracks > 0 && tracks <= 1000000 ? tracks : 0;
        } else if (key == "compilation") {
            read.marker.summary.compilation = value == "1";
        } else if (key == "coverlink") {
            read.marker.summary.cover = PercentDecoded(value);
        } else if (key == "open") {
            read.marker.summary.open = value == OpenDiscWords[static_cast<int>(OpenDisc::Beside)] ? OpenDisc::Beside
                : value == OpenDiscWords[static_cast<int>(OpenDisc::Alone)]                       ? OpenDisc::Alone
                                                                                                  : OpenDisc::No;
        }
    }
    return true;
}

}  // namespace

std::string MarkerLine(const Marker& marker)
{
    return MarkerOfKind(MarkerStart, marker);
}

std::string MarkerLineOfKind(const char* start, const Marker& marker)
{
    return MarkerOfKind(start, marker);
}

namespace {

// Each of `parts`, then each input by its name, size and write time, into `fnv`.
uint64_t FingerprintOf(std::initializer_list<const std::string*> parts, std::vector<InputFile> inputs)
{
    std::sort(inputs.begin(), inputs.end(), [](const InputFile& a, const InputFile& b) { return a.name < b.name; });
    Fnv64 fnv;
    auto add = [&fnv](const std::string& part) {
        fnv.Add(part.data(), part.size());
        fnv.Add("", 1);  // its NUL keeps "ab" + "c" apart from "a" + "bc"
    };
    for (const std::string* part : parts) {
        add(*part);
    }
    for (const InputFile& input : inputs) {
        add(input.name);
        add(std::to_string(input.size));
        add(std::to_string(input.writeTime));
    }
    return fnv.hash;
}

}  // namespace

uint64_t InputFingerprint(std::vector<InputFile> inputs, const std::string& folderName, const std::string& parentName,
                          const std::string& library)
{
    const std::string version = std::to_string(PageFormatVersion);
    return FingerprintOf({&version, &folderName, &parentName, &library}, std::move(inputs));
}

uint64_t InputsStamp(std::vector<InputFile> inputs)
{
    return FingerprintOf({}, std::move(inputs));
}

namespace {

// PageTextHash of the text from `at` on.
uint64_t TextHashFrom(const std::string& text, size_t at, int version)
{
    if (version < 2) {
        Fnv64 fnv;
        fnv.Add(text.data() + at, text.size() - at);
        return fnv.hash;
    }
    // The hash of the lines each with its trailing blanks left out and "\n" after it, up to the
    // last line that holds anything: empty lines count only where a line follows them.
    Fnv64 fnv;
    size_t emptyLines = 0;
    if (text.compare(at, 3, "\xEF\xBB\xBF") == 0) {
        at += 3;
    }
    while (at < text.size()) {
        size_t last = at, next = at;
        LineAt(text, at, last, next);
        if (last == at) {
            ++emptyLines;
        } else {
            for (; emptyLines > 0; --emptyLines) {
                fnv.Add("\n", 1);
            }
            fnv.Add(text.data() + at, last - at);
            fnv.Add("\n", 1);
        }
        at = next;
    }
    return fnv.hash;
}

}  // namespace

uint64_t PageTextHash(const std::string& text, int version)
{
    return TextHashFrom(text, 0, version);
}

namespace {

// The whole marker of the kind `start` on the second line of `bytes`, and where the text after it
// begins.
bool WholeMarkerOfPage(const std::string& bytes, const char* start, MarkerRead& read, size_t& bodyStart)
{
    std::string line;
    return SecondLine(bytes, line, bodyStart) && ReadMarkerOfKind(line, start, read) && read.marker.version >= 1 &&
        read.haveFingerprint && read.haveHash;
}

}  // namespace

bool ReadMarkerOfPage(const std::string& bytes, const char* start, int hashVersion, Marker& marker, bool& edited)
{
    size_t bodyStart = 0;
    MarkerRead read;
    if (!WholeMarkerOfPage(bytes, start, read, bodyStart)) {
        return false;
    }
    marker = read.marker;
    edited = TextHashFrom(bytes, bodyStart, hashVersion) != read.marker.hash;
    return true;
}

bool HasMarkerOfPage(const std::string& firstBytes, const char* start)
{
    size_t bodyStart = 0;
    MarkerRead read;
    return WholeMarkerOfPage(firstBytes, start, read, bodyStart);
}

PageOnDisk ReadPage(const std::string& bytes)
{
    PageOnDisk page;
    size_t bodyStart = 0;
    std::string line;
    if (!SecondLine(bytes, line, bodyStart)) {
        return page;
    }
    MarkerRead read;
    if (!ReadMarkerOfKind(line, MarkerStart, read) || read.marker.version < 1 || !read.haveFingerprint ||
        !read.haveHash) {
        return page;
    }
    // Only a name that the tool gives its own covers is ever acted on.
    const bool coverOfOurs = !read.haveCover || IsOwnCoverName(read.marker.ownCover);
    if (!coverOfOurs) {
        read.marker.ownCover.clear();
    }
    page.ours = true;
    page.marker = read.marker;
    page.foreignCover = !coverOfOurs;
    page.edited = !coverOfOurs || TextHashFrom(bytes, bodyStart, read.marker.version) != read.marker.hash;
    return page;
}

FolderAction DecideFolder(const FolderState& state, bool removing)
{
    if (!state.pageExists) {
        return state.hasAudio && !removing ? FolderAction::Write : FolderAction::None;
    }
    if (!state.page.ours || state.page.edited || state.pageProtected) {
        return state.hasAudio || state.page.ours ? FolderAction::Keep : FolderAction::None;
    }
    if (removing || !state.hasAudio) {
        return FolderAction::Remove;
    }
    // A page of an older format is made anew, as one whose inputs changed; so is one whose cover
    // has gone.
    bool current = state.page.marker.version == PageFormatVersion &&
        state.page.marker.fingerprint == state.fingerprint && !state.ownCoverMissing;
    return current ? FolderAction::UpToDate : FolderAction::Update;
}

std::string TitleUnderWork(const std::string& title, const std::string& work)
{
    if (work.empty() || title.size() <= work.size() || title.compare(0, work.size(), work) != 0) {
        return title;
    }
    static const char* const Separators[] = {": ", " - ", " \xE2\x80\x93 "};  // the last with an en dash
    for (const char* separator : Separators) {
        const size_t length = strlen(separator);
        if (title.compare(work.size(), length, separator) == 0 && title.size() > work.size() + length) {
            return title.substr(work.size() + length);
        }
    }
    return title;
}

KeptBecause WhyKept(const FolderState& state)
{
    if (!state.pageExists || (!state.hasAudio && !state.page.ours)) {
        return KeptBecause::NotKept;  // as DecideFolder keeps none there
    }
    if (state.pageIsFolder) {
        return KeptBecause::NotAPage;
    }
    if (!state.page.ours) {
        return KeptBecause::UsersPage;
    }
    if (state.pageProtected) {
        return KeptBecause::Protected;
    }
    if (state.page.foreignCover) {
        return KeptBecause::ForeignCover;
    }
    return state.page.edited ? KeptBecause::Edited : KeptBecause::NotKept;
}

const char* KeptReasonText(KeptBecause why)
{
    switch (why) {
    case KeptBecause::NotAPage:
        return "not a page: a folder named index.html";
    case KeptBecause::UsersPage:
        return "a page that this program did not make";
    case KeptBecause::Protected:
        return "a page of ours made read-only or hidden";
    case KeptBecause::ForeignCover:
        return "its marker names a cover that is not ours";
    case KeptBecause::Edited:
        return "a page of ours edited since";
    case KeptBecause::NotKept:
        break;
    }
    return "";
}

namespace {

// The page's text after its marker line; `coverSource` is the cover's address as it stands in the
// page, not yet escaped for HTML.
std::string PageBody(const AlbumFacts& album, const CoverImage* cover, const std::string& coverSource,
                     const LibraryLink& library = LibraryLink())
{
    std::string body;
    body += "<html>\r\n<head>\r\n";
    body += "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n";
    std::string heading = album.title + (album.disc > 0 ? " (Disc " + std::to_string(album.disc) + ")" : "");
    body += "<title>" + EscapeHtml(heading) + "</title>\r\n";
    body += StyleSheet;
    const bool byAddress = !library.pageAddress.empty();
    const std::string styleSheet = byAddress ? library.styleSheetAddress
        : library.inLibrary                  ? library.prefix + UserStyleSheetName
                                             : std::string();
    const std::string libraryPage = byAddress ? library.pageAddress
        : library.inLibrary                   ? library.prefix + LibraryPageName
                                              : std::string();
    if (!styleSheet.empty()) {
        // The user's own look after ours; the engine ignores a link that fails.
        body += "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + EscapeHtml(styleSheet) + "\">\r\n";
    }
    body += "</head>\r\n<body>\r\n<div class=\"album\">\r\n";
    if (!libraryPage.empty()) {
        body += "<p class=\"library\"><a href=\"" + EscapeHtml(libraryPage) + "\">All albums</a></p>\r\n";
    }
    body += "<div class=\"head\">\r\n";
    if (cover != nullptr) {
        int width = cover->width, height = cover->height;
        if (width > CoverWidthLimit || width <= 0 || height <= 0) {
            height = width > 0 && height > 0 ? height * CoverWidthLimit / width : CoverWidthLimit;
            width = CoverWidthLimit;
        }
        body += "<p class=\"cover\"><img src=\"" + EscapeHtml(coverSource) + "\" width=\"" +
            std::to_string(width) + "\" height=\"" + std::to_string(height > 0 ? height : 1) + "\" alt=\"\"></p>\r\n";
    }
    body += "<h1>" + EscapeHtml(album.title) + "</h1>\r\n";
    if (!album.artist.empty()) {
        body += "<p class=\"artist\">" + EscapeHtml(album.artist) + "</p>\r\n";
    }
    if (!album.composer.empty()) {
        body += "<p class=\"composer\">Composer: " + EscapeHtml(album.composer) + "</p>\r\n";
    }
    std::string facts;
    if (album.year > 0) {
        facts = std::to_string(album.year);
        if (album.reissueYear > 0) {
            facts += ", reissued " + std::to_string(album.reissueYear);
        }
    }
    if (!album.genre.empty()) {
        facts += (facts.empty() ? "" : ", ") + EscapeHtml(album.genre);
    }
    if (!facts.empty()) {
        body += "<p class=\"facts\">" + facts + "</p>\r\n";
    }
    body += "</div>\r\n";
    // A folder of one disc names it above its tracks, where an album of several names each of its.
    if (album.disc > 0) {
        body += "<h2 class=\"disc\">" + EscapeHtml(DiscHeading(album, album.disc)) + "</h2>\r\n";
    }
    int shownDisc = -1;
    std::string shownWork;
    bool tableOpen = false;
    int rowInTable = 0;
    auto closeTable = [&] {
        if (tableOpen) {
            body += "</table>\r\n";
            tableOpen = false;
        }
    };
    for (const AlbumTrack& track : album.tracks) {
        if (!album.discs.empty() && track.disc != shownDisc) {
            closeTable();
            shownDisc = track.disc;
            shownWork.clear();
            body += "<h2 class=\"disc\">" +
                (track.disc > 0 ? EscapeHtml(DiscHeading(album, track.disc)) : std::string("Other tracks")) +
                "</h2>\r\n";
        }
        // The tracks of one work in a row stand under its name, as a disc's under its heading.
        if (track.work != shownWork) {
            closeTable();
            shownWork = track.work;
            if (!track.work.empty()) {
                body += "<h3 class=\"work\">" + EscapeHtml(track.work) + "</h3>\r\n";
            }
        }
        if (!tableOpen) {
            body += "<table class=\"tracks\">\r\n";
            tableOpen = true;
            rowInTable = 0;
        }
        body += ++rowInTable % 2 == 0 ? "<tr class=\"shaded\">" : "<tr>";
        body += "<td class=\"number\">" + EscapeHtml(track.number) + "</td><td class=\"title\">" +
            EscapeHtml(TitleUnderWork(track.title, track.work));
        if (!track.artist.empty()) {
            body += "<br><span class=\"artist\">" + EscapeHtml(track.artist) + "</span>";
        }
        if (!track.composer.empty()) {
            body += "<br><span class=\"composer\">" + EscapeHtml(track.composer) + "</span>";
        }
        body += "</td><td class=\"time\">" + FormatDuration(track.durationSeconds) + "</td></tr>\r\n";
    }
    closeTable();
    size_t count = album.tracks.size();
    body += "<p class=\"total\">" + std::to_string(count) + (count == 1 ? " track" : " tracks");
    if (album.totalSeconds > 0) {
        body += ", " + FormatDuration(album.totalSeconds);
    }
    body += "</p>\r\n";
    if (!album.formatLine.empty()) {
        body += "<p class=\"format\">" + EscapeHtml(album.formatLine) + "</p>\r\n";
    }
    body += "</div>\r\n</body>\r\n</html>\r\n";
    return body;
}

}  // namespace

std::string PageText(const AlbumFacts& album, const CoverImage* cover, const std::string& ownCover,
                     uint64_t fingerprint, const LibraryLink& library)
{
    std::string body = PageBody(
        album, cover, cover != nullptr ? cover->linkPrefix + LinkToFile(cover->fileName) : std::string(), library);
    Marker marker;
    marker.version = PageFormatVersion;
    marker.fingerprint = fingerprint;
    marker.hash = PageTextHash(body, PageFormatVersion);
    marker.ownCover = ownCover;
    marker.summary = SummaryOf(album, cover);
    // The body's own room takes the lines before it: a page of 40,000 tracks is held once.
    body.insert(0, std::string(PageDoctype) + LineEnd + MarkerLine(marker));
    return body;
}

AlbumSummary SummaryOf(const AlbumFacts& album, const CoverImage* cover)
{
    AlbumSummary summary;
    summary.title = album.title;
    summary.artist = album.artist;
    summary.disc = album.disc > 0 ? album.disc : album.openDisc;
    summary.open = album.openDisc == 0 ? OpenDisc::No : album.disc > 0 ? OpenDisc::Beside : OpenDisc::Alone;
    summary.year = album.year;
    summary.tracks = static_cast<int>(album.tracks.size());
    summary.compilation = album.compilation;
    summary.cover = cover != nullptr ? cover->linkPrefix + LinkToFile(cover->fileName) : std::string();
    return summary;
}

std::string ShownPageText(const AlbumFacts& album, const CoverImage* cover, const std::string& coverAddress,
                          const ShownMarker& marker, const LibraryLink& library)
{
    const std::string body = PageBody(album, cover, cover != nullptr ? coverAddress : std::string(), library);
    Marker fields;
    fields.version = PageFormatVersion;
    fields.fingerprint = marker.fingerprint;
    fields.hash = PageTextHash(body, PageFormatVersion);
    fields.ownCover = marker.ownCover;
    return std::string(PageDoctype) + LineEnd + MarkerOfKind(ShownMarkerStart, fields) + body;
}

bool ReadShownPage(const std::string& bytes, ShownMarker& marker)
{
    size_t bodyStart = 0;
    std::string line;
    if (!SecondLine(bytes, line, bodyStart)) {
        return false;
    }
    MarkerRead read;
    marker = ShownMarker();
    if (!ReadMarkerOfKind(line, ShownMarkerStart, read)) {
        return false;
    }
    marker.fingerprint = read.marker.fingerprint;
    marker.ownCover = read.marker.ownCover;
    // The hash catches a page whose body is no longer the one written (damaged, or replaced under
    // its first lines), never a forger, who can compute it: the folder of the user's own keeps
    // others out.
    return read.marker.version == PageFormatVersion && read.haveFingerprint && read.haveHash &&
        TextHashFrom(bytes, bodyStart, PageFormatVersion) == read.marker.hash;
}
