// A file as the tag library is to see it: a head of our own (a leading tag rebuilt without its
// pictures) in place of the file's first bytes, the rest as the file holds it, so that the library
// never reads what the head leaves out. Read only; one file on one thread.
#pragma once

#include <stdint.h>

#include <string>

#include <tiostream.h>

#include "BlockReadFile.h"

class SplicedStream : public TagLib::IOStream {
public:
    // `head` stands for the file's first `replaced` bytes.
    SplicedStream(BlockReadFile& file, std::string head, uint64_t replaced);

    TagLib::FileName name() const override { return file_.name(); }
    bool readOnly() const override { return true; }
    bool isOpen() const override { return file_.isOpen(); }
    long tell() const override { return static_cast<long>(std::min<int64_t>(position_, LONG_MAX)); }
    long length() override { return static_cast<long>(std::min<int64_t>(Length(), LONG_MAX)); }
    void writeBlock(const TagLib::ByteVector&) override { }
    void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override { }
    void removeBlock(unsigned long, unsigned long) override { }
    void truncate(long) override { }
    void seek(long offset, Position from) override;
    TagLib::ByteVector readBlock(unsigned long wanted) override;

    // Where an offset as the tag library sees it lies in the file; within the head, the head's start.
    int64_t FileOffset(int64_t offset) const;

private:
    int64_t Length() const;

    BlockReadFile& file_;
    std::string head_;
    int64_t replaced_;
    int64_t position_ = 0;
};
