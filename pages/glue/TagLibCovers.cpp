#include "TagLibCovers.h"

#include <attachedpictureframe.h>

PictureKind KindOfPictureType(int type)
{
    return type == 3             ? PictureKind::Front
        : type == 0              ? PictureKind::Unstated
        : type == 1 || type == 2 ? PictureKind::None
                                 : PictureKind::Other;
}

namespace {

void Offer(EmbeddedCover& cover, PictureKind kind, const TagLib::ByteVector& data)
{
    if (kind < cover.kind && !data.isEmpty() && data.size() <= CoverBytesLimit) {
        cover.bytes.assign(data.data(), data.size());
        cover.kind = kind;
        cover.placed = false;
    }
}

}  // namespace

void PlacedPicturesCover(const std::vector<PicturePlace>& pictures, EmbeddedCover& cover)
{
    for (const PicturePlace& picture : pictures) {
        const PictureKind kind = KindOfPictureType(picture.type);
        if (kind < cover.kind && picture.length > 0 && picture.length <= CoverBytesLimit) {
            cover.bytes.clear();
            cover.kind = kind;
            cover.placed = true;
            cover.offset = picture.offset;
            cover.length = picture.length;
        }
    }
}

void FlacPicturesCover(const TagLib::List<TagLib::FLAC::Picture*>& pictures, EmbeddedCover& cover)
{
    for (const TagLib::FLAC::Picture* picture : pictures) {
        Offer(cover, KindOfPictureType(picture->type()), picture->data());
    }
}

void XiphCover(TagLib::Ogg::XiphComment* comment, EmbeddedCover& cover)
{
    if (comment != nullptr) {
        FlacPicturesCover(comment->pictureList(), cover);
    }
}

void Id3v2Cover(TagLib::ID3v2::Tag* tag, EmbeddedCover& cover)
{
    if (tag == nullptr) {
        return;
    }
    for (TagLib::ID3v2::Frame* frame : tag->frameList("APIC")) {
        if (auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame)) {
            Offer(cover, KindOfPictureType(picture->type()), picture->picture());
        }
    }
}

void Mp4Cover(TagLib::MP4::Tag* tag, EmbeddedCover& cover)
{
    if (tag == nullptr || !tag->contains("covr")) {
        return;
    }
    for (const TagLib::MP4::CoverArt& art : tag->item("covr").toCoverArtList()) {
        Offer(cover, PictureKind::Unstated, art.data());
    }
}

void AsfCover(TagLib::ASF::Tag* tag, EmbeddedCover& cover)
{
    if (tag == nullptr) {
        return;
    }
    for (const TagLib::ASF::Attribute& attribute : tag->attribute("WM/Picture")) {
        const TagLib::ASF::Picture picture = attribute.toPicture();
        if (picture.isValid()) {
            Offer(cover, KindOfPictureType(picture.type()), picture.picture());
        }
    }
}

void ApeCover(TagLib::APE::Tag* tag, EmbeddedCover& cover)
{
    if (tag == nullptr) {
        return;
    }
    for (const auto& entry : tag->itemListMap()) {
        const TagLib::String key = entry.first.upper();
        const TagLib::APE::Item& item = entry.second;
        if (item.type() != TagLib::APE::Item::Binary || !key.startsWith("COVER ART (")) {
            continue;
        }
        const PictureKind kind = key == "COVER ART (FRONT)" ? PictureKind::Front
            : key == "COVER ART (OTHER)"                    ? PictureKind::Unstated
            : key.find("ICON") >= 0                         ? PictureKind::None
                                                            : PictureKind::Other;
        const TagLib::ByteVector data = item.binaryData();
        const int nul = data.find('\0');
        if (nul >= 0) {
            Offer(cover, kind, data.mid(static_cast<unsigned int>(nul) + 1));
        }
    }
}
