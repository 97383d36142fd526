#include "PageModel.h"

#include "OwnFiles.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <map>

namespace {

// The longest tag text that a page shows: titles and names longer than that are no one's.
const size_t TagTextCharacters = 200;

const char ReplacementCharacter[] = "\xEF\xBF\xBD";

void AppendUtf8(std::string& text, uint32_t code)
{
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The code point that starts at `at`, and its length in bytes; 0 for an invalid sequence (an
// overlong form, a surrogate, past U+10FFFF, or cut short), whose first byte is then skipped.
size_t DecodeUtf8(const std::string& text, size_t at, uint32_t& code)
{
    unsigned char first = static_cast<unsigned char>(text[at]);
    size_t length;
    uint32_t least;
    if (first < 0x80) {
        code = first;
        return 1;
    } else if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        least = 0x80;
        code = first & 0x1F;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        least = 0x800;
        code = first & 0x0F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        least = 0x10000;
        code = first & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size()) {
        return 0;
    }
    for (size_t next = 1; next < length; ++next) {
        unsigned char byte = static_cast<unsigned char>(text[at + next]);
        if ((byte & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (byte & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string Trimmed(const std::string& text)
{
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return "";
    }
    size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// The value that most of `values` carry, ties going to the one seen first; "" where none does.
std::string MostCommon(const std::vector<std::string>& values)
{
    std::map<std::string, int> counts;
    for (const std::string& value : values) {
        if (!value.empty()) {
            ++counts[value];
        }
    }
    std::string best;
    int bestCount = 0;
    for (const std::string& value : values) {
        if (!value.empty() && counts[value] > bestCount) {
            best = value;
            bestCount = counts[value];
        }
    }
    return best;
}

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

const char Doctype[] = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">";
const char MarkerStart[] = "<!-- tessaline-pages ";
const char MarkerEnd[] = " -->";
const char LineEnd[] = "\r\n";

// The old engine knows no max-width: a cover is given a size in its tag, at most this wide.
const int CoverWidthLimit = 128;

const char StyleSheet[] =
    "<style type=\"text/css\">\r\n"
    "body { margin: 6px; background: #ffffff; color: #202020; font-family: Tahoma, Verdana, Arial, sans-serif; "
    "font-size: 12px; }\r\n"
    "h1 { font-size: 15px; margin: 0 0 2px 0; word-wrap: break-word; }\r\n"
    "h2 { font-size: 12px; margin: 8px 0 2px 0; color: #505050; }\r\n"
    "p { margin: 0 0 2px 0; word-wrap: break-word; }\r\n"
    "p.cover { margin: 0 0 6px 0; }\r\n"
    "p.artist { font-weight: bold; }\r\n"
    "p.facts, p.total, span.artist { color: #606060; }\r\n"
    "table { width: 100%; table-layout: fixed; border-collapse: collapse; margin: 2px 0; }\r\n"
    "td { vertical-align: top; padding: 1px 2px; word-wrap: break-word; }\r\n"
    "td.number { width: 22px; text-align: right; color: #808080; }\r\n"
    "td.time { width: 44px; text-align: right; }\r\n"
    "</style>\r\n";

std::string Decimal(int value)
{
    return std::to_string(value);
}

// FNV-1a, 64 bits: a fingerprint of the inputs and a check of a page's text, not a secret.
uint64_t Hash64(const std::string& bytes)
{
    uint64_t hash = 14695981039346656037ull;
    for (char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

std::string MarkerLine(const Marker& marker)
{
    std::string line = MarkerStart;
    line += "format=" + Decimal(marker.version) + " fingerprint=" + Hex64(marker.fingerprint) +
        " hash=" + Hex64(marker.hash);
    if (!marker.ownCover.empty()) {
        line += " cover=" + LinkToFile(marker.ownCover);
    }
    return line + MarkerEnd + LineEnd;
}

std::string CleanTagText(const std::string& text, size_t maxCharacters)
{
    std::string clean;
    size_t characters = 0;
    for (size_t at = 0; at < text.size();) {
        if (characters == maxCharacters) {
            clean += "...";
            break;
        }
        uint32_t code = 0;
        size_t length = DecodeUtf8(text, at, code);
        if (code == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
            ++at;  // a line end of two characters is one space
            continue;
        }
        if (length == 1 && (code == '\t' || code == '\n' || code == '\r')) {
            clean += ' ';
            at += 1;
        } else if (length == 0) {
            clean += ReplacementCharacter;
            ++at;
        } else if (code < 0x20 || (code >= 0x7F && code < 0xA0)) {
            clean += ReplacementCharacter;
            at += length;
        } else {
            clean.append(text, at, length);
            at += length;
        }
        ++characters;
    }
    return clean;
}

std::string EscapeHtml(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

bool IsPlainFileName(const std::string& fileName)
{
    if (fileName.empty()) {
        return false;
    }
    for (char c : fileName) {
        bool plain =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsAsciiDigit(c) || strchr(" -_.()", c) != nullptr;
        if (!plain || c == '\0') {
            return false;
        }
    }
    return true;
}

std::string LinkToFile(const std::string& fileName)
{
    static const char HexDigits[] = "0123456789ABCDEF";
    std::string link;
    for (char c : fileName) {
        unsigned char byte = static_cast<unsigned char>(c);
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsAsciiDigit(c) ||
            (c != '\0' && strchr("-_.()", c) != nullptr);
        if (plain) {
            link += c;
        } else {
            link += '%';
            link += HexDigits[byte >> 4];
            link += HexDigits[byte & 0x0F];
        }
    }
    return link;
}

std::string Utf8FromWide(const std::wstring& wide)
{
    std::string text;
    for (size_t at = 0; at < wide.size(); ++at) {
        uint32_t code = static_cast<uint32_t>(wide[at]);
        if (sizeof(wchar_t) == 2 && code >= 0xD800 && code <= 0xDBFF && at + 1 < wide.size()) {
            uint32_t low = static_cast<uint32_t>(wide[at + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(text, 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
                ++at;
                continue;
            }
        }
        if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
            code = 0xFFFD;
        }
        AppendUtf8(text, code);
    }
    return text;
}

std::string LowerAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

int DiscOfFolderName(const std::string& folderName)
{
    std::string name = LowerAscii(Trimmed(folderName));
    for (const char* word : {"cd", "disc", "disk"}) {
        size_t length = strlen(word);
        if (name.compare(0, length, word) != 0) {
            continue;
        }
        size_t at = length;
        while (at < name.size() && (name[at] == ' ' || name[at] == '-' || name[at] == '_')) {
            ++at;
        }
        if (at == name.size() || !IsAsciiDigit(name[at])) {
            return 0;
        }
        int disc = 0;
        for (; at < name.size() && IsAsciiDigit(name[at]) && disc < 1000; ++at) {
            disc = disc * 10 + (name[at] - '0');
        }
        return at == name.size() ? disc : 0;
    }
    return 0;
}

namespace {

// The length of the separator between a leading number and the title at `at` of a file's name
// ("01 - ", "01. ", "01- ", "01 ", "01.", "01-", "01_"), 0 where there is none.
size_t SeparatorLength(const std::string& name, size_t at)
{
    if (name.compare(at, 3, " - ") == 0) {
        return 3;
    }
    if (name.compare(at, 2, ". ") == 0 || name.compare(at, 2, "- ") == 0) {
        return 2;
    }
    return at < name.size() && strchr(" .-_", name[at]) != nullptr && name[at] != '\0' ? 1 : 0;
}

size_t DigitsAt(const std::string& name, size_t at)
{
    size_t end = at;
    while (end < name.size() && IsAsciiDigit(name[end])) {
        ++end;
    }
    return end - at;
}

// The value that more than half of `values` carry, counting `carriers` as the whole; "" where
// none does.
std::string MajorityOf(const std::vector<std::string>& values, size_t carriers)
{
    std::map<std::string, size_t> counts;
    for (const std::string& value : values) {
        if (!value.empty() && ++counts[value] * 2 > carriers) {
            return value;
        }
    }
    return "";
}

size_t Carriers(const std::vector<std::string>& values)
{
    return static_cast<size_t>(
        std::count_if(values.begin(), values.end(), [](const std::string& value) { return !value.empty(); }));
}

}  // namespace

void FactsFromFileName(const std::string& fileName, std::string& title, int& track, int& disc)
{
    size_t dot = fileName.find_last_of('.');
    std::string name = dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
    track = disc = 0;
    title = name;
    // A number of four digits or more is a year or a name ("1999", "2047 - Tessel Road"), no track.
    size_t digits = DigitsAt(name, 0);
    if (digits == 0 || digits > 3) {
        return;
    }
    // "1-01 First": a disc, a dash, and its track in two or three digits.
    if (digits <= 2 && digits < name.size() && name[digits] == '-') {
        size_t trackDigits = DigitsAt(name, digits + 1);
        size_t end = digits + 1 + trackDigits;
        size_t separator = SeparatorLength(name, end);
        if (trackDigits >= 2 && trackDigits <= 3 && separator > 0 && end + separator < name.size()) {
            disc = atoi(name.substr(0, digits).c_str());
            track = atoi(name.substr(digits + 1, trackDigits).c_str());
            title = name.substr(end + separator);
            return;
        }
    }
    size_t separator = SeparatorLength(name, digits);
    if (separator > 0 && digits + separator < name.size()) {
        track = atoi(name.substr(0, digits).c_str());
        title = name.substr(digits + separator);
    }
}

AlbumFacts AlbumFromTracks(std::vector<TrackFacts> tracks, const std::string& folderName, const std::string& parentName)
{
    for (TrackFacts& track : tracks) {
        for (std::string* text : {&track.title, &track.artist, &track.albumArtist, &track.album, &track.genre}) {
            *text = Trimmed(CleanTagText(*text, TagTextCharacters));
        }
        if (track.title.empty()) {
            int numberFromName = 0, discFromName = 0;
            FactsFromFileName(CleanTagText(track.fileName, TagTextCharacters), track.title, numberFromName,
                              discFromName);
            if (track.track == 0) {
                track.track = numberFromName;
            }
            if (track.disc == 0) {
                track.disc = discFromName;
            }
        }
    }
    // Tie-breaks go to the first track in file name order.
    std::stable_sort(tracks.begin(), tracks.end(),
                     [](const TrackFacts& a, const TrackFacts& b) { return a.fileName < b.fileName; });

    AlbumFacts album;
    std::vector<std::string> titles, albumArtists, artists, years, genres;
    for (const TrackFacts& track : tracks) {
        titles.push_back(track.album);
        albumArtists.push_back(track.albumArtist);
        artists.push_back(track.artist);
        years.push_back(track.year > 0 ? Decimal(track.year) : "");
        genres.push_back(track.genre);
    }
    int folderDisc = DiscOfFolderName(folderName);
    // A folder of singles from several albums is titled after the folder, not after one of them.
    album.title = MajorityOf(titles, Carriers(titles));
    if (album.title.empty()) {
        album.title = CleanTagText(folderDisc > 0 && !parentName.empty() ? parentName : folderName, TagTextCharacters);
    }
    // An album artist names the album where most of its tracks carry it: one track's tag does not
    // name a compilation. Else the artist that most tracks with an artist share, else "Various
    // Artists"; each row whose artist differs shows its own.
    album.artist = MajorityOf(albumArtists, tracks.size());
    if (album.artist.empty()) {
        album.artist = MajorityOf(artists, Carriers(artists));
    }
    if (album.artist.empty() && Carriers(artists) > 0) {
        album.artist = "Various Artists";
    }
    std::string year = MostCommon(years);
    album.year = year.empty() ? 0 : atoi(year.c_str());
    album.genre = MostCommon(genres);

    std::vector<int> discs;
    for (const TrackFacts& track : tracks) {
        if (track.disc > 0 && std::find(discs.begin(), discs.end(), track.disc) == discs.end()) {
            discs.push_back(track.disc);
        }
    }
    std::sort(discs.begin(), discs.end());
    if (discs.size() > 1) {
        album.discs = discs;
    } else {
        album.disc = folderDisc > 0 ? folderDisc : 0;
        // A disc tag of "2" on every track of a folder tells its disc just as its name does.
        if (album.disc == 0 && discs.size() == 1 && discs[0] > 1) {
            album.disc = discs[0];
        }
    }

    // The tracks without a disc number after the numbered discs.
    auto discOrder = [](int disc) { return disc > 0 ? disc : INT_MAX; };
    std::stable_sort(tracks.begin(), tracks.end(), [&](const TrackFacts& a, const TrackFacts& b) {
        if (a.disc != b.disc) {
            return discOrder(a.disc) < discOrder(b.disc);
        }
        if (a.track != b.track) {
            // Numbered tracks first, in order; the unnumbered after them.
            return a.track != 0 && (b.track == 0 || a.track < b.track);
        }
        return a.fileName < b.fileName;
    });
    for (const TrackFacts& track : tracks) {
        AlbumTrack albumTrack;
        albumTrack.number = track.track;
        albumTrack.disc = track.disc;
        albumTrack.title = track.title;
        albumTrack.artist = track.artist != album.artist ? track.artist : std::string();
        album.tracksDifferInArtist = album.tracksDifferInArtist || !albumTrack.artist.empty();
        albumTrack.durationSeconds = track.durationSeconds;
        if (track.durationSeconds > 0) {
            album.totalSeconds += track.durationSeconds;
        }
        album.tracks.push_back(albumTrack);
    }
    return album;
}

std::string FormatDuration(int seconds)
{
    if (seconds < 0) {
        return "";
    }
    char text[32];
    if (seconds >= 3600) {
        snprintf(text, sizeof text, "%d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    } else {
        snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
    }
    return text;
}

uint64_t InputFingerprint(std::vector<InputFile> inputs, const std::string& folderName, const std::string& parentName)
{
    std::sort(inputs.begin(), inputs.end(), [](const InputFile& a, const InputFile& b) { return a.name < b.name; });
    std::string all = Decimal(PageFormatVersion) + '\0' + folderName + '\0' + parentName + '\0';
    for (const InputFile& input : inputs) {
        all += input.name + '\0' + std::to_string(input.size) + '\0' + std::to_string(input.writeTime) + '\0';
    }
    return Hash64(all);
}

uint64_t PageTextHash(const std::string& text, int version)
{
    if (version < 2) {
        return Hash64(text);
    }
    std::string normal;
    normal.reserve(text.size());
    size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) {
            end = text.size();
        }
        size_t last = end;
        while (last > at && (text[last - 1] == ' ' || text[last - 1] == '\t')) {
            --last;
        }
        normal.append(text, at, last - at);
        normal += '\n';
        at = end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? end + 2
                                                                                                      : end + 1;
    }
    while (normal.size() >= 2 && normal[normal.size() - 1] == '\n' && normal[normal.size() - 2] == '\n') {
        normal.pop_back();
    }
    if (normal == "\n") {
        normal.clear();
    }
    return Hash64(normal);
}

namespace {

// The end of the line that starts at `at` (before its CR LF, LF or CR), and in `next` where the
// following line starts; npos where the text ends before a line end.
size_t LineEndAfter(const std::string& bytes, size_t at, size_t& next)
{
    size_t end = bytes.find_first_of("\r\n", at);
    if (end == std::string::npos) {
        return end;
    }
    next = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? end + 2 : end + 1;
    return end;
}

}  // namespace

PageOnDisk ReadPage(const std::string& bytes)
{
    PageOnDisk page;
    size_t secondStart = 0, bodyStart = 0;
    if (LineEndAfter(bytes, 0, secondStart) == std::string::npos) {
        return page;
    }
    size_t secondEnd = LineEndAfter(bytes, secondStart, bodyStart);
    if (secondEnd == std::string::npos) {
        return page;
    }
    std::string line = bytes.substr(secondStart, secondEnd - secondStart);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
        line.pop_back();
    }
    const size_t startLength = sizeof MarkerStart - 1, endLength = sizeof MarkerEnd - 1;
    if (line.compare(0, startLength, MarkerStart) != 0 || line.size() < startLength + endLength ||
        line.compare(line.size() - endLength, endLength, MarkerEnd) != 0) {
        return page;
    }
    std::string fields = line.substr(startLength, line.size() - startLength - endLength);
    Marker marker;
    bool haveFingerprint = false, haveHash = false, coverOfOurs = true;
    size_t at = 0;
    while (at < fields.size()) {
        size_t end = fields.find(' ', at);
        std::string field = fields.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? fields.size() : end + 1;
        size_t equals = field.find('=');
        if (equals == std::string::npos) {
            return page;
        }
        std::string key = field.substr(0, equals), value = field.substr(equals + 1);
        if (key == "format") {
            marker.version = atoi(value.c_str());
        } else if (key == "fingerprint") {
            haveFingerprint = ParseHex64(value, marker.fingerprint);
        } else if (key == "hash") {
            haveHash = ParseHex64(value, marker.hash);
        } else if (key == "cover") {
            // Only a name that the tool gives its own covers is ever acted on.
            coverOfOurs = IsOwnCoverName(value);
            marker.ownCover = coverOfOurs ? value : std::string();
        }
    }
    if (marker.version < 1 || !haveFingerprint || !haveHash) {
        return page;
    }
    page.ours = true;
    page.marker = marker;
    page.edited = !coverOfOurs || PageTextHash(bytes.substr(bodyStart), marker.version) != marker.hash;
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

std::string PageText(const AlbumFacts& album, const CoverImage* cover, const std::string& ownCover,
                     uint64_t fingerprint)
{
    std::string body;
    body += "<html>\r\n<head>\r\n";
    body += "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n";
    std::string heading = album.title + (album.disc > 0 ? " (Disc " + Decimal(album.disc) + ")" : "");
    body += "<title>" + EscapeHtml(heading) + "</title>\r\n";
    body += StyleSheet;
    body += "</head>\r\n<body>\r\n";
    if (cover != nullptr) {
        int width = cover->width, height = cover->height;
        if (width > CoverWidthLimit || width <= 0 || height <= 0) {
            height = width > 0 && height > 0 ? height * CoverWidthLimit / width : CoverWidthLimit;
            width = CoverWidthLimit;
        }
        body += "<p class=\"cover\"><img src=\"" + EscapeHtml(LinkToFile(cover->fileName)) + "\" width=\"" +
            Decimal(width) + "\" height=\"" + Decimal(height > 0 ? height : 1) + "\" alt=\"\"></p>\r\n";
    }
    body += "<h1>" + EscapeHtml(album.title) + "</h1>\r\n";
    if (album.disc > 0) {
        body += "<h2>Disc " + Decimal(album.disc) + "</h2>\r\n";
    }
    if (!album.artist.empty()) {
        body += "<p class=\"artist\">" + EscapeHtml(album.artist) + "</p>\r\n";
    }
    std::string facts;
    if (album.year > 0) {
        facts = Decimal(album.year);
    }
    if (!album.genre.empty()) {
        facts += (facts.empty() ? "" : ", ") + EscapeHtml(album.genre);
    }
    if (!facts.empty()) {
        body += "<p class=\"facts\">" + facts + "</p>\r\n";
    }
    int shownDisc = -1;
    bool tableOpen = false;
    for (const AlbumTrack& track : album.tracks) {
        if (!album.discs.empty() && track.disc != shownDisc) {
            if (tableOpen) {
                body += "</table>\r\n";
                tableOpen = false;
            }
            shownDisc = track.disc;
            body +=
                "<h2>" + (track.disc > 0 ? "Disc " + Decimal(track.disc) : std::string("Other tracks")) + "</h2>\r\n";
        }
        if (!tableOpen) {
            body += "<table>\r\n";
            tableOpen = true;
        }
        body += "<tr><td class=\"number\">" + (track.number > 0 ? Decimal(track.number) : std::string()) + "</td><td>" +
            EscapeHtml(track.title);
        if (!track.artist.empty()) {
            body += "<br><span class=\"artist\">" + EscapeHtml(track.artist) + "</span>";
        }
        body += "</td><td class=\"time\">" + FormatDuration(track.durationSeconds) + "</td></tr>\r\n";
    }
    if (tableOpen) {
        body += "</table>\r\n";
    }
    size_t count = album.tracks.size();
    body += "<p class=\"total\">" + std::to_string(count) + (count == 1 ? " track" : " tracks");
    if (album.totalSeconds > 0) {
        body += ", " + FormatDuration(album.totalSeconds);
    }
    body += "</p>\r\n</body>\r\n</html>\r\n";

    Marker marker;
    marker.version = PageFormatVersion;
    marker.fingerprint = fingerprint;
    marker.hash = PageTextHash(body, PageFormatVersion);
    marker.ownCover = ownCover;
    return std::string(Doctype) + LineEnd + MarkerLine(marker) + body;
}

bool ImageSize(const std::string& bytes, int& width, int& height)
{
    auto byte = [&bytes](size_t at) { return at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0u; };
    auto big16 = [&](size_t at) { return static_cast<int>(byte(at) << 8 | byte(at + 1)); };
    auto little16 = [&](size_t at) { return static_cast<int>(byte(at) | byte(at + 1) << 8); };
    auto big32 = [&](size_t at) { return static_cast<int64_t>(big16(at)) << 16 | big16(at + 2); };
    auto little32 = [&](size_t at) {
        return static_cast<int64_t>(little16(at)) | static_cast<int64_t>(little16(at + 2)) << 16;
    };
    width = height = 0;
    if (bytes.compare(0, 8, "\x89PNG\r\n\x1A\n", 8) == 0 && bytes.size() >= 24) {
        int64_t w = big32(16), h = big32(20);
        if (w > 0 && h > 0 && w < 100000 && h < 100000) {
            width = static_cast<int>(w);
            height = static_cast<int>(h);
        }
    } else if ((bytes.compare(0, 6, "GIF87a") == 0 || bytes.compare(0, 6, "GIF89a") == 0) && bytes.size() >= 10) {
        width = little16(6);
        height = little16(8);
    } else if (bytes.compare(0, 2, "BM") == 0 && bytes.size() >= 26) {
        int64_t w = little32(18), h = little32(22);
        if (h >= 0x80000000ll) {
            h = 0x100000000ll - h;  // top-down
        }
        if (w > 0 && h > 0 && w < 100000 && h < 100000) {
            width = static_cast<int>(w);
            height = static_cast<int>(h);
        }
    } else if (byte(0) == 0xFF && byte(1) == 0xD8) {
        uint64_t at = 2;
        return WalkJpegSegments(bytes, 0, at, width, height) == JpegWalk::Found;
    }
    return width > 0 && height > 0;
}

JpegWalk WalkJpegSegments(const std::string& window, uint64_t windowStart, uint64_t& at, int& width, int& height)
{
    auto byte = [&](uint64_t offset) { return static_cast<unsigned char>(window[offset - windowStart]); };
    auto big16 = [&](uint64_t offset) { return static_cast<int>(byte(offset) << 8 | byte(offset + 1)); };
    const uint64_t windowEnd = windowStart + window.size();
    width = height = 0;
    // A segment is FF, its marker and, but for the markers that stand alone, its length in two
    // bytes (itself included); the frame header holds the height and width after 3 bytes more.
    while (at >= windowStart && at + 9 <= windowEnd) {
        if (byte(at) != 0xFF) {
            return JpegWalk::None;
        }
        unsigned marker = byte(at + 1);
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            height = big16(at + 5);
            width = big16(at + 7);
            return width > 0 && height > 0 ? JpegWalk::Found : JpegWalk::None;
        }
        if (marker == 0xD9 || marker == 0xDA) {
            return JpegWalk::None;  // the image's end, or its data, before any frame header
        }
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            at += 2;
            continue;
        }
        int length = big16(at + 2);
        if (length < 2) {
            return JpegWalk::None;
        }
        at += 2 + static_cast<uint64_t>(length);
    }
    return at >= windowStart ? JpegWalk::Beyond : JpegWalk::None;
}

bool IsImageFileName(const std::string& fileName)
{
    std::string name = LowerAscii(fileName);
    for (const char* extension : {".jpg", ".jpeg", ".png", ".gif", ".bmp"}) {
        size_t length = strlen(extension);
        if (name.size() > length && name.compare(name.size() - length, length, extension) == 0) {
            return true;
        }
    }
    return false;
}

std::vector<int> RankCovers(const std::vector<std::string>& images)
{
    auto stem = [](const std::string& name) {
        std::string lower = LowerAscii(name);
        size_t dot = lower.find_last_of('.');
        return dot == std::string::npos ? lower : lower.substr(0, dot);
    };
    auto rank = [&](const std::string& name) {
        std::string lower = LowerAscii(name), base = stem(name);
        if (base == "folder") {
            return lower == "folder.jpg" ? 0 : 1;
        }
        if (base == "cover") {
            return 2;
        }
        if (base == "front") {
            return 3;
        }
        if (lower.compare(0, 8, "albumart") == 0 && lower.size() >= 13 &&
            lower.compare(lower.size() - 9, 9, "large.jpg") == 0) {
            return 4;
        }
        if (lower == "albumartsmall.jpg") {
            return 5;
        }
        if (base == "album") {
            return 6;
        }
        return 99;
    };
    std::vector<int> ranked, others;
    for (size_t at = 0; at < images.size(); ++at) {
        if (!IsOwnCoverName(images[at])) {
            (rank(images[at]) < 99 ? ranked : others).push_back(static_cast<int>(at));
        }
    }
    std::stable_sort(ranked.begin(), ranked.end(), [&](int a, int b) {
        return rank(images[static_cast<size_t>(a)]) < rank(images[static_cast<size_t>(b)]);
    });
    if (ranked.empty() && others.size() == 1) {
        ranked = others;
    }
    return ranked;
}
