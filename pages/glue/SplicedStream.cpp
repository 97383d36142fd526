#include "SplicedStream.h"

SplicedStream::SplicedStream(BlockReadFile& file, std::string head, uint64_t replaced)
    : file_(file)
    , head_(std::move(head))
    , replaced_(static_cast<int64_t>(replaced))
{
}

int64_t SplicedStream::Length() const
{
    return static_cast<int64_t>(head_.size()) + std::max<int64_t>(0, file_.Size() - replaced_);
}

int64_t SplicedStream::FileOffset(int64_t offset) const
{
    const int64_t headBytes = static_cast<int64_t>(head_.size());
    return offset < headBytes ? 0 : offset - headBytes + replaced_;
}

void SplicedStream::seek(long offset, Position from)
{
    const int64_t base = from == Beginning ? 0 : from == Current ? position_ : Length();
    const int64_t target = base + offset;
    position_ = target < 0 ? 0 : target;
}

TagLib::ByteVector SplicedStream::readBlock(unsigned long wanted)
{
    TagLib::ByteVector bytes;
    const int64_t headBytes = static_cast<int64_t>(head_.size());
    if (position_ < headBytes && wanted > 0) {
        const size_t count =
            static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(wanted), headBytes - position_));
        bytes.append(TagLib::ByteVector(head_.data() + position_, static_cast<unsigned int>(count)));
        position_ += static_cast<int64_t>(count);
        wanted -= static_cast<unsigned long>(count);
    }
    if (wanted > 0 && position_ < Length()) {
        const std::string rest = file_.BytesAt(FileOffset(position_), wanted);
        bytes.append(TagLib::ByteVector(rest.data(), static_cast<unsigned int>(rest.size())));
        position_ += static_cast<int64_t>(rest.size());
    }
    return bytes;
}
