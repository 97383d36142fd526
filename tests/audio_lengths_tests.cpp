// The frame headers of MPEG audio, as the count of a file of variable bitrate reads them.
#include <string>

#include <gtest/gtest.h>

#include "AudioLengths.h"

TEST(AudioLengths, MpegFrameHeaders)
{
    const struct {
        const char* what;
        std::string header;
        bool valid;
        int bitrate, sampleRate, samples;
        uint32_t length;
    } cases[] = {
        {"MPEG 1 layer III, 128 kbit/s, 44.1 kHz", std::string("\xFF\xFB\x90\x64", 4), true, 128, 44100, 1152, 417},
        {"the same, padded", std::string("\xFF\xFB\x92\x64", 4), true, 128, 44100, 1152, 418},
        {"MPEG 1 layer III, 320 kbit/s, 48 kHz", std::string("\xFF\xFB\xE4\x00", 4), true, 320, 48000, 1152, 960},
        {"MPEG 2 layer III, 64 kbit/s, 22.05 kHz", std::string("\xFF\xF3\x80\x00", 4), true, 64, 22050, 576, 208},
        {"MPEG 2.5 layer III, 8 kbit/s, 8 kHz", std::string("\xFF\xE3\x18\x00", 4), true, 8, 8000, 576, 72},
        {"MPEG 1 layer II, 192 kbit/s, 48 kHz", std::string("\xFF\xFD\xA4\x00", 4), true, 192, 48000, 1152, 576},
        {"MPEG 1 layer I, 448 kbit/s, 32 kHz", std::string("\xFF\xFF\xE8\x00", 4), true, 448, 32000, 384, 672},
        {"a free bitrate", std::string("\xFF\xFB\x00\x64", 4), false, 0, 0, 0, 0},
        {"a bad bitrate", std::string("\xFF\xFB\xF0\x64", 4), false, 0, 0, 0, 0},
        {"a reserved rate", std::string("\xFF\xFB\x9C\x64", 4), false, 0, 0, 0, 0},
        {"a reserved version", std::string("\xFF\xEB\x90\x64", 4), false, 0, 0, 0, 0},
        {"a reserved layer", std::string("\xFF\xF9\x90\x64", 4), false, 0, 0, 0, 0},
        {"no sync", std::string("\xFF\x1B\x90\x64", 4), false, 0, 0, 0, 0},
        {"cut short", std::string("\xFF\xFB\x90", 3), false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        MpegFrame frame;
        ASSERT_EQ(ParseMpegFrameHeader(c.header, 0, frame), c.valid) << c.what;
        if (c.valid) {
            EXPECT_EQ(frame.bitrate, c.bitrate) << c.what;
            EXPECT_EQ(frame.sampleRate, c.sampleRate) << c.what;
            EXPECT_EQ(frame.samples, c.samples) << c.what;
            EXPECT_EQ(frame.length, c.length) << c.what;
        }
    }
}
