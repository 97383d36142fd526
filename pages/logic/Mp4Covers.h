// An MP4 file's covers, read from its bytes by a plain function, free of Windows and of the tag
// library: where its moov.udta.meta.ilst.covr atom lies, so that the tag library is given the file
// without it (the lengths of the atoms around it made to match) and no cover is read that a page
// does not use.
#pragma once

#include <stdint.h>

#include <utility>
#include <vector>

#include "AudioLengths.h"

struct Mp4WithoutCovers {
    // The atoms that hold covr (moov, udta, meta, ilst): where each one's 32-bit length lies, and
    // that length less covr's.
    std::vector<std::pair<uint64_t, uint32_t>> lengths;
    uint64_t coversStart = 0, coversLength = 0;  // the covr atom, to be left out
    std::vector<PicturePlace> covers;  // its images, in its order, untyped (0) as MP4 keeps them
};

// The covr atom of `file` and what leaving it out changes, where it holds an image and its atoms
// and those around it are whole, of 32-bit lengths; false otherwise (the tag library then reads the
// file as it is).
bool FileWithoutCovers(ByteSource& file, Mp4WithoutCovers& result);
