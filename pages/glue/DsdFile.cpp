#include "DsdFile.h"

#include <limits.h>

DsdFile::DsdFile(BlockReadFile* stream, bool dsdiff, const TagLib::ID3v2::FrameFactory* frames)
    : TagLib::File(stream)
{
    FileBytes bytes(*stream);
    const bool read = dsdiff ? ReadDff(bytes, facts_) : ReadDsf(bytes, facts_);
    // The tag library counts offsets in a long: a tag past 2 GB is not read.
    if (read && facts_.id3Offset > 0 && facts_.id3Offset <= static_cast<uint64_t>(LONG_MAX)) {
        id3v2_ = std::make_unique<TagLib::ID3v2::Tag>(this, static_cast<long>(facts_.id3Offset), frames);
    } else {
        id3v2_ = std::make_unique<TagLib::ID3v2::Tag>();
    }
    if (!read) {
        setValid(false);
    }
}
