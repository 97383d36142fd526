// The tag library's fields as the tag reader takes them: text as UTF-8, a list of values joined,
// the first of several keys, the fields that the library's readers of some formats leave out.
#pragma once

#include <stdint.h>

#include <initializer_list>
#include <string>

#include <id3v1tag.h>
#include <tfile.h>
#include <tiostream.h>
#include <id3v2tag.h>
#include <tpropertymap.h>

#include "AlbumFacts.h"
#include "BlockReadFile.h"

// ID3v1 tags are 8-bit text in no stated code page: the ANSI code page is the likeliest.
class AnsiStringHandler : public TagLib::ID3v1::StringHandler {
public:
    TagLib::String parse(const TagLib::ByteVector& data) const override;
};

// Text of the system's code page as UTF-8.
std::string Utf8OfAnsi(const std::string& bytes);

std::string Utf8(const TagLib::String& text);

// The values of a field, joined with "; ": "Alice; Bob".
std::string Joined(const TagLib::PropertyMap& properties, const char* key);

// The first value of the first of `keys` that the map holds.
TagLib::String First(const TagLib::PropertyMap& properties, std::initializer_list<const char*> keys);

// A text attribute of a WMA file that the map leaves out.
TagLib::String AsfAttribute(TagLib::File& file, const char* name);

// The APE tag at the end of a TrueAudio file (before an ID3v1 tag, if there is one), which the tag
// library's reader of the format leaves out: ffmpeg and others tag TrueAudio files so.
TagLib::PropertyMap TrueAudioApeProperties(TagLib::File& file);

// "2/3" as 2.
int LeadingNumber(const TagLib::String& text);

// The granule position of an Ogg stream's last page, 0 where none is found in its last 64 KB.
int64_t LastGranulePosition(TagLib::IOStream& stream);

// The text frames whose UTF-16 has no byte order mark, which the tag library reads as empty: read
// again from the file, only where such a frame is there, and put in place of what the tag gave.
void TakeBomlessText(TagLib::ID3v2::Tag* tag, BlockReadFile& stream, TrackFacts& facts);
