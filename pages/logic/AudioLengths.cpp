#include "AudioLengths.h"

#include <math.h>

#include <algorithm>

namespace {

// How far from a place of the file a frame header is looked for, and how far a walk that lost its
// step looks for the next one.
const size_t FrameSearchBytes = 8192;
// The walk reads the file in windows of this size.
const size_t WalkWindowBytes = 65536;

unsigned Byte(const std::string& bytes, size_t at)
{
    return static_cast<unsigned char>(bytes[at]);
}

uint32_t Little32(const std::string& bytes, size_t at)
{
    return Byte(bytes, at) | Byte(bytes, at + 1) << 8 | Byte(bytes, at + 2) << 16 |
        static_cast<uint32_t>(Byte(bytes, at + 3)) << 24;
}

uint64_t Little64(const std::string& bytes, size_t at)
{
    return Little32(bytes, at) | static_cast<uint64_t>(Little32(bytes, at + 4)) << 32;
}

uint32_t Big32(const std::string& bytes, size_t at)
{
    return static_cast<uint32_t>(Byte(bytes, at)) << 24 | Byte(bytes, at + 1) << 16 | Byte(bytes, at + 2) << 8 |
        Byte(bytes, at + 3);
}

// A frame header at `at` that the next frame's header follows, where the window reaches that far:
// a lone pair of sync bytes in the audio data is no frame.
bool FrameAt(const std::string& window, size_t at, MpegFrame& frame)
{
    MpegFrame next;
    return ParseMpegFrameHeader(window, at, frame) &&
        (at + frame.length + 4 > window.size() || ParseMpegFrameHeader(window, at + frame.length, next));
}

// The first frame at or after `from`, within FrameSearchBytes; its offset in `found`.
bool FrameNear(ByteSource& source, uint64_t from, uint64_t end, MpegFrame& frame, uint64_t& found)
{
    if (from >= end) {
        return false;
    }
    const std::string window =
        source.Bytes(from, static_cast<size_t>(std::min<uint64_t>(end - from, FrameSearchBytes + 2048)));
    for (size_t at = 0; at + 4 <= window.size() && at < FrameSearchBytes; ++at) {
        if (FrameAt(window, at, frame)) {
            found = from + at;
            return true;
        }
    }
    return false;
}

}  // namespace

bool ParseMpegFrameHeader(const std::string& bytes, size_t at, MpegFrame& frame)
{
    if (at + 4 > bytes.size() || Byte(bytes, at) != 0xFF || (Byte(bytes, at + 1) & 0xE0) != 0xE0) {
        return false;
    }
    const unsigned version = Byte(bytes, at + 1) >> 3 & 3;  // 0: MPEG 2.5, 2: MPEG 2, 3: MPEG 1
    const unsigned layer = 4 - (Byte(bytes, at + 1) >> 1 & 3);  // 1 to 3; 4 is reserved
    const unsigned bitrateIndex = Byte(bytes, at + 2) >> 4;
    const unsigned rateIndex = Byte(bytes, at + 2) >> 2 & 3;
    const unsigned padding = Byte(bytes, at + 2) >> 1 & 1;
    if (version == 1 || layer == 4 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) {
        return false;
    }
    static const int Bitrates[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG 1, layer I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},  // MPEG 1, layer II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},  // MPEG 1, layer III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},  // MPEG 2 and 2.5, layer I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},  // MPEG 2 and 2.5, layers II, III
    };
    static const int SampleRates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    frame.bitrate = Bitrates[mpeg1 ? layer - 1 : (layer == 1 ? 3 : 4)][bitrateIndex];
    frame.sampleRate = SampleRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    frame.samples = layer == 1 ? 384 : layer == 2 || mpeg1 ? 1152 : 576;
    frame.length = layer == 1
        ? static_cast<uint32_t>((12 * frame.bitrate * 1000 / frame.sampleRate + padding) * 4)
        : static_cast<uint32_t>(frame.samples / 8 * frame.bitrate * 1000 / frame.sampleRate + padding);
    return frame.length >= 4;
}

