#include "FlacMetadataFile.h"

#include <limits.h>

#include <algorithm>

#include "TagLibCovers.h"

FlacMetadataFile::FlacMetadataFile(BlockReadFile* stream)
    : TagLib::File(stream)
    , stream_(stream)
{
    FileBytes bytes(*stream);
    uint64_t start = 0;
    if (!FlacStreamStart(bytes, start) || start != 0 || !ReadFlacMetadata(bytes, start, metadata_) ||
        metadata_.comment.empty()) {
        setValid(false);
        return;
    }
    comment_ = std::make_unique<TagLib::Ogg::XiphComment>(
        TagLib::ByteVector(metadata_.comment.data(), static_cast<unsigned int>(metadata_.comment.size())));
    // Where the comments hold a field, the tag library reads them alone, whatever ID3v1 tag may
    // follow the stream; else it reads that tag.
    if (comment_->isEmpty()) {
        setValid(false);
        return;
    }
    properties_ = std::make_unique<TagLib::FLAC::Properties>(
        TagLib::ByteVector(metadata_.streamInfo.data(), static_cast<unsigned int>(metadata_.streamInfo.size())),
        static_cast<long>(std::min<int64_t>(stream->Size() - static_cast<int64_t>(metadata_.audioStart), LONG_MAX)));
}

void FlacMetadataFile::OfferPictures(EmbeddedCover& cover)
{
    PlacedPicturesCover(metadata_.pictures, cover);
}
