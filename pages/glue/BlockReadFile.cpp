#include "BlockReadFile.h"

#include "ExtendedLengthPath.h"

BlockReadFile::BlockReadFile(const std::wstring& path)
    : path_(path)
    , handle_(CreateFileW(ExtendedLengthPath(path).c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                          FILE_FLAG_RANDOM_ACCESS, nullptr))
{
    LARGE_INTEGER size;
    length_ = handle_ != INVALID_HANDLE_VALUE && GetFileSizeEx(handle_, &size) ? size.QuadPart : 0;
}

BlockReadFile::~BlockReadFile()
{
    if (handle_ != INVALID_HANDLE_VALUE) {
        CloseHandle(handle_);
    }
}

std::string BlockReadFile::BytesAt(int64_t offset, size_t count)
{
    std::string bytes;
    if (count > static_cast<size_t>(BlockBytes) && offset >= 0 && offset < length_) {
        // A picture: read at once into its own bytes, past the blocks kept for the small reads.
        bytes.resize(static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), length_ - offset)));
        LARGE_INTEGER at;
        at.QuadPart = offset;
        DWORD got = 0;
        if (!SetFilePointerEx(handle_, at, nullptr, FILE_BEGIN) ||
            !ReadFile(handle_, &bytes[0], static_cast<DWORD>(bytes.size()), &got, nullptr)) {
            got = 0;
        }
        bytes.resize(got);
        return bytes;
    }
    while (bytes.size() < count && offset < length_) {
        const Block* block = BlockAt(offset);
        if (block == nullptr) {
            break;
        }
        size_t from = static_cast<size_t>(offset - block->start);
        size_t take = std::min(count - bytes.size(), block->bytes.size() - from);
        if (take == 0) {
            break;
        }
        bytes.append(block->bytes, from, take);
        offset += static_cast<int64_t>(take);
    }
    return bytes;
}

void BlockReadFile::seek(long offset, Position from)
{
    int64_t base = from == Beginning ? 0 : from == Current ? position_ : length_;
    int64_t target = base + offset;
    position_ = target < 0 ? 0 : target;
}

TagLib::ByteVector BlockReadFile::readBlock(unsigned long wanted)
{
    TagLib::ByteVector bytes;
    while (wanted > 0 && position_ < length_) {
        const Block* block = BlockAt(position_);
        if (block == nullptr) {
            break;
        }
        size_t offset = static_cast<size_t>(position_ - block->start);
        size_t count = std::min(static_cast<size_t>(wanted), block->bytes.size() - offset);
        if (count == 0) {
            break;
        }
        bytes.append(TagLib::ByteVector(block->bytes.data() + offset, static_cast<unsigned int>(count)));
        position_ += static_cast<int64_t>(count);
        wanted -= static_cast<unsigned long>(count);
    }
    return bytes;
}

const BlockReadFile::Block* BlockReadFile::BlockAt(int64_t position)
{
    int64_t start = position / BlockBytes * BlockBytes;
    for (const Block& block : blocks_) {
        if (block.start == start) {
            return &block;
        }
    }
    Block& block = blocks_[nextBlock_];
    nextBlock_ = (nextBlock_ + 1) % BlocksKept;
    block.start = -1;
    block.bytes.resize(static_cast<size_t>(std::min(BlockBytes, length_ - start)));
    LARGE_INTEGER at;
    at.QuadPart = start;
    DWORD got = 0;
    if (!SetFilePointerEx(handle_, at, nullptr, FILE_BEGIN) ||
        !ReadFile(handle_, &block.bytes[0], static_cast<DWORD>(block.bytes.size()), &got, nullptr) || got == 0) {
        return nullptr;
    }
    block.bytes.resize(got);
    block.start = start;
    return &block;
}
