// DSD audio files as the DSF and DSDIFF formats hold them, which the tag library does not read:
// their rate, channels and length from their headers, and where their tags are. Plain functions
// over a file's bytes, free of Windows and of the tag library. Text is UTF-8.
#pragma once

#include <stdint.h>

#include <string>

#include "AudioLengths.h"

struct DsdFacts {
    int sampleRate = 0;  // in Hz: 2,822,400 for DSD64
    int channels = 0;
    int64_t milliseconds = -1;
    bool dst = false;  // DSDIFF's compressed form, DST
    uint64_t id3Offset = 0;  // where an ID3v2 tag stands in the file, 0 for none
    std::string title, artist;  // DSDIFF's own DIIN fields (DITI, DIAR)
};

// A DSF file: its "DSD " and "fmt " chunks, and the ID3v2 tag at its metadata pointer. False where
// it is none.
bool ReadDsf(ByteSource& file, DsdFacts& facts);

// A DSDIFF file: its FRM8 form's PROP chunk (rate, channels, compression), its sound data ("DSD "
// or DST frames), its DIIN title and artist, and an "ID3 " chunk where a writer added one. False
// where it is none.
bool ReadDff(ByteSource& file, DsdFacts& facts);

// What the file is, by the rate's multiple of CD audio's 44.1 kHz (or of 48 kHz) and its rate in
// MHz: "DSD64, 2.8 MHz", "DSD128 (DST), 5.6 MHz"; "DSD" where the rate is unknown.
std::string DsdFormatName(const DsdFacts& facts);
