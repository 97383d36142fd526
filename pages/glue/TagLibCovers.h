// The pictures embedded in a file, as the tag library gives them: each is offered to the file's
// EmbeddedCover, which keeps the best kind within the bound on a cover (CoverBytesLimit), the first
// of its kind.
#pragma once

#include <apetag.h>
#include <asftag.h>
#include <flacpicture.h>
#include <id3v2tag.h>
#include <mp4tag.h>
#include <tlist.h>
#include <xiphcomment.h>

#include "AudioLengths.h"
#include "FileLayer.h"

// The kind of a picture by its type, numbered as ID3v2 numbers them, which FLAC, Vorbis comments
// and WMA share: 3 the front cover, 0 "Other", 1 and 2 file icons.
PictureKind KindOfPictureType(int type);
// Pictures that readers of our own placed in their file, the best that is better than `cover` told
// by its place, for the caller to read where it takes it (EmbeddedCover::placed).
void PlacedPicturesCover(const std::vector<PicturePlace>& pictures, EmbeddedCover& cover);
void FlacPicturesCover(const TagLib::List<TagLib::FLAC::Picture*>& pictures, EmbeddedCover& cover);
void XiphCover(TagLib::Ogg::XiphComment* comment, EmbeddedCover& cover);
void Id3v2Cover(TagLib::ID3v2::Tag* tag, EmbeddedCover& cover);
void Mp4Cover(TagLib::MP4::Tag* tag, EmbeddedCover& cover);
void AsfCover(TagLib::ASF::Tag* tag, EmbeddedCover& cover);
// APE tags keep pictures as binary items named by kind ("Cover Art (Front)"), each its file's name,
// a NUL and the image.
void ApeCover(TagLib::APE::Tag* tag, EmbeddedCover& cover);
