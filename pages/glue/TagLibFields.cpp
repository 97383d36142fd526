#include "TagLibFields.h"

#include <windows.h>

#include <limits.h>
#include <stdlib.h>

#include <algorithm>

#include <apetag.h>
#include <asffile.h>

#include "Id3v2Text.h"
#include "TagText.h"

TagLib::String AnsiStringHandler::parse(const TagLib::ByteVector& data) const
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

std::string Utf8OfAnsi(const std::string& bytes)
{
    if (bytes.empty() || bytes.size() > INT_MAX) {
        return "";
    }
    std::wstring wide(bytes.size(), L'\0');
    int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), &wide[0],
                                     static_cast<int>(wide.size()));
    wide.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return Utf8FromWide(wide);
}

std::string Utf8(const TagLib::String& text)
{
    return text.to8Bit(true);
}

std::string Joined(const TagLib::PropertyMap& properties, const char* key)
{
    auto found = properties.find(key);
    if (found == properties.end()) {
        return "";
    }
    std::string joined;
    for (const TagLib::String& value : found->second) {
        std::string text = Utf8(value);
        if (!text.empty()) {
            joined += (joined.empty() ? "" : "; ") + text;
        }
    }
    return joined;
}

TagLib::String First(const TagLib::PropertyMap& properties, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        auto found = properties.find(key);
        if (found != properties.end() && !found->second.isEmpty() && !found->second.front().isEmpty()) {
            return found->second.front();
        }
    }
    return TagLib::String();
}

TagLib::String AsfAttribute(TagLib::File& file, const char* name)
{
    TagLib::ASF::Tag* tag = static_cast<TagLib::ASF::File&>(file).tag();
    if (tag == nullptr || !tag->contains(name)) {
        return TagLib::String();
    }
    const TagLib::ASF::AttributeList values = tag->attribute(name);
    return values.isEmpty() ? TagLib::String() : values.front().toString();
}

TagLib::PropertyMap TrueAudioApeProperties(TagLib::File& file)
{
    const long footerSize = 32, id3v1Size = 128;
    const long length = file.length();
    for (long end : {length, length - id3v1Size}) {
        if (end < footerSize) {
            continue;
        }
        file.seek(end - footerSize);
        if (file.readBlock(8) == TagLib::ByteVector("APETAGEX", 8)) {
            TagLib::APE::Tag tag(&file, end - footerSize);
            return tag.properties();
        }
    }
    return TagLib::PropertyMap();
}

int LeadingNumber(const TagLib::String& text)
{
    return atoi(text.to8Bit(false).c_str());
}

int64_t LastGranulePosition(TagLib::IOStream& stream)
{
    const long tail = std::min<long>(stream.length(), 65536);
    stream.seek(-tail, TagLib::IOStream::End);
    const TagLib::ByteVector bytes = stream.readBlock(static_cast<unsigned long>(tail));
    const int last = bytes.rfind("OggS");
    if (last < 0 || static_cast<unsigned int>(last) + 14 > bytes.size()) {
        return 0;
    }
    const int64_t granule = bytes.toLongLong(static_cast<unsigned int>(last) + 6, false);
    return granule > 0 ? granule : 0;
}

void TakeBomlessText(TagLib::ID3v2::Tag* tag, BlockReadFile& stream, TrackFacts& facts)
{
    if (tag == nullptr) {
        return;
    }
    const struct {
        const char* id;
        std::string TrackFacts::*field;
    } fields[] = {{"TIT2", &TrackFacts::title},       {"TPE1", &TrackFacts::artist}, {"TALB", &TrackFacts::album},
                  {"TPE2", &TrackFacts::albumArtist}, {"TCON", &TrackFacts::genre},  {"TCOM", &TrackFacts::composer}};
    bool dropped = false;
    for (const auto& field : fields) {
        for (TagLib::ID3v2::Frame* frame : tag->frameList(field.id)) {
            dropped = dropped || frame->toString().isEmpty();
        }
    }
    if (!dropped) {
        return;
    }
    FileBytes bytes(stream);
    const std::map<std::string, std::string> frames = BomlessUtf16TextFrames(bytes);
    for (const auto& field : fields) {
        auto found = frames.find(field.id);
        if (found != frames.end()) {
            facts.*field.field = found->second;
        }
    }
}
