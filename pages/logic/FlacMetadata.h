// A FLAC file's metadata blocks, read from its bytes by a plain function, free of Windows and of the
// tag library: what a page needs of them, and of each picture only where its data lies, so that no
// picture is read that the page does not use.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "AudioLengths.h"

struct FlacMetadata {
    std::string streamInfo;  // the STREAMINFO block's bytes
    std::string comment;  // the first VORBIS_COMMENT block's bytes, "" for none
    std::string cueSheet;  // the CUESHEET block's bytes within the bound of a sheet, "" for none
    std::vector<PicturePlace> pictures;  // its PICTURE blocks', in the file's order, each whole within its block
    uint64_t audioStart = 0;  // where the frames begin, after the last block
};

// Where the file's FLAC stream ("fLaC") begins, past an ID3v2 tag before it; false for none there.
bool FlacStreamStart(ByteSource& file, uint64_t& start);

// Reads the metadata blocks of the stream at `start`: false where they are broken (the first is not
// STREAMINFO, a block other than padding or a seek table is empty, a block is cut short, or they do
// not end), as the tag library finds them broken. Padding, seek tables and pictures' images are
// passed over unread; a picture block whose fields do not fit in it is left out.
bool ReadFlacMetadata(ByteSource& file, uint64_t start, FlacMetadata& metadata);
