#include "TagLibReader.h"

#include <windows.h>

#include <stdlib.h>

#include <memory>

#include <aifffile.h>
#include <apefile.h>
#include <asffile.h>
#include <attachedpictureframe.h>
#include <flacfile.h>
#include <id3v1tag.h>
#include <id3v2tag.h>
#include <infotag.h>
#include <mp4file.h>
#include <mpcfile.h>
#include <mpegfile.h>
#include <opusfile.h>
#include <speexfile.h>
#include <tpropertymap.h>
#include <trueaudiofile.h>
#include <vorbisfile.h>
#include <wavfile.h>
#include <wavpackfile.h>

namespace {

// ID3v1 tags are 8-bit text in no stated code page: the ANSI code page is the likeliest.
class AnsiStringHandler : public TagLib::ID3v1::StringHandler {
public:
    TagLib::String parse(const TagLib::ByteVector& data) const override
    {
        int size = static_cast<int>(data.size());
        while (size > 0 && (data[size - 1] == '\0' || data[size - 1] == ' ')) {
            --size;
        }
        if (size == 0) {
            return TagLib::String();
        }
        std::wstring wide(static_cast<size_t>(size), L'\0');
        int length = MultiByteToWideChar(CP_ACP, 0, data.data(), size, &wide[0], size);
        wide.resize(length > 0 ? static_cast<size_t>(length) : 0);
        return TagLib::String(wide);
    }
};

enum class Format { None, Mpeg, Flac, Vorbis, Opus, Speex, Mp4, Asf, Ape, WavPack, Musepack, Wav, Aiff, TrueAudio };

Format FormatOf(const std::wstring& path)
{
    size_t dot = path.find_last_of(L'.');
    std::wstring extension = dot == std::wstring::npos ? L"" : path.substr(dot + 1);
    for (wchar_t& c : extension) {
        if (c >= L'A' && c <= L'Z') {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
    }
    const struct {
        const wchar_t* extension;
        Format format;
    } formats[] = {
        {L"mp3", Format::Mpeg},      {L"mp2", Format::Mpeg},  {L"mp1", Format::Mpeg},   {L"flac", Format::Flac},
        {L"ogg", Format::Vorbis},    {L"oga", Format::Vorbis}, {L"opus", Format::Opus}, {L"spx", Format::Speex},
        {L"m4a", Format::Mp4},       {L"aac", Format::None},  {L"wma", Format::Asf},    {L"ape", Format::Ape},
        {L"wv", Format::WavPack},    {L"mpc", Format::Musepack}, {L"wav", Format::Wav}, {L"aif", Format::Aiff},
        {L"aiff", Format::Aiff},     {L"tta", Format::TrueAudio},
    };
    for (const auto& known : formats) {
        if (extension == known.extension) {
            return known.format;
        }
    }
    return Format::None;
}

std::unique_ptr<TagLib::File> OpenFile(const std::wstring& path, bool readProperties)
{
    // The extended-length form reaches paths past 260 characters.
    std::wstring longPath = ExtendedLengthPath(path);
    TagLib::FileName name(longPath.c_str());
    const auto style = TagLib::AudioProperties::Average;
    switch (FormatOf(path)) {
    case Format::Mpeg:
        return std::make_unique<TagLib::MPEG::File>(name, readProperties, style);
    case Format::Flac:
        return std::make_unique<TagLib::FLAC::File>(name, readProperties, style);
    case Format::Vorbis:
        return std::make_unique<TagLib::Ogg::Vorbis::File>(name, readProperties, style);
    case Format::Opus:
        return std::make_unique<TagLib::Ogg::Opus::File>(name, readProperties, style);
    case Format::Speex:
        return std::make_unique<TagLib::Ogg::Speex::File>(name, readProperties, style);
    case Format::Mp4:
        return std::make_unique<TagLib::MP4::File>(name, readProperties, style);
    case Format::Asf:
        return std::make_unique<TagLib::ASF::File>(name, readProperties, style);
    case Format::Ape:
        return std::make_unique<TagLib::APE::File>(name, readProperties, style);
    case Format::WavPack:
        return std::make_unique<TagLib::WavPack::File>(name, readProperties, style);
    case Format::Musepack:
        return std::make_unique<TagLib::MPC::File>(name, readProperties, style);
    case Format::Wav:
        return std::make_unique<TagLib::RIFF::WAV::File>(name, readProperties, style);
    case Format::Aiff:
        return std::make_unique<TagLib::RIFF::AIFF::File>(name, readProperties, style);
    case Format::TrueAudio:
        return std::make_unique<TagLib::TrueAudio::File>(name, readProperties, style);
    case Format::None:
        break;
    }
    return nullptr;
}

std::string Utf8(const TagLib::String& text)
{
    return text.to8Bit(true);
}

// "2/3" as 2.
int LeadingNumber(const TagLib::String& text)
{
    return atoi(text.to8Bit(false).c_str());
}

std::string PictureBytes(const TagLib::ByteVector& data)
{
    return std::string(data.data(), data.size());
}

// The front cover among `pictures`, else the first of them.
template <typename Picture, typename Front>
bool TakeCover(const TagLib::List<Picture*>& pictures, Front isFront, std::string& bytes);

TagLib::ByteVector PictureData(const TagLib::FLAC::Picture& picture)
{
    return picture.data();
}

TagLib::ByteVector PictureData(const TagLib::ID3v2::AttachedPictureFrame& picture)
{
    return picture.picture();
}

template <typename Picture, typename Front>
bool TakeCover(const TagLib::List<Picture*>& pictures, Front isFront, std::string& bytes)
{
    const Picture* chosen = nullptr;
    for (const Picture* picture : pictures) {
        if (chosen == nullptr || (isFront(*picture) && !isFront(*chosen))) {
            chosen = picture;
        }
    }
    if (chosen == nullptr) {
        return false;
    }
    bytes = PictureBytes(PictureData(*chosen));
    return !bytes.empty();
}

bool XiphCover(TagLib::Ogg::XiphComment* comment, std::string& bytes)
{
    return comment != nullptr &&
        TakeCover(comment->pictureList(),
                  [](const TagLib::FLAC::Picture& picture) { return picture.type() == TagLib::FLAC::Picture::FrontCover; },
                  bytes);
}

}  // namespace

TagLibReader::TagLibReader()
{
    static AnsiStringHandler ansiStrings;
    TagLib::ID3v1::Tag::setStringHandler(&ansiStrings);
}

TrackFacts TagLibReader::Read(const std::wstring& path)
{
    TrackFacts facts;
    std::unique_ptr<TagLib::File> file = OpenFile(path, true);
    if (!file || !file->isValid()) {
        return facts;
    }
    if (TagLib::Tag* tag = file->tag()) {
        facts.title = Utf8(tag->title());
        facts.artist = Utf8(tag->artist());
        facts.album = Utf8(tag->album());
        facts.genre = Utf8(tag->genre());
        facts.year = static_cast<int>(tag->year());
        facts.track = static_cast<int>(tag->track());
        facts.tagged = !tag->isEmpty();
    }
    // A WAV file's RIFF INFO list is a tag of its own, which the file's joint tag leaves out where an
    // ID3v2 tag is missing.
    if (FormatOf(path) == Format::Wav) {
        auto* wav = static_cast<TagLib::RIFF::WAV::File*>(file.get());
        TagLib::RIFF::Info::Tag* info = wav->hasInfoTag() ? wav->InfoTag() : nullptr;
        if (info != nullptr && !info->isEmpty()) {
            const struct {
                std::string* fact;
                TagLib::String value;
            } texts[] = {{&facts.title, info->title()}, {&facts.artist, info->artist()},
                         {&facts.album, info->album()}, {&facts.genre, info->genre()}};
            for (const auto& text : texts) {
                if (text.fact->empty()) {
                    *text.fact = Utf8(text.value);
                }
            }
            facts.year = facts.year != 0 ? facts.year : static_cast<int>(info->year());
            facts.track = facts.track != 0 ? facts.track : static_cast<int>(info->track());
            facts.tagged = true;
        }
    }
    TagLib::PropertyMap properties = file->properties();
    if (properties.contains("ALBUMARTIST") && !properties["ALBUMARTIST"].isEmpty()) {
        facts.albumArtist = Utf8(properties["ALBUMARTIST"].front());
    }
    if (properties.contains("DISCNUMBER") && !properties["DISCNUMBER"].isEmpty()) {
        facts.disc = LeadingNumber(properties["DISCNUMBER"].front());
    }
    if (TagLib::AudioProperties* audio = file->audioProperties()) {
        int milliseconds = audio->lengthInMilliseconds();
        facts.durationSeconds = milliseconds > 0 ? (milliseconds + 500) / 1000 : -1;
    }
    return facts;
}

bool TagLibReader::EmbeddedCover(const std::wstring& path, std::string& imageBytes)
{
    std::unique_ptr<TagLib::File> file = OpenFile(path, false);
    if (!file || !file->isValid()) {
        return false;
    }
    switch (FormatOf(path)) {
    case Format::Mpeg: {
        TagLib::ID3v2::Tag* tag = static_cast<TagLib::MPEG::File*>(file.get())->ID3v2Tag();
        if (tag == nullptr) {
            return false;
        }
        TagLib::List<TagLib::ID3v2::AttachedPictureFrame*> pictures;
        for (TagLib::ID3v2::Frame* frame : tag->frameList("APIC")) {
            if (auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame)) {
                pictures.append(picture);
            }
        }
        return TakeCover(
            pictures,
            [](const TagLib::ID3v2::AttachedPictureFrame& picture) {
                return picture.type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover;
            },
            imageBytes);
    }
    case Format::Flac: {
        auto* flac = static_cast<TagLib::FLAC::File*>(file.get());
        return TakeCover(
                   flac->pictureList(),
                   [](const TagLib::FLAC::Picture& picture) { return picture.type() == TagLib::FLAC::Picture::FrontCover; },
                   imageBytes) ||
            XiphCover(flac->xiphComment(), imageBytes);
    }
    case Format::Vorbis:
        return XiphCover(static_cast<TagLib::Ogg::Vorbis::File*>(file.get())->tag(), imageBytes);
    case Format::Opus:
        return XiphCover(static_cast<TagLib::Ogg::Opus::File*>(file.get())->tag(), imageBytes);
    case Format::Mp4: {
        TagLib::MP4::Tag* tag = static_cast<TagLib::MP4::File*>(file.get())->tag();
        if (tag == nullptr || !tag->contains("covr")) {
            return false;
        }
        TagLib::MP4::CoverArtList covers = tag->item("covr").toCoverArtList();
        if (covers.isEmpty()) {
            return false;
        }
        imageBytes = PictureBytes(covers.front().data());
        return !imageBytes.empty();
    }
    case Format::Asf: {
        TagLib::ASF::Tag* tag = static_cast<TagLib::ASF::File*>(file.get())->tag();
        if (tag == nullptr) {
            return false;
        }
        const TagLib::ASF::AttributeList pictures = tag->attribute("WM/Picture");
        std::string first;
        for (const TagLib::ASF::Attribute& attribute : pictures) {
            TagLib::ASF::Picture picture = attribute.toPicture();
            if (!picture.isValid()) {
                continue;
            }
            if (picture.type() == TagLib::ASF::Picture::FrontCover) {
                imageBytes = PictureBytes(picture.picture());
                return !imageBytes.empty();
            }
            if (first.empty()) {
                first = PictureBytes(picture.picture());
            }
        }
        imageBytes = first;
        return !imageBytes.empty();
    }
    default:
        return false;
    }
}
