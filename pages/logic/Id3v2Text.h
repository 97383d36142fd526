// Text frames of an ID3v2 tag as old taggers wrote them: UTF-16 text without its byte order mark,
// which a reader that wants the mark drops. Plain functions over a file's bytes, free of Windows and
// of the tag library. Text is UTF-8.
#pragma once

#include <map>
#include <string>

#include "AudioLengths.h"

// The text frames (T..., but TXXX) of the ID3v2.3 or 2.4 tag at the start of `file` whose UTF-16
// text has no byte order mark, each by its frame's id, as UTF-8: read as little-endian, as those
// taggers wrote it on Windows, and several values joined with "; ". Only the tag's frame headers
// and those frames are read; a tag that is unsynchronised is read whole up to a bound. None where
// there is no such tag or frame.
std::map<std::string, std::string> BomlessUtf16TextFrames(ByteSource& file);
