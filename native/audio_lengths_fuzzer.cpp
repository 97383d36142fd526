// The readers of audio lengths, of an ID3v2 tag's unmarked text and pictures, and of DSD files on
// hostile bytes: whatever a file holds, they end, within its bounds, with a length or none, text
// frames or none, a tag without its pictures that is no larger and pictures within it, or none, and a
// DSD file's facts within their limits or none.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "AudioLengths.h"
#include "DsdFiles.h"
#include "Id3v2Frames.h"
#include "Mp4Covers.h"
#include "Id3v2Text.h"
#include "MemoryBytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryBytes input(std::string(reinterpret_cast<const char*>(data), size));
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
    // Its tag without its pictures: no larger than the tag, its size field its own, each picture
    // within the tag.
    Id3v2WithoutPictures tag;
    if (TagWithoutPictures(input, tag)) {
        uint64_t declared = 0;
        for (size_t index = 6; index < 10; ++index) {
            declared = declared << 7 | (static_cast<unsigned char>(tag.tag[index]) & 0x7F);
        }
        if (tag.tagEnd > size || tag.tag.size() > tag.tagEnd || declared + 10 != tag.tag.size() ||
            tag.pictures.empty()) {
            __builtin_trap();
        }
        for (const PicturePlace& picture : tag.pictures) {
            if (picture.offset < 10 || picture.offset + picture.length > tag.tagEnd) {
                __builtin_trap();
            }
        }
    }
    // As an MP4 file: its covr atom and its images within the file, and each shortened length no
    // longer than its atom's.
    Mp4WithoutCovers covers;
    if (FileWithoutCovers(input, covers)) {
        if (covers.coversStart + covers.coversLength > size || covers.covers.empty()) {
            __builtin_trap();
        }
        for (const PicturePlace& cover : covers.covers) {
            if (cover.offset < covers.coversStart ||
                cover.offset + cover.length > covers.coversStart + covers.coversLength) {
                __builtin_trap();
            }
        }
        for (const auto& length : covers.lengths) {
            if (length.first + 4 > covers.coversStart || length.second < 8) {
                __builtin_trap();
            }
        }
    }
    // The same bytes as a DSF or DSDIFF file.
    for (bool dsdiff : {false, true}) {
        DsdFacts dsd;
        if ((dsdiff ? ReadDff(input, dsd) : ReadDsf(input, dsd)) &&
            (dsd.sampleRate <= 0 || dsd.channels <= 0 || dsd.milliseconds > 86400000 || dsd.id3Offset >= size ||
             DsdFormatName(dsd).empty())) {
            __builtin_trap();
        }
    }
    return 0;
}
