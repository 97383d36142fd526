// The lengths of audio files that the tag library tells wrong, read from their own headers: an MP3
// of variable bitrate without a header that tells its length, and WAV, RF64 and AIFF files past
// 2 GB, whose offsets the tag library holds in 32 bits on this target. Plain functions over a
// source of bytes, so that a test or a fuzzer calls them without Windows.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

// A file's bytes, read where the caller asks.
// A picture embedded in a file, as the readers of our own find it: its type, numbered as ID3v2
// numbers them (3 the front cover, 0 "Other", as MP4's untyped covers are), and its image's place.
struct PicturePlace {
    int type = 0;
    uint64_t offset = 0;
    uint32_t length = 0;
};

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t Size() = 0;
    // At most `count` bytes from `offset` on; fewer at the end of the file or where a read fails.
    virtual std::string Bytes(uint64_t offset, size_t count) = 0;
};

// One MPEG audio frame's header.
struct MpegFrame {
    int bitrate = 0;  // in kbit/s
    int sampleRate = 0;
    int samples = 0;  // per frame
    uint32_t length = 0;  // in bytes, the header included
};

// The frame header of MPEG audio (layers I to III, MPEG 1, 2 and 2.5) at `at` of `bytes`; false
// where none stands there.
bool ParseMpegFrameHeader(const std::string& bytes, size_t at, MpegFrame& frame);

// The length in milliseconds of the MPEG audio frames from `start` to `end` where their bitrates
// differ at the start, the middle and near the end (a file of variable bitrate that carries no
// header telling its length): its frames counted header by header, seeking from each to the next,
// never decoding. -1 where the frames found there agree (the bitrate tells the length) or none is
// found.
int64_t VariableMpegMilliseconds(ByteSource& source, uint64_t start, uint64_t end);

// The length in milliseconds of a RIFF WAVE, RF64 or AIFF file from its headers, with 64-bit
// offsets; -1 where they do not tell it.
int64_t PcmFileMilliseconds(ByteSource& source);
