// A file for the tag library, read only, in blocks of which it keeps the last few: the library reads
// in many small pieces, a header here and a footer there, and one read of a block costs the system
// about what one read of a piece does; a read larger than a block is made at once. Shares delete and write, so that a
// passing reader never holds up the user's own tools. One file on one thread.
#pragma once

#include <windows.h>

#include <limits.h>
#include <stdint.h>

#include <algorithm>
#include <string>

#include <tiostream.h>

#include "AudioLengths.h"

// The memory of a file's kept blocks, which a reader hands from one file to the next so that no
// file takes fresh pages for them. One per reading thread.
struct BlockMemory {
    static const int64_t BlockBytes = 16 * 1024;
    static const size_t BlocksKept = 8;
    std::string blocks[BlocksKept];
};

class BlockReadFile : public TagLib::IOStream {
public:
    BlockReadFile(const std::wstring& path, BlockMemory& memory);
    ~BlockReadFile() override;
    BlockReadFile(const BlockReadFile&) = delete;
    BlockReadFile& operator=(const BlockReadFile&) = delete;

    TagLib::FileName name() const override { return path_.c_str(); }
    bool readOnly() const override { return true; }
    bool isOpen() const override { return handle_ != INVALID_HANDLE_VALUE; }
    // The tag library counts in a 32-bit long here: past 2 GB, it sees the first 2 GB.
    long tell() const override { return static_cast<long>(std::min<int64_t>(position_, LONG_MAX)); }
    long length() override { return static_cast<long>(std::min<int64_t>(length_, LONG_MAX)); }

    int64_t Size() const { return length_; }
    // At most `count` bytes from `offset` on, at any offset.
    std::string BytesAt(int64_t offset, size_t count);

    void writeBlock(const TagLib::ByteVector&) override { }
    void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override { }
    void removeBlock(unsigned long, unsigned long) override { }
    void truncate(long) override { }
    void seek(long offset, Position from) override;
    TagLib::ByteVector readBlock(unsigned long wanted) override;

private:
    static const int64_t BlockBytes = BlockMemory::BlockBytes;
    static const size_t BlocksKept = BlockMemory::BlocksKept;

    struct Block {
        int64_t start = -1;
        size_t length = 0;  // of `bytes`, which are BlockBytes long
        std::string* bytes = nullptr;
    };

    // `count` bytes at `offset` read at once, past the kept blocks: a picture, a whole atom.
    bool ReadDirect(int64_t offset, char* into, size_t count, size_t& got);

    // The block that holds `position`, read where it is not one of those kept; null where it
    // cannot be read.
    const Block* BlockAt(int64_t position);

    std::wstring path_;
    HANDLE handle_;
    int64_t length_ = 0;
    int64_t position_ = 0;
    Block blocks_[BlocksKept];
    size_t nextBlock_ = 0;
};

// The file's bytes for the readers of lengths of our own, with 64-bit offsets.
class FileBytes : public ByteSource {
public:
    explicit FileBytes(BlockReadFile& file)
        : file_(file)
    {
    }
    uint64_t Size() override { return static_cast<uint64_t>(file_.Size()); }
    std::string Bytes(uint64_t offset, size_t count) override
    {
        return file_.BytesAt(static_cast<int64_t>(offset), count);
    }

private:
    BlockReadFile& file_;
};