int64_t VariableMpegMilliseconds(ByteSource& source, uint64_t start, uint64_t end)
{
    end = std::min(end, source.Size());
    if (end <= start) {
        return -1;
    }
    MpegFrame first, middle, last;
    uint64_t firstAt = 0, ignored = 0;
    if (!FrameNear(source, start, end, first, firstAt)) {
        return -1;
    }
    const uint64_t span = end - start;
    bool differ = false;
    if (FrameNear(source, start + span / 2, end, middle, ignored)) {
        differ = differ || middle.bitrate != first.bitrate;
    }
    if (span > 3 * FrameSearchBytes && FrameNear(source, end - 2 * FrameSearchBytes, end, last, ignored)) {
        differ = differ || last.bitrate != first.bitrate;
    }
    if (!differ) {
        return -1;
    }
    // Header by header: each frame's length says where the next begins.
    uint64_t samples = 0, at = firstAt, windowStart = 0;
    std::string window;
    int sampleRate = first.sampleRate;
    while (at + 4 <= end) {
        if (at < windowStart || at + 4 > windowStart + window.size()) {
            windowStart = at;
            window = source.Bytes(at, static_cast<size_t>(std::min<uint64_t>(end - at, WalkWindowBytes)));
            if (window.size() < 4) {
                break;
            }
        }
        MpegFrame frame;
        if (!ParseMpegFrameHeader(window, static_cast<size_t>(at - windowStart), frame) ||
            frame.sampleRate != sampleRate) {
            // Junk between frames: the walk goes on at the next frame, where there is one near.
            uint64_t next = 0;
            if (!FrameNear(source, at + 1, end, frame, next) || frame.sampleRate != sampleRate) {
                break;
            }
            at = next;
            continue;
        }
        samples += static_cast<uint64_t>(frame.samples);
        at += frame.length;
    }
    return sampleRate > 0 ? static_cast<int64_t>(samples * 1000 / static_cast<uint64_t>(sampleRate)) : -1;
}

int64_t PcmFileMilliseconds(ByteSource& source)
{
    const uint64_t size = source.Size();
    const std::string head = source.Bytes(0, 12);
    if (head.size() < 12) {
        return -1;
    }
    const bool riff =
        (head.compare(0, 4, "RIFF") == 0 || head.compare(0, 4, "RF64") == 0) && head.compare(8, 4, "WAVE") == 0;
    const bool aiff =
        head.compare(0, 4, "FORM") == 0 && (head.compare(8, 4, "AIFF") == 0 || head.compare(8, 4, "AIFC") == 0);
    if (!riff && !aiff) {
        return -1;
    }
    const bool rf64 = head.compare(0, 4, "RF64") == 0;
    uint64_t dataSize64 = 0;
    uint32_t byteRate = 0;
    // The chunks after the file's header: an id, a length (little-endian in RIFF, big-endian in
    // AIFF) and the chunk's bytes, padded to an even length.
    uint64_t at = 12;
    for (int chunks = 0; chunks < 1000 && at + 8 <= size; ++chunks) {
        const std::string chunk = source.Bytes(at, 8 + 28);
        if (chunk.size() < 8) {
            break;
        }
        const uint32_t length = riff ? Little32(chunk, 4) : Big32(chunk, 4);
        const std::string id = chunk.substr(0, 4);
        if (riff && id == "ds64" && chunk.size() >= 8 + 16) {
            dataSize64 = Little64(chunk, 8 + 8);
        } else if (riff && id == "fmt " && chunk.size() >= 8 + 12) {
            byteRate = Little32(chunk, 8 + 8);
        } else if (riff && id == "data") {
            uint64_t dataSize = rf64 && length == 0xFFFFFFFFu ? dataSize64 : length;
            // A recording cut short, or one whose size was never written, ends with the file.
            if (dataSize == 0 || dataSize > size - (at + 8)) {
                dataSize = size - (at + 8);
            }
            return byteRate > 0
                ? static_cast<int64_t>(dataSize / byteRate * 1000 + dataSize % byteRate * 1000 / byteRate)
                : -1;
        } else if (aiff && id == "COMM" && chunk.size() >= 8 + 18) {
            const uint32_t frames = Big32(chunk, 8 + 2);
            // The rate as an 80-bit extended number: a sign and 15 bits of exponent, 64 of mantissa.
            const int exponent = static_cast<int>((Byte(chunk, 16) & 0x7F) << 8 | Byte(chunk, 17)) - 16383;
            uint64_t mantissa = 0;
            for (size_t byte = 18; byte < 26; ++byte) {
                mantissa = mantissa << 8 | Byte(chunk, byte);
            }
            const double rate = ldexp(static_cast<double>(mantissa), exponent - 63);
            return rate >= 1 && rate < 10000000 ? static_cast<int64_t>(frames * 1000.0 / rate) : -1;
        }
        at += 8 + static_cast<uint64_t>(length) + (length & 1);
    }
    return -1;
}
