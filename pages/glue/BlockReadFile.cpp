#include "BlockReadFile.h"

#include "ExtendedLengthPath.h"

BlockReadFile::BlockReadFile(const std::wstring& path, BlockMemory& memory)
    : path_(path)
    , handle_(CreateFileW(ExtendedLengthPath(path).c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                          FILE_FLAG_RANDOM_ACCESS, nullptr))
{
    LARGE_INTEGER size;
    length_ = handle_ != INVALID_HANDLE_VALUE && GetFileSizeEx(handle_, &size) ? size.QuadPart : 0;
    for (size_t index = 0; index < BlocksKept; ++index) {
        memory.blocks[index].resize(static_cast<size_t>(BlockBytes));
        blocks_[index].bytes = &memory.blocks[index];
    }
}

bool BlockReadFile::ReadDirect(int64_t offset, char* into, size_t count, size_t& got)
{
    LARGE_INTEGER at;
    at.QuadPart = offset;
    DWORD read = 0;
    got = 0;
    if (!SetFilePointerEx(handle_, at, nullptr, FILE_BEGIN) ||
        !ReadFile(handle_, into, static_cast<DWORD>(count), &read, nullptr)) {
        return false;
    }
    got = read;
    return true;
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
        bytes.resize(static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), length_ - offset)));
        size_t got = 0;
        ReadDirect(offset, &bytes[0], bytes.size(), got);
        bytes.resize(got);
        return bytes;
    }
    while (bytes.size() < count && offset < length_) {
        const Block* block = BlockAt(offset);
        if (block == nullptr) {
            break;
        }
        size_t from = static_cast<size_t>(offset - block->start);
        size_t take = std::min(count - bytes.size(), block->length - from);
        if (take == 0) {
            break;
        }
        bytes.append(*block->bytes, from, take);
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
    if (wanted > static_cast<unsigned long>(BlockBytes) && position_ < length_) {
        bytes.resize(static_cast<unsigned int>(std::min<int64_t>(static_cast<int64_t>(wanted), length_ - position_)));
        size_t got = 0;
        ReadDirect(position_, bytes.data(), bytes.size(), got);
        bytes.resize(static_cast<unsigned int>(got));
        position_ += static_cast<int64_t>(got);
        return bytes;
    }
    while (wanted > 0 && position_ < length_) {
        const Block* block = BlockAt(position_);
        if (block == nullptr) {
            break;
        }
        size_t offset = static_cast<size_t>(position_ - block->start);
        size_t count = std::min(static_cast<size_t>(wanted), block->length - offset);
        if (count == 0) {
            break;
        }
        bytes.append(TagLib::ByteVector(block->bytes->data() + offset, static_cast<unsigned int>(count)));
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
    size_t got = 0;
    if (!ReadDirect(start, &(*block.bytes)[0], static_cast<size_t>(std::min(BlockBytes, length_ - start)), got) ||
        got == 0) {
        return nullptr;
    }
    block.length = got;
    block.start = start;
    return &block;
}
