// The cue sheet reader on hostile bytes: whatever they are, the reader returns a sheet or none, a
// sheet within a CD's limits whose starts rise in each file, and the tracks that it lays over a
// folder's files are as many as its audio tracks for the file that it names. The same bytes as a
// FLAC file, and as a FLAC file's CUESHEET block: its reader ends within them, with a sheet that
// the sheet reader takes or none, and the blocks' reader places every picture within them.
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "CueSheet.h"
#include "FlacCueSheet.h"
#include "MemoryBytes.h"

namespace {

void FlacBlockOf(const std::string& bytes)
{
    const std::string header = {'\x85', static_cast<char>(bytes.size() >> 16 & 0xFF),
                                static_cast<char>(bytes.size() >> 8 & 0xFF), static_cast<char>(bytes.size() & 0xFF)};
    const std::string streamInfo = std::string("\x00\x00\x00\x22", 4) + std::string(34, '\0');
    for (const std::string& file : {bytes, "fLaC" + streamInfo + header + bytes}) {
        MemoryBytes input(file);
        const std::string text = FlacCueSheet(input, 44100, "image.flac");
        CueSheet fromBlock;
        if (!text.empty() && !ReadCueSheet(text, fromBlock)) {
            abort();
        }
        // The blocks as such: every picture's image lies within the file, after its block's start.
        uint64_t start = 0;
        FlacMetadata metadata;
        if (FlacStreamStart(input, start) && ReadFlacMetadata(input, start, metadata)) {
            for (const PicturePlace& picture : metadata.pictures) {
                if (picture.offset <= start || picture.offset + picture.length > file.size() ||
                    picture.offset + picture.length > metadata.audioStart) {
                    abort();
                }
            }
            if (metadata.audioStart > file.size() || metadata.streamInfo.empty()) {
                abort();
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    FlacBlockOf(bytes);
    CueSheet sheet;
    if (!ReadCueSheet(CueSheetText(bytes, nullptr), sheet)) {
        return 0;
    }
    size_t audioTracks = 0;
    for (const CueFile& file : sheet.files) {
        if (file.tracks.empty()) {
            abort();
        }
        int64_t previous = -1;
        for (const CueTrack& track : file.tracks) {
            if (track.startFrame <= previous) {
                abort();
            }
            previous = track.startFrame;
        }
        audioTracks += file.tracks.size();
    }
    if (audioTracks == 0 || audioTracks > CueTrackLimit) {
        abort();
    }
    // The same sheet embedded in a file: it applies to that file alone, one row a track.
    TrackFacts image;
    image.fileName = "image.flac";
    image.lengthMilliseconds = 3600000;
    image.cueSheet = CueSheetText(bytes, nullptr);
    std::vector<TrackFacts> rows = TracksWithCueSheets({image}, {});
    // An image's hidden track before its first comes as a row of its own.
    const std::vector<CueTrack>& tracks = sheet.files[0].tracks;
    const bool hidden = tracks.size() > 1 && tracks[0].startFrame >= CueFramesPerSecond;
    if (sheet.files.size() == 1 && rows.size() != tracks.size() + (hidden ? 1 : 0)) {
        abort();
    }
    return 0;
}
