// A leading ID3v2 tag's frames, read from a file's bytes by a plain function, free of Windows and of
// the tag library: the tag as it would be without its pictures, and where each picture lies, so that
// the tag library reads the rest and no picture is read that a page does not use.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "AudioLengths.h"

struct Id3v2WithoutPictures {
    std::string tag;  // the whole tag without its APIC frames and its padding, its size set to match
    uint64_t tagEnd = 0;  // where the tag in the file ends, its padding included
    std::vector<PicturePlace> pictures;  // its APIC frames', in the tag's order
};

// The leading tag of `file` without its pictures, where there is a picture to leave out and the tag
// is one whose frames stand as they are: ID3v2.3 or 2.4, no unsynchronisation of the whole tag, no
// extended header or footer, frames whose sizes and names hold up, and pictures neither compressed,
// encrypted nor unsynchronised. False otherwise: the tag library then reads the tag whole.
bool TagWithoutPictures(ByteSource& file, Id3v2WithoutPictures& result);
