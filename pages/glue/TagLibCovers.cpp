#include "TagLibCovers.h"

#include <attachedpictureframe.h>

#include "FileLayer.h"

std::string PictureBytes(const TagLib::ByteVector& data)
{
    return std::string(data.data(), data.size());
}

namespace {

TagLib::ByteVector PictureData(const TagLib::FLAC::Picture& picture)
{
    return picture.data();
}

TagLib::ByteVector PictureData(const TagLib::ID3v2::AttachedPictureFrame& picture)
{
    return picture.picture();
}

bool IsFrontCover(const TagLib::FLAC::Picture& picture)
{
    return picture.type() == TagLib::FLAC::Picture::FrontCover;
}

bool IsFrontCover(const TagLib::ID3v2::AttachedPictureFrame& picture)
{
    return picture.type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover;
}

// The first front cover among `pictures` within the bound on a cover, else the first other
// picture within it.
template <typename Picture> bool TakeCover(const TagLib::List<Picture*>& pictures, std::string& bytes)
{
    for (bool front : {true, false}) {
        for (const Picture* picture : pictures) {
            if (IsFrontCover(*picture) == front && PictureData(*picture).size() <= CoverBytesLimit &&
                !PictureData(*picture).isEmpty()) {
                bytes = PictureBytes(PictureData(*picture));
                return true;
            }
        }
    }
    return false;
}

}  // namespace

bool FlacPicturesCover(const TagLib::List<TagLib::FLAC::Picture*>& pictures, std::string& bytes)
{
    return TakeCover(pictures, bytes);
}

bool XiphCover(TagLib::Ogg::XiphComment* comment, std::string& bytes)
{
    return comment != nullptr && TakeCover(comment->pictureList(), bytes);
}

bool Id3v2Cover(TagLib::ID3v2::Tag* tag, std::string& bytes)
{
    if (tag == nullptr) {
        return false;
    }
    TagLib::List<TagLib::ID3v2::AttachedPictureFrame*> pictures;
    for (TagLib::ID3v2::Frame* frame : tag->frameList("APIC")) {
        if (auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame)) {
            pictures.append(picture);
        }
    }
    return TakeCover(pictures, bytes);
}
