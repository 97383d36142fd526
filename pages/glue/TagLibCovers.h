// The pictures embedded in a file, as the tag library gives them: the first front cover within the
// bound on a cover (CoverBytesLimit), else the first other picture within it.
#pragma once

#include <string>

#include <flacpicture.h>
#include <id3v2tag.h>
#include <tlist.h>
#include <xiphcomment.h>

std::string PictureBytes(const TagLib::ByteVector& data);

// The cover among a FLAC file's own pictures; false where none is within the bound.
bool FlacPicturesCover(const TagLib::List<TagLib::FLAC::Picture*>& pictures, std::string& bytes);

// The cover among a Vorbis comment's pictures; false where there are none or no comment.
bool XiphCover(TagLib::Ogg::XiphComment* comment, std::string& bytes);

// The cover among an ID3v2 tag's APIC frames; false where there are none or no tag.
bool Id3v2Cover(TagLib::ID3v2::Tag* tag, std::string& bytes);
