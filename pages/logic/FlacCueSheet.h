// The cue sheet that a FLAC file keeps in a metadata block of its own, which the tag library keeps to
// itself: read from the file's bytes by a plain function, free of Windows and of the tag library.
#pragma once

#include <string>

#include "AudioLengths.h"
#include "CueSheet.h"
#include "FlacMetadata.h"

// The sheet that a FLAC file's own CUESHEET metadata block holds (flac --cuesheet), as the text of
// a sheet for `fileName`: each audio track's number and its INDEX 01, from the block's offsets in
// samples at `sampleRate`; no titles, since the block holds none. Only the file's metadata blocks
// are read (past an ID3v2 tag before them, if any), and pictures are passed over unread. "" where
// the file has no such block with an audio track, or the rate is unknown.
std::string FlacCueSheet(ByteSource& file, int sampleRate, const std::string& fileName);

// The same from the CUESHEET block's bytes, as ReadFlacMetadata gives them.
std::string FlacCueSheetText(const std::string& block, int sampleRate, const std::string& fileName);
