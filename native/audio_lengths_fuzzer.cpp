// The readers of audio lengths and of an ID3v2 tag's unmarked text on hostile bytes: whatever a
// file holds, they end, within its bounds, with a length or none, and text frames or none.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "AudioLengths.h"
#include "Id3v2Text.h"

namespace {

class InputBytes : public ByteSource {
public:
    InputBytes(const uint8_t* data, size_t size)
        : bytes_(reinterpret_cast<const char*>(data), size)
    {
    }
    uint64_t Size() override { return bytes_.size(); }
    std::string Bytes(uint64_t offset, size_t count) override
    {
        return offset < bytes_.size() ? bytes_.substr(static_cast<size_t>(offset), count) : std::string();
    }

private:
    std::string bytes_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InputBytes input(data, size);
    int64_t pcm = PcmFileMilliseconds(input);
    int64_t mpeg = VariableMpegMilliseconds(input, 0, size);
    // A length of more than the file's bytes could hold at the lowest bitrate and rate is a misread.
    if (mpeg > 0 && static_cast<uint64_t>(mpeg) > static_cast<uint64_t>(size) * 1000) {
        __builtin_trap();
    }
    (void)pcm;
    // The same bytes as a file's ID3v2 tag: its reader of unmarked UTF-16 frames ends within them.
    for (const auto& frame : BomlessUtf16TextFrames(input)) {
        if (frame.first.size() != 4 || frame.second.empty()) {
            __builtin_trap();
        }
    }
    return 0;
}
