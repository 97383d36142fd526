#include "FlacMetadata.h"

#include "ByteOrder.h"
#include "CueSheet.h"

namespace {

// A block's header: its type (the high bit marks the last block) and its length in three bytes.
enum FlacBlockType { StreamInfo = 0, Padding = 1, SeekTable = 3, VorbisComment = 4, CueSheetBlock = 5, Picture = 6 };
const int FlacBlocksLimit = 1024;

// A PICTURE block: its type, its MIME type's length and the type, its description's length and the
// description, its width, height, depth and count of colours, its image's length and the image.
bool ReadPicturePlace(ByteSource& file, uint64_t at, uint64_t length, PicturePlace& place)
{
    const std::string head = file.Bytes(at, 8);
    if (length < 32 || head.size() < 8) {
        return false;
    }
    const uint64_t mimeLength = BigEndianAt(head, 4, 4);
    if (mimeLength > length - 32) {
        return false;
    }
    const std::string descriptionField = file.Bytes(at + 8 + mimeLength, 4);
    if (descriptionField.size() < 4) {
        return false;
    }
    const uint64_t descriptionLength = BigEndianAt(descriptionField, 0, 4);
    if (descriptionLength > length - 32 - mimeLength) {
        return false;
    }
    const uint64_t lengthAt = at + 8 + mimeLength + 4 + descriptionLength + 16;
    const std::string lengthField = file.Bytes(lengthAt, 4);
    if (lengthField.size() < 4) {
        return false;
    }
    const uint64_t imageLength = BigEndianAt(lengthField, 0, 4);
    if (imageLength > at + length - (lengthAt + 4)) {
        return false;
    }
    place.type = static_cast<int>(BigEndianAt(head, 0, 4));
    place.offset = lengthAt + 4;
    place.length = static_cast<uint32_t>(imageLength);
    return true;
}

}  // namespace

bool FlacStreamStart(ByteSource& file, uint64_t& start)
{
    start = 0;
    const std::string head = file.Bytes(0, 10);
    if (head.size() == 10 && head.compare(0, 3, "ID3") == 0) {
        // Its size in four bytes of seven bits, and a footer of ten where its flag says so.
        uint64_t size = 0;
        for (size_t index = 6; index < 10; ++index) {
            size = size << 7 | (static_cast<unsigned char>(head[index]) & 0x7F);
        }
        start = 10 + size + ((static_cast<unsigned char>(head[5]) & 0x10) != 0 ? 10 : 0);
    }
    return file.Bytes(start, 4) == "fLaC";
}

bool ReadFlacMetadata(ByteSource& file, uint64_t start, FlacMetadata& metadata)
{
    metadata = FlacMetadata();
    uint64_t at = start + 4;
    const uint64_t size = file.Size();
    for (int blocks = 0; blocks < FlacBlocksLimit; ++blocks) {
        const std::string header = file.Bytes(at, 4);
        if (header.size() < 4) {
            return false;
        }
        const int type = static_cast<unsigned char>(header[0]) & 0x7F;
        const bool last = (static_cast<unsigned char>(header[0]) & 0x80) != 0;
        const uint64_t length = BigEndianAt(header, 1, 3);
        at += 4;
        if ((blocks == 0 && type != StreamInfo) || (length == 0 && type != Padding && type != SeekTable) ||
            length > size - std::min(size, at)) {
            return false;
        }
        std::string* whole = type == StreamInfo && blocks == 0                                   ? &metadata.streamInfo
            : type == VorbisComment && metadata.comment.empty()                                  ? &metadata.comment
            : type == CueSheetBlock && metadata.cueSheet.empty() && length <= CueSheetBytesLimit ? &metadata.cueSheet
                                                                                                 : nullptr;
        if (whole != nullptr) {
            *whole = file.Bytes(at, static_cast<size_t>(length));
            if (whole->size() != length) {
                return false;
            }
        }
        PicturePlace picture;
        if (type == Picture && ReadPicturePlace(file, at, length, picture)) {
            metadata.pictures.push_back(picture);
        }
        at += length;
        if (last) {
            metadata.audioStart = at;
            return true;
        }
    }
    return false;
}
