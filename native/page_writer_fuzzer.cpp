// The page writer under hostile tags: whatever the tags say, the page is valid UTF-8 and parses as
// the same elements as a page whose texts are all plain words, and its marker reads back as ours
// and unedited. So does the library page over albums of any names: only its own elements, one
// entry for each album.
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "AlbumPage.h"
#include "LibraryPage.h"

namespace {

// The page's markup, text left out: each tag's name and its attributes' names, in order. A '<'
// that escaping let through would add a tag; a '"' would end an attribute early.
std::vector<std::string> Markup(const std::string& page)
{
    std::vector<std::string> markup;
    size_t at = 0;
    while ((at = page.find('<', at)) != std::string::npos) {
        size_t end = page.find('>', at);
        if (end == std::string::npos) {
            markup.push_back("unclosed");
            break;
        }
        std::string tag = page.substr(at + 1, end - at - 1), shape;
        if (tag.compare(0, 3, "!--") == 0) {
            markup.push_back("!--");  // the marker: its hash differs with the text, as it must
            at = end + 1;
            continue;
        }
        bool inValue = false;
        for (char c : tag) {
            if (c == '"') {
                inValue = !inValue;
                shape += '"';
            } else if (!inValue) {
                shape += c;
            }
        }
        markup.push_back(shape);
        at = end + 1;
    }
    return markup;
}

// UTF-8 as RFC 3629 has it: no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsValidUtf8(const std::string& text)
{
    for (size_t at = 0; at < text.size();) {
        unsigned char first = static_cast<unsigned char>(text[at]);
        size_t length = first < 0x80 ? 1 : (first >> 5) == 6 ? 2 : (first >> 4) == 14 ? 3 : (first >> 3) == 30 ? 4 : 0;
        if (length == 0 || at + length > text.size()) {
            return false;
        }
        uint32_t code = length == 1 ? first : first & (0x7F >> length);
        for (size_t next = 1; next < length; ++next) {
            unsigned char byte = static_cast<unsigned char>(text[at + next]);
            if ((byte & 0xC0) != 0x80) {
                return false;
            }
            code = code << 6 | (byte & 0x3F);
        }
        const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        at += length;
    }
    return true;
}

// Whether every element of the library page is one that it writes.
bool HasOnlyLibraryElements(const std::vector<std::string>& markup)
{
    static const char* const Known[] = {"html", "head", "meta", "title", "style", "link", "body", "div",
                                        "h1",   "p",    "a",    "h2",    "ul",    "li",   "span", "img"};
    for (const std::string& shape : markup) {
        if (shape == "!--" || shape.compare(0, 9, "!DOCTYPE ") == 0) {
            continue;
        }
        const std::string name = shape.substr(shape[0] == '/' ? 1 : 0, shape.find(' ') - (shape[0] == '/' ? 1 : 0));
        bool known = false;
        for (const char* each : Known) {
            known = known || name == each;
        }
        if (!known) {
            return false;
        }
        // The elements whose attributes hold what the albums say stand whole: a '"' let through
        // would end a value early and make another attribute.
        const bool opening = shape[0] != '/';
        if (opening && ((name == "img" && shape != "img class=\"\" src=\"\" width=\"\" height=\"\" alt=\"\" loading=\"\"") ||
                        (name == "a" && shape != "a href=\"\"") ||
                        (name == "li" && shape != "li" && shape != "li class=\"\""))) {
            return false;
        }
    }
    return true;
}

void CheckLibraryPage(FuzzedDataProvider& input)
{
    std::vector<LibraryAlbum> albums(input.ConsumeIntegralInRange<size_t>(0, 5));
    for (LibraryAlbum& album : albums) {
        album.path.resize(input.ConsumeIntegralInRange<size_t>(1, 3));
        for (std::string& name : album.path) {
            name = input.ConsumeRandomLengthString(20);
        }
        for (std::string* text : {&album.address, &album.title, &album.artist}) {
            *text = input.ConsumeRandomLengthString(40);
        }
        album.year = input.ConsumeIntegralInRange<int>(0, 3000);
        album.tracks = input.ConsumeIntegralInRange<int>(0, 99);
        album.compilation = input.ConsumeBool();
        if (input.ConsumeBool()) {
            album.thumbnail = input.ConsumeRandomLengthString(30);
            album.thumbnailWidth = input.ConsumeIntegralInRange<int>(1, 96);
            album.thumbnailHeight = input.ConsumeIntegralInRange<int>(1, 96);
        }
    }
    const uint64_t fingerprint = LibraryFingerprint(albums);
    const std::string page = LibraryPageText(albums, fingerprint);
    const std::vector<std::string> markup = Markup(page);
    size_t entries = 0;
    for (const std::string& shape : markup) {
        entries += shape == "li" || shape.compare(0, 3, "li ") == 0 ? 1 : 0;
    }
    if (!HasOnlyLibraryElements(markup) || entries != albums.size()) {
        abort();
    }
    LibraryPageOnDisk read = ReadLibraryPage(page);
    if (!read.ours || read.edited || read.fingerprint != fingerprint) {
        abort();
    }
}

std::string Plain(const std::string& text)
{
    return text.empty() ? text : "x";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    std::vector<TrackFacts> tracks(input.ConsumeIntegralInRange<size_t>(1, 6));
    for (TrackFacts& track : tracks) {
        track.fileName = input.ConsumeRandomLengthString(40) + ".mp3";
        for (std::string* text : {&track.title, &track.artist, &track.albumArtist, &track.album, &track.genre}) {
            *text = input.ConsumeRandomLengthString(60);
        }
        track.year = input.ConsumeIntegralInRange<int>(0, 3000);
        track.track = input.ConsumeIntegralInRange<int>(0, 40);
        track.disc = input.ConsumeIntegralInRange<int>(0, 3);
        track.durationSeconds = input.ConsumeIntegralInRange<int>(-1, 10000);
    }
    std::string folder = input.ConsumeRandomLengthString(30), parent = input.ConsumeRandomLengthString(30);
    AlbumFacts album = AlbumFromTracks(tracks, folder, parent);
    std::string page = PageText(album, nullptr, "", 42);

    AlbumFacts plain = album;
    plain.title = Plain(album.title);
    plain.artist = Plain(album.artist);
    plain.genre = Plain(album.genre);
    for (AlbumTrack& track : plain.tracks) {
        track.title = Plain(track.title);
        track.artist = Plain(track.artist);
    }
    if (Markup(page) != Markup(PageText(plain, nullptr, "", 42))) {
        abort();
    }
    if (!IsValidUtf8(page)) {
        abort();
    }
    PageOnDisk read = ReadPage(page);
    if (!read.ours || read.edited || read.marker.fingerprint != 42) {
        abort();
    }
    CheckLibraryPage(input);
    return 0;
}
