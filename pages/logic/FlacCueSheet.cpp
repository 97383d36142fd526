#include "FlacCueSheet.h"

#include <stdio.h>

#include "ByteOrder.h"

namespace {

// The CUESHEET block: the catalog number (128 bytes), the lead-in (8), a flag byte and 258 reserved,
// the count of tracks (1); each track: its offset (8), number (1), ISRC (12), a flag byte (its high
// bit set for a data track) and 13 reserved, its count of index points (1); each point: its offset
// from its track's (8), number (1) and 3 reserved.
const size_t FlacCueSheetHeaderBytes = 128 + 8 + 1 + 258 + 1;
const size_t FlacCueTrackBytes = 8 + 1 + 12 + 1 + 13 + 1;
const size_t FlacCueIndexBytes = 8 + 1 + 3;
// The lead-out's number on a CD and elsewhere.
const int FlacLeadOutCd = 170, FlacLeadOutOther = 255;

}  // namespace

std::string FlacCueSheet(ByteSource& file, int sampleRate, const std::string& fileName)
{
    uint64_t start = 0;
    FlacMetadata metadata;
    return FlacStreamStart(file, start) && ReadFlacMetadata(file, start, metadata)
        ? FlacCueSheetText(metadata.cueSheet, sampleRate, fileName)
        : std::string();
}

std::string FlacCueSheetText(const std::string& block, int sampleRate, const std::string& fileName)
{
    if (sampleRate <= 0) {
        return "";
    }
    if (block.size() < FlacCueSheetHeaderBytes) {
        return "";
    }
    const size_t trackCount = static_cast<unsigned char>(block[FlacCueSheetHeaderBytes - 1]);
    // Quotes cannot stand in a sheet's value: a name with one is given without.
    std::string name;
    for (char c : fileName) {
        if (c != '"') {
            name += c;
        }
    }
    std::string text = "FILE \"" + name + "\" WAVE\n";
    bool anyTrack = false;
    int64_t previousStart = -1;
    size_t audioTracks = 0;
    size_t at = FlacCueSheetHeaderBytes;
    for (size_t track = 0; track < trackCount; ++track) {
        if (at + FlacCueTrackBytes > block.size()) {
            return "";
        }
        const uint64_t offset = BigEndianAt(block, at, 8);
        const int number = static_cast<unsigned char>(block[at + 8]);
        const bool data = (static_cast<unsigned char>(block[at + 21]) & 0x80) != 0;
        const size_t points = static_cast<unsigned char>(block[at + FlacCueTrackBytes - 1]);
        at += FlacCueTrackBytes;
        if (at + points * FlacCueIndexBytes > block.size()) {
            return "";
        }
        int64_t start = -1;
        for (size_t point = 0; point < points; ++point, at += FlacCueIndexBytes) {
            if (static_cast<unsigned char>(block[at + 8]) == 1) {
                const uint64_t samples = offset + BigEndianAt(block, at, 8);
                // Past any real length (a day of audio at any rate): no track of a disc.
                if (samples / static_cast<uint64_t>(sampleRate) > 86400) {
                    return "";
                }
                start = static_cast<int64_t>(samples * CueFramesPerSecond / static_cast<uint64_t>(sampleRate));
            }
        }
        // A track that starts no later than the one before, or one past a CD's count, is no disc's:
        // passed over, so that what is left reads as a sheet.
        if (data || number == FlacLeadOutCd || number == FlacLeadOutOther || number < 1 || number > 99 ||
            start <= previousStart || audioTracks == CueTrackLimit) {
            continue;
        }
        previousStart = start;
        ++audioTracks;
        char line[64];
        snprintf(line, sizeof line, "TRACK %02d AUDIO\nINDEX 01 %02d:%02d:%02d\n", number,
                 static_cast<int>(start / CueFramesPerSecond / 60), static_cast<int>(start / CueFramesPerSecond % 60),
                 static_cast<int>(start % CueFramesPerSecond));
        text += line;
        anyTrack = true;
    }
    return anyTrack ? text : std::string();
}
