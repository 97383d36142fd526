// What one audio file tells of itself, as the tag reader gives it to the album's facts: plain data.
// Text is UTF-8.
#pragma once

#include <stdint.h>

#include <string>

// What one audio file tells. Numbers are 0 where untagged, the duration -1 where unknown.
struct TrackFacts {
    std::string fileName;  // as in the folder
    std::string title, artist, albumArtist, album, genre;
    std::string composer;
    // The work that the track is a part of (WORK, MP4's ©wrk, WMA's ContentGroupDescription), or
    // ID3v2's TIT1, which older files use for other groupings: `workIsContentGroup` says so.
    std::string work;
    bool workIsContentGroup = false;
    bool compilation = false;  // the file says it is part of a compilation (TCMP, cpil, COMPILATION=1)
    int year = 0;
    int originalYear = 0;  // the first release's year (TDOR, ORIGINALDATE, ORIGINALYEAR)
    int track = 0;
    // Numbered 0 by its tag or its name: a hidden track before the first, where the others start at 1.
    bool trackZero = false;
    char side = 0;  // a record's side, the "A" of "A1"; 0 for none
    int disc = 0;
    int discTotal = 0;  // the discs of the album, where the tag tells them ("1/2", DISCTOTAL)
    std::string discSubtitle;  // the disc's own title (TSST, DISCSUBTITLE)
    int durationSeconds = -1;
    int64_t lengthMilliseconds = -1;  // the audio's own length, where the reader tells it
    std::string cueSheet;  // the cue sheet embedded in the file, "" for none
    // What the file is: the format by the tool's own name ("FLAC", "MP3"; "" where unknown),
    // whether it is lossless, its bits a sample and its sample rate (0 where the format tells none)
    // and its average bit rate in kbps (0 where unknown).
    std::string format;
    bool lossless = false;
    int bitsPerSample = 0;
    int sampleRate = 0;
    int bitrateKbps = 0;
};
