#include "DsdFiles.h"

#include <stdio.h>

#include "ByteOrder.h"
#include "TagText.h"
#include "Utf8Text.h"

namespace {

// Far above any real file's: a chunk list that runs on is no file's.
const int ChunkLimit = 256;
// The rates of DSD that are read: up to DSD1024.
const uint32_t SampleRateLimit = 50000000;
const uint32_t ChannelLimit = 16;
// DIIN's texts are short: a longer one is cut.
const uint32_t TextLimit = 1024;

bool PlausibleRate(const DsdFacts& facts)
{
    return facts.sampleRate > 0 && static_cast<uint32_t>(facts.sampleRate) <= SampleRateLimit && facts.channels > 0 &&
        static_cast<uint32_t>(facts.channels) <= ChannelLimit;
}

// Text of no stated encoding: UTF-8 where it is that, else each byte as its Latin-1 character.
std::string TextOf(const std::string& bytes)
{
    if (IsValidUtf8(bytes)) {
        return bytes;
    }
    std::string text;
    for (char c : bytes) {
        AppendUtf8(text, static_cast<unsigned char>(c));
    }
    return text;
}

// One chunk of DSDIFF: its id, where its data starts and how long it is.
struct Chunk {
    std::string id;
    uint64_t data = 0, size = 0;
};

// The chunks from `at` to `end`, each id and size of 12 bytes, its data padded to an even length.
template <typename Each> void EachChunk(ByteSource& file, uint64_t at, uint64_t end, Each each)
{
    for (int count = 0; count < ChunkLimit && at + 12 <= end; ++count) {
        const std::string header = file.Bytes(at, 12);
        if (header.size() < 12) {
            return;
        }
        Chunk chunk {header.substr(0, 4), at + 12, BigEndianAt(header, 4, 8)};
        if (chunk.size > end - chunk.data) {
            return;
        }
        each(chunk);
        at = chunk.data + chunk.size + (chunk.size & 1);
    }
}

}  // namespace

bool ReadDsf(ByteSource& file, DsdFacts& facts)
{
    facts = DsdFacts();
    const std::string head = file.Bytes(0, 28 + 52);
    if (head.size() < 28 + 52 || head.compare(0, 4, "DSD ") != 0 || head.compare(28, 4, "fmt ") != 0) {
        return false;
    }
    const uint64_t metadata = LittleEndianAt(head, 20, 8);
    facts.channels = static_cast<int>(LittleEndianAt(head, 28 + 24, 4));
    facts.sampleRate = static_cast<int>(LittleEndianAt(head, 28 + 28, 4) & 0x7FFFFFFF);
    const uint64_t samples = LittleEndianAt(head, 28 + 36, 8);
    if (!PlausibleRate(facts)) {
        return false;
    }
    // A day's samples at the rate, far above any real file.
    if (samples / static_cast<uint64_t>(facts.sampleRate) <= 86400) {
        facts.milliseconds = static_cast<int64_t>(samples * 1000 / static_cast<uint64_t>(facts.sampleRate));
    }
    if (metadata != 0 && metadata + 10 <= file.Size() && file.Bytes(metadata, 3) == "ID3") {
        facts.id3Offset = metadata;
    }
    return true;
}

bool ReadDff(ByteSource& file, DsdFacts& facts)
{
    facts = DsdFacts();
    const std::string head = file.Bytes(0, 16);
    if (head.size() < 16 || head.compare(0, 4, "FRM8") != 0 || head.compare(12, 4, "DSD ") != 0) {
        return false;
    }
    const uint64_t size = file.Size();
    const uint64_t formEnd = BigEndianAt(head, 4, 8) > size - 12 ? size : 12 + BigEndianAt(head, 4, 8);
    uint64_t soundBytes = 0, dstFrames = 0, dstFrameRate = 0;
    bool haveSound = false;
    auto text = [&](const Chunk& chunk, std::string& into) {
        const std::string bytes = file.Bytes(chunk.data, 4);
        if (chunk.size >= 4 && bytes.size() == 4) {
            const uint64_t count = BigEndianAt(bytes, 0, 4);
            if (count <= chunk.size - 4) {
                into = TextOf(file.Bytes(chunk.data + 4, static_cast<size_t>(count < TextLimit ? count : TextLimit)));
            }
        }
    };
    EachChunk(file, 16, formEnd, [&](const Chunk& chunk) {
        if (chunk.id == "PROP" && chunk.size >= 4 && file.Bytes(chunk.data, 4) == "SND ") {
            EachChunk(file, chunk.data + 4, chunk.data + chunk.size, [&](const Chunk& property) {
                const std::string bytes = file.Bytes(property.data, 4);
                if (property.id == "FS  " && bytes.size() == 4) {
                    facts.sampleRate = static_cast<int>(BigEndianAt(bytes, 0, 4) & 0x7FFFFFFF);
                } else if (property.id == "CHNL" && bytes.size() >= 2) {
                    facts.channels = static_cast<int>(BigEndianAt(bytes, 0, 2));
                } else if (property.id == "CMPR" && bytes.size() == 4) {
                    facts.dst = bytes == "DST ";
                }
            });
        } else if (chunk.id == "DSD ") {
            soundBytes = chunk.size;
            haveSound = true;
        } else if (chunk.id == "DST ") {
            EachChunk(file, chunk.data, chunk.data + chunk.size, [&](const Chunk& frames) {
                const std::string bytes = file.Bytes(frames.data, 6);
                if (frames.id == "FRTE" && bytes.size() == 6) {
                    dstFrames = BigEndianAt(bytes, 0, 4);
                    dstFrameRate = BigEndianAt(bytes, 4, 2);
                }
            });
            haveSound = true;
        } else if (chunk.id == "DIIN") {
            EachChunk(file, chunk.data, chunk.data + chunk.size, [&](const Chunk& info) {
                if (info.id == "DITI") {
                    text(info, facts.title);
                } else if (info.id == "DIAR") {
                    text(info, facts.artist);
                }
            });
        } else if (chunk.id == "ID3 " && chunk.size >= 10 && file.Bytes(chunk.data, 3) == "ID3") {
            facts.id3Offset = chunk.data;
        }
    });
    if (!PlausibleRate(facts) || !haveSound) {
        return false;
    }
    const uint64_t bitsPerSecond = static_cast<uint64_t>(facts.sampleRate) * static_cast<uint64_t>(facts.channels);
    if (facts.dst && dstFrameRate > 0 && dstFrames / dstFrameRate <= 86400) {
        facts.milliseconds = static_cast<int64_t>(dstFrames * 1000 / dstFrameRate);
    } else if (!facts.dst && soundBytes / bitsPerSecond <= 86400) {
        facts.milliseconds = static_cast<int64_t>(soundBytes * 8 * 1000 / bitsPerSecond);
    }
    return true;
}

std::string DsdFormatName(const DsdFacts& facts)
{
    if (facts.sampleRate <= 0) {
        return facts.dst ? "DSD (DST)" : "DSD";
    }
    const int multiple = facts.sampleRate % 44100 == 0 ? facts.sampleRate / 44100
        : facts.sampleRate % 48000 == 0                ? facts.sampleRate / 48000
                                                       : 0;
    char name[64];
    const int tenths = facts.sampleRate / 100000;
    snprintf(name, sizeof name, "DSD%s%s, %d.%d MHz", multiple > 0 ? std::to_string(multiple).c_str() : "",
             facts.dst ? " (DST)" : "", tenths / 10, tenths % 10);
    return name;
}
