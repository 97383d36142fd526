#include "SplicedStream.h"

void EditedStream::seek(long offset, Position from)
{
    const int64_t base = from == Beginning ? 0 : from == Current ? position_ : Length();
    const int64_t target = base + offset;
    position_ = target < 0 ? 0 : target;
}

SplicedStream::SplicedStream(BlockReadFile& file, std::string head, uint64_t replaced)
    : EditedStream(file)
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

CutStream::CutStream(BlockReadFile& file, uint64_t cutStart, uint64_t cutLength,
                     std::vector<std::pair<uint64_t, uint32_t>> lengths)
    : EditedStream(file)
    , cutStart_(static_cast<int64_t>(cutStart))
    , cutLength_(static_cast<int64_t>(cutLength))
    , lengths_(std::move(lengths))
{
}

TagLib::ByteVector CutStream::readBlock(unsigned long wanted)
{
    TagLib::ByteVector bytes;
    while (wanted > 0 && position_ < Length()) {
        // Up to the cut, or from past it on.
        const int64_t run = position_ < cutStart_ ? cutStart_ - position_ : Length() - position_;
        const int64_t fileOffset = FileOffset(position_);
        std::string part = file_.BytesAt(fileOffset, static_cast<size_t>(std::min<int64_t>(run, wanted)));
        if (part.empty()) {
            break;
        }
        for (const auto& length : lengths_) {
            for (int index = 0; index < 4; ++index) {
                const int64_t at = static_cast<int64_t>(length.first) + index - fileOffset;
                if (at >= 0 && at < static_cast<int64_t>(part.size())) {
                    part[static_cast<size_t>(at)] = static_cast<char>(length.second >> (8 * (3 - index)) & 0xFF);
                }
            }
        }
        bytes.append(TagLib::ByteVector(part.data(), static_cast<unsigned int>(part.size())));
        position_ += static_cast<int64_t>(part.size());
        wanted -= static_cast<unsigned long>(part.size());
    }
    return bytes;
}
