// A FLAC file for the tag reader, read by the plain reader of FlacMetadata.h rather than by the tag
// library, which reads every block whole, each picture and the padding included: its comments and
// its stream's facts as the tag library makes them from the blocks' bytes, and of its pictures only
// where each lies, so that only the one that a page uses is ever read.
#pragma once

#include <memory>

#include <flacfile.h>
#include <tfile.h>
#include <xiphcomment.h>

#include "BlockReadFile.h"
#include "FileLayer.h"
#include "FlacMetadata.h"

class FlacMetadataFile : public TagLib::File {
public:
    // Valid where the file begins with its FLAC stream, its blocks are whole, and its comments hold
    // a field: a file with an ID3v2 tag before its stream, or no comments (whose ID3v1 tag the tag
    // library reads instead), is the tag library's to read.
    explicit FlacMetadataFile(BlockReadFile* stream);

    TagLib::Tag* tag() const override { return comment_.get(); }
    TagLib::Ogg::XiphComment* xiphComment() const { return comment_.get(); }
    TagLib::AudioProperties* audioProperties() const override { return properties_.get(); }
    bool save() override { return false; }
    const FlacMetadata& Metadata() const { return metadata_; }
    // The best of its PICTURE blocks' images for `cover`, told by its place.
    void OfferPictures(EmbeddedCover& cover);

private:
    BlockReadFile* stream_;
    FlacMetadata metadata_;
    std::unique_ptr<TagLib::Ogg::XiphComment> comment_;
    std::unique_ptr<TagLib::FLAC::Properties> properties_;
};
