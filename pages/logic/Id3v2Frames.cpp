#include "Id3v2Frames.h"

#include <algorithm>

#include "ByteOrder.h"

namespace {

const size_t HeaderBytes = 10;
const int FramesLimit = 4096;
// An APIC frame's text fields before its image: the MIME type and the description, each ended by
// a NUL (two in UTF-16). A picture whose fields run on past this is read by the tag library.
const size_t PictureFieldsLimit = 4096;

uint64_t Synchsafe(const std::string& bytes, size_t at)
{
    uint64_t value = 0;
    for (size_t index = at; index < at + 4; ++index) {
        value = value << 7 | (static_cast<unsigned char>(bytes[index]) & 0x7F);
    }
    return value;
}

bool IsFrameIdCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Where an APIC frame's image starts within its body: its encoding, its MIME type ended by a NUL,
// its picture type, its description ended by the encoding's NUL. False where they do not end.
bool ImageStart(const std::string& body, int& type, size_t& imageAt)
{
    if (body.size() < 4) {
        return false;
    }
    const unsigned char encoding = static_cast<unsigned char>(body[0]);
    const size_t mimeEnd = body.find('\0', 1);
    if (encoding > 3 || mimeEnd == std::string::npos || mimeEnd + 2 > body.size()) {
        return false;
    }
    type = static_cast<unsigned char>(body[mimeEnd + 1]);
    size_t at = mimeEnd + 2;
    if (encoding == 1 || encoding == 2) {
        // UTF-16: a NUL of two bytes at an even place from the description's start.
        for (; at + 1 < body.size(); at += 2) {
            if (body[at] == '\0' && body[at + 1] == '\0') {
                imageAt = at + 2;
                return true;
            }
        }
        return false;
    }
    const size_t end = body.find('\0', at);
    if (end == std::string::npos) {
        return false;
    }
    imageAt = end + 1;
    return true;
}

}  // namespace

bool TagWithoutPictures(ByteSource& file, Id3v2WithoutPictures& result)
{
    result = Id3v2WithoutPictures();
    const std::string header = file.Bytes(0, HeaderBytes);
    if (header.size() < HeaderBytes || header.compare(0, 3, "ID3") != 0) {
        return false;
    }
    const int version = static_cast<unsigned char>(header[3]);
    const unsigned char flags = static_cast<unsigned char>(header[5]);
    // Unsynchronisation (0x80), an extended header (0x40) and a footer (0x10): read whole.
    if ((version != 3 && version != 4) || (flags & 0xD0) != 0) {
        return false;
    }
    for (size_t index = 6; index < 10; ++index) {
        if ((static_cast<unsigned char>(header[index]) & 0x80) != 0) {
            return false;
        }
    }
    const uint64_t tagEnd = HeaderBytes + Synchsafe(header, 6);
    if (tagEnd > file.Size()) {
        return false;
    }
    std::string frames;
    uint64_t at = HeaderBytes;
    for (int count = 0; count < FramesLimit && at + HeaderBytes <= tagEnd; ++count) {
        const std::string frameHeader = file.Bytes(at, HeaderBytes);
        if (frameHeader.size() < HeaderBytes) {
            return false;
        }
        if (frameHeader[0] == '\0') {
            break;  // the padding
        }
        for (size_t index = 0; index < 4; ++index) {
            if (!IsFrameIdCharacter(frameHeader[index])) {
                return false;
            }
        }
        uint64_t size = 0;
        if (version == 4) {
            // Some writers put plain sizes in 2.4 frames: a size that is no synchsafe number, or
            // one that does not end at a frame or the padding, leaves the tag to the tag library.
            for (size_t index = 4; index < 8; ++index) {
                if ((static_cast<unsigned char>(frameHeader[index]) & 0x80) != 0) {
                    return false;
                }
            }
            size = Synchsafe(frameHeader, 4);
        } else {
            size = BigEndianAt(frameHeader, 4, 4);
        }
        const uint64_t end = at + HeaderBytes + size;
        if (end > tagEnd) {
            return false;
        }
        if (end + 4 <= tagEnd) {
            const std::string next = file.Bytes(end, 4);
            const bool padding = next.size() == 4 && next[0] == '\0';
            bool frame = next.size() == 4;
            for (size_t index = 0; frame && index < 4; ++index) {
                frame = IsFrameIdCharacter(next[index]);
            }
            if (!padding && !frame) {
                return false;
            }
        }
        // A picture's format flags: compressed, encrypted, unsynchronised, a data length (2.4:
        // 0x08, 0x04, 0x02, 0x01; 2.3: 0x80, 0x40).
        const unsigned char formatFlags = static_cast<unsigned char>(frameHeader[9]);
        const bool plainPicture = frameHeader.compare(0, 4, "APIC") == 0 && formatFlags == 0;
        int type = 0;
        size_t imageAt = 0;
        if (plainPicture &&
            ImageStart(file.Bytes(at + HeaderBytes, static_cast<size_t>(std::min<uint64_t>(size, PictureFieldsLimit))),
                       type, imageAt)) {
            result.pictures.push_back({type, at + HeaderBytes + imageAt, static_cast<uint32_t>(size - imageAt)});
        } else {
            const std::string whole = file.Bytes(at, static_cast<size_t>(HeaderBytes + size));
            if (whole.size() != HeaderBytes + size) {
                return false;
            }
            frames += whole;
        }
        at = end;
    }
    if (result.pictures.empty()) {
        return false;
    }
    const uint64_t size = frames.size();
    std::string tag = header;
    for (size_t index = 0; index < 4; ++index) {
        tag[6 + index] = static_cast<char>(size >> (7 * (3 - index)) & 0x7F);
    }
    result.tag = tag + frames;
    result.tagEnd = tagEnd;
    return true;
}
