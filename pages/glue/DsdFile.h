// A DSD file (DSF or DSDIFF) for the tag reader, which the tag library does not read: its facts from
// the plain readers of DsdFiles.h, and its ID3v2 tag, where it has one, read by the tag library at
// the offset that the file gives.
#pragma once

#include <memory>

#include <id3v2framefactory.h>
#include <id3v2tag.h>
#include <tfile.h>

#include "BlockReadFile.h"
#include "DsdFiles.h"

class DsdFile : public TagLib::File {
public:
    DsdFile(BlockReadFile* stream, bool dsdiff, const TagLib::ID3v2::FrameFactory* frames);

    // Its ID3v2 tag, empty where the file has none; never null.
    TagLib::Tag* tag() const override { return id3v2_.get(); }
    TagLib::ID3v2::Tag* ID3v2Tag() const { return id3v2_.get(); }
    TagLib::AudioProperties* audioProperties() const override { return nullptr; }
    bool save() override { return false; }
    const DsdFacts& Facts() const { return facts_; }

private:
    DsdFacts facts_;
    std::unique_ptr<TagLib::ID3v2::Tag> id3v2_;
};
