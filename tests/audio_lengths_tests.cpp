// The frame headers of MPEG audio, as the count of a file of variable bitrate reads them; DSD files'
// headers.
#include <string>

#include <gtest/gtest.h>

#include "AudioLengths.h"
#include "DsdFiles.h"
#include "MemoryBytes.h"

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

namespace {

std::string Little(uint64_t value, size_t count)
{
    std::string bytes;
    for (size_t at = 0; at < count; ++at) {
        bytes += static_cast<char>(value >> (8 * at) & 0xFF);
    }
    return bytes;
}

std::string Big(uint64_t value, size_t count)
{
    std::string bytes;
    for (size_t at = count; at-- > 0;) {
        bytes += static_cast<char>(value >> (8 * at) & 0xFF);
    }
    return bytes;
}

std::string DffChunk(const std::string& id, const std::string& body)
{
    return id + Big(body.size(), 8) + body + (body.size() % 2 != 0 ? std::string(1, '\0') : std::string());
}

}  // namespace

TEST(DsdFiles, ADsfFilesRateLengthAndTag)
{
    const uint32_t rate = 5644800;  // DSD128
    const std::string fmt = "fmt " + Little(52, 8) + Little(1, 4) + Little(0, 4) + Little(2, 4) + Little(2, 4) +
        Little(rate, 4) + Little(1, 4) + Little(rate * 3ull, 8) + Little(4096, 4) + Little(0, 4);
    const std::string data = "data" + Little(12 + 16, 8) + std::string(16, 'i');
    const uint64_t tagAt = 28 + fmt.size() + data.size();
    MemoryBytes file("DSD " + Little(28, 8) + Little(tagAt + 20, 8) + Little(tagAt, 8) + fmt + data + "ID3" +
                     std::string(17, '\0'));
    DsdFacts facts;
    ASSERT_TRUE(ReadDsf(file, facts));
    EXPECT_EQ(facts.sampleRate, 5644800);
    EXPECT_EQ(facts.channels, 2);
    EXPECT_EQ(facts.milliseconds, 3000) << "its samples a channel over its rate";
    EXPECT_EQ(facts.id3Offset, tagAt);
    EXPECT_EQ(DsdFormatName(facts), "DSD128, 5.6 MHz");
    MemoryBytes notDsf("RIFF" + std::string(100, '\0'));
    EXPECT_FALSE(ReadDsf(notDsf, facts));
}

TEST(DsdFiles, ADsdiffFilesPropertiesSoundAndItsOwnTitle)
{
    const std::string properties = DffChunk("FS  ", Big(2822400, 4)) + DffChunk("CHNL", Big(2, 2) + "SLFTSRGT");
    const std::string info =
        DffChunk("DIIN", DffChunk("DITI", Big(4, 4) + "Wide") + DffChunk("DIAR", Big(6, 4) + "Caf\xE9 Q"));  // Latin-1
    for (bool dst : {false, true}) {
        const std::string prop =
            DffChunk("PROP", "SND " + properties + DffChunk("CMPR", dst ? "DST \x00" : "DSD \x00"));
        // DSD: 2 seconds of two channels of 1 bit at 2.8 MHz; DST: 225 frames at 75 a second.
        const std::string sound = dst ? DffChunk("DST ", DffChunk("FRTE", Big(225, 4) + Big(75, 2)))
                                      : DffChunk("DSD ", std::string(1411200, 'i'));
        const std::string form = "DSD " + DffChunk("FVER", Big(0x01050000, 4)) + prop + sound + info +
            DffChunk("ID3 ", "ID3" + std::string(17, '\0'));
        MemoryBytes file("FRM8" + Big(form.size(), 8) + form);
        DsdFacts facts;
        ASSERT_TRUE(ReadDff(file, facts)) << dst;
        EXPECT_EQ(facts.milliseconds, dst ? 3000 : 2000);
        EXPECT_EQ(facts.dst, dst);
        EXPECT_EQ(facts.title, "Wide");
        EXPECT_EQ(facts.artist, "Caf\xC3\xA9 Q");
        EXPECT_GT(facts.id3Offset, 0u);
        EXPECT_EQ(DsdFormatName(facts), dst ? "DSD64 (DST), 2.8 MHz" : "DSD64, 2.8 MHz");
    }
    // A chunk whose size runs past the form, and a form without sound.
    const std::string cut = "DSD " + DffChunk("PROP", "SND " + properties).substr(0, 30);
    MemoryBytes broken("FRM8" + Big(cut.size(), 8) + cut);
    DsdFacts facts;
    EXPECT_FALSE(ReadDff(broken, facts));
}
