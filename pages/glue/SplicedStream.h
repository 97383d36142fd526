// Files as the tag library is to see them, so that it never reads the pictures that they leave
// out: the file with a head of our own in place of its first bytes (an MP3's leading tag rebuilt
// without its pictures), or with one range cut out and the lengths of the atoms that held it set
// anew (an MP4's covr atom). Read only; one file on one thread.
#pragma once

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include <tiostream.h>

#include "BlockReadFile.h"

// A file as the tag library is to see it, read only, at a position of its own.
class EditedStream : public TagLib::IOStream {
public:
    explicit EditedStream(BlockReadFile& file)
        : file_(file)
    {
    }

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

    // Where an offset as the tag library sees it lies in the file.
    virtual int64_t FileOffset(int64_t offset) const = 0;

protected:
    virtual int64_t Length() const = 0;

    BlockReadFile& file_;
    int64_t position_ = 0;
};

class SplicedStream : public EditedStream {
public:
    // `head` stands for the file's first `replaced` bytes.
    SplicedStream(BlockReadFile& file, std::string head, uint64_t replaced);
    TagLib::ByteVector readBlock(unsigned long wanted) override;
    // Within the head, the head's start.
    int64_t FileOffset(int64_t offset) const override;

private:
    int64_t Length() const override;

    std::string head_;
    int64_t replaced_;
};

class CutStream : public EditedStream {
public:
    // The file without the `cutLength` bytes from `cutStart` on, and with each 32-bit length of
    // `lengths` (where it lies in the file, all before the cut, and its value) set anew.
    CutStream(BlockReadFile& file, uint64_t cutStart, uint64_t cutLength,
              std::vector<std::pair<uint64_t, uint32_t>> lengths);
    TagLib::ByteVector readBlock(unsigned long wanted) override;
    int64_t FileOffset(int64_t offset) const override { return offset < cutStart_ ? offset : offset + cutLength_; }

private:
    int64_t Length() const override { return std::max<int64_t>(0, file_.Size() - cutLength_); }

    int64_t cutStart_, cutLength_;
    std::vector<std::pair<uint64_t, uint32_t>> lengths_;
};
