#include "CoverImages.h"

#include <string.h>

#include <algorithm>

#include "OwnFiles.h"
#include "TagText.h"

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

namespace {

bool IsAsciiAlphanumeric(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

bool IsArtworkFolderName(const std::string& folderName)
{
    const std::string lower = LowerAscii(folderName);
    for (const char* name : {"artwork", "artworks", "scans", "scan", "covers"}) {
        if (lower == name) {
            return true;
        }
    }
    return false;
}

std::vector<int> RankCovers(const std::vector<std::string>& images, bool byNameOnly)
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
        // A name that says it is the front as a word of its own ("Artist - Album - Front.jpg",
        // "front_cover.png"), never within a word ("Frontier.jpg").
        for (size_t at = base.find("front"); at != std::string::npos; at = base.find("front", at + 1)) {
            const bool startsAWord = at == 0 || !IsAsciiAlphanumeric(base[at - 1]);
            const bool endsAWord = at + 5 == base.size() || !IsAsciiAlphanumeric(base[at + 5]);
            if (startsAWord && endsAWord) {
                return 7;
            }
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
    if (ranked.empty() && others.size() == 1 && !byNameOnly) {
        ranked = others;
    }
    return ranked;
}
