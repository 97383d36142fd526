// The cue sheet reader on hostile bytes: whatever they are, the reader returns a sheet or none, a
// sheet within a CD's limits whose starts rise in each file, and the tracks that it lays over a
// folder's files are as many as its audio tracks for the file that it names.
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "CueSheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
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
    if (sheet.files.size() == 1 && rows.size() != sheet.files[0].tracks.size()) {
        abort();
    }
    return 0;
}
