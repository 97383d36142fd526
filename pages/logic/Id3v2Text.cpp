#include "Id3v2Text.h"

#include <stdint.h>

#include "ByteOrder.h"
#include "Utf8Text.h"

namespace {

const size_t TagHeaderBytes = 10, FrameHeaderBytes = 10;
// An unsynchronised tag is read whole to be undone; a larger one is left to the tag library.
const size_t UnsynchronisedTagLimit = 1024 * 1024;
// The frames of a tag that are looked at, far above any real tag's.
const int FrameLimit = 4096;

uint32_t SyncSafe(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t index = 0; index < 4; ++index) {
        value = value << 7 | (static_cast<unsigned char>(bytes[at + index]) & 0x7F);
    }
    return value;
}

// UTF-16 little-endian text, its values apart at each NUL, as UTF-8 joined with "; ".
std::string FromLittleEndianValues(const std::string& text)
{
    std::string joined;
    size_t start = 0;
    for (size_t at = 0; at <= text.size(); at += 2) {
        const bool valueEnds = at + 1 >= text.size() || (text[at] == '\0' && text[at + 1] == '\0');
        if (!valueEnds) {
            continue;
        }
        const std::string value = Utf8FromUtf16(text, start, at + 1 < text.size() ? at : text.size(), false);
        if (!value.empty()) {
            joined += (joined.empty() ? "" : "; ") + value;
        }
        start = at + 2;
        if (at + 1 >= text.size()) {
            break;
        }
    }
    return joined;
}

bool IsTextFrameId(const std::string& id)
{
    if (id.size() != 4 || id[0] != 'T' || id == "TXXX") {
        return false;
    }
    for (char c : id) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

// The tag's bytes after its header, from `file` or, where it is unsynchronised, undone.
class TagBytes {
public:
    TagBytes(ByteSource& file, uint32_t size, bool unsynchronised)
        : file_(file)
        , size_(size)
        , whole_(unsynchronised)
    {
        if (whole_) {
            const std::string raw = file.Bytes(TagHeaderBytes, size);
            for (size_t at = 0; at < raw.size(); ++at) {
                bytes_ += raw[at];
                if (raw[at] == '\xFF' && at + 1 < raw.size() && raw[at + 1] == '\0') {
                    ++at;
                }
            }
            size_ = static_cast<uint32_t>(bytes_.size());
        }
    }
    uint32_t Size() const { return size_; }
    std::string At(uint32_t offset, uint32_t count)
    {
        if (offset >= size_) {
            return "";
        }
        count = count < size_ - offset ? count : size_ - offset;
        return whole_ ? bytes_.substr(offset, count) : file_.Bytes(TagHeaderBytes + uint64_t(offset), count);
    }

private:
    ByteSource& file_;
    uint32_t size_;
    bool whole_;
    std::string bytes_;
};

}  // namespace

std::map<std::string, std::string> BomlessUtf16TextFrames(ByteSource& file)
{
    std::map<std::string, std::string> frames;
    const std::string header = file.Bytes(0, TagHeaderBytes);
    if (header.size() < TagHeaderBytes || header.compare(0, 3, "ID3") != 0) {
        return frames;
    }
    const int version = static_cast<unsigned char>(header[3]);
    const int flags = static_cast<unsigned char>(header[5]);
    const bool unsynchronised = (flags & 0x80) != 0;
    const uint32_t size = SyncSafe(header, 6);
    if ((version != 3 && version != 4) || (unsynchronised && size > UnsynchronisedTagLimit)) {
        return frames;
    }
    TagBytes tag(file, size, unsynchronised);
    uint32_t at = 0;
    if ((flags & 0x40) != 0) {
        // The extended header: in 2.3 its size leaves out its own four bytes; in 2.4 it counts them.
        const std::string extended = tag.At(0, 4);
        if (extended.size() < 4) {
            return frames;
        }
        at = version == 3 ? static_cast<uint32_t>(BigEndianAt(extended, 0, 4)) + 4 : SyncSafe(extended, 0);
    }
    for (int count = 0; count < FrameLimit && at + FrameHeaderBytes <= tag.Size(); ++count) {
        const std::string frameHeader = tag.At(at, FrameHeaderBytes);
        if (frameHeader.size() < FrameHeaderBytes || frameHeader[0] == '\0') {
            break;  // the padding
        }
        const std::string id = frameHeader.substr(0, 4);
        const uint32_t frameSize =
            version == 3 ? static_cast<uint32_t>(BigEndianAt(frameHeader, 4, 4)) : SyncSafe(frameHeader, 4);
        // Compressed, encrypted, grouped or unsynchronised frames are the tag library's alone.
        const bool plain = frameHeader[9] == '\0';
        at += FrameHeaderBytes;
        if (frameSize > tag.Size() - at) {
            break;
        }
        if (plain && IsTextFrameId(id) && frameSize >= 3) {
            const std::string body = tag.At(at, frameSize);
            const bool utf16 = body.size() == frameSize && body[0] == '\x01';
            const bool marked =
                utf16 && ((body[1] == '\xFF' && body[2] == '\xFE') || (body[1] == '\xFE' && body[2] == '\xFF'));
            if (utf16 && !marked) {
                const std::string text = FromLittleEndianValues(body.substr(1));
                if (!text.empty()) {
                    frames[id] = text;
                }
            }
        }
        at += frameSize;
    }
    return frames;
}
