// The tag reader over the tag library: the block reader that the library reads a file through, one
// table of the formats read here (how each is opened, where its embedded cover lies, what its audio
// properties say of it) and the reading of one file. Longer than most units, since every format's
// few calls of the library stand in its row of the one table rather than in switches spread about.
#include "TagLibReader.h"

#include <windows.h>

#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>

#include <aifffile.h>
#include <apefile.h>
#include <apetag.h>
#include <asffile.h>
#include <attachedpictureframe.h>
#include <flacfile.h>
#include <id3v1tag.h>
#include <id3v2tag.h>
#include <infotag.h>
#include <mp4file.h>
#include <mpcfile.h>
#include <mpegfile.h>
#include <oggflacfile.h>
#include <opusfile.h>
#include <speexfile.h>
#include <tiostream.h>
#include <tpropertymap.h>
#include <trueaudiofile.h>
#include <vorbisfile.h>
#include <wavfile.h>
#include <wavpackfile.h>

#include "AudioFileNames.h"
#include "AudioLengths.h"
#include "ExtendedLengthPath.h"
#include "TagText.h"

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

// Text of the system's code page as UTF-8.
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

// A file for the tag library, read only, in blocks of which it keeps the last few: the library reads
// in many small pieces, a header here and a footer there, and one read of a block costs the system
// about what one read of a piece does.
class BlockReadFile : public TagLib::IOStream {
public:
    explicit BlockReadFile(const std::wstring& path)
        : path_(path)
        , handle_(CreateFileW(ExtendedLengthPath(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_RANDOM_ACCESS, nullptr))
    {
        LARGE_INTEGER size;
        length_ = handle_ != INVALID_HANDLE_VALUE && GetFileSizeEx(handle_, &size) ? size.QuadPart : 0;
    }
    ~BlockReadFile() override
    {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
    }
    BlockReadFile(const BlockReadFile&) = delete;
    BlockReadFile& operator=(const BlockReadFile&) = delete;

    TagLib::FileName name() const override { return path_.c_str(); }
    bool readOnly() const override { return true; }
    bool isOpen() const override { return handle_ != INVALID_HANDLE_VALUE; }
    // The tag library counts in a 32-bit long here: past 2 GB, it sees the first 2 GB.
    long tell() const override { return static_cast<long>(std::min<int64_t>(position_, LONG_MAX)); }
    long length() override { return static_cast<long>(std::min<int64_t>(length_, LONG_MAX)); }

    int64_t Size() const { return length_; }
    // At most `count` bytes from `offset` on, at any offset.
    std::string BytesAt(int64_t offset, size_t count)
    {
        std::string bytes;
        while (bytes.size() < count && offset < length_) {
            const Block* block = BlockAt(offset);
            if (block == nullptr) {
                break;
            }
            size_t from = static_cast<size_t>(offset - block->start);
            size_t take = std::min(count - bytes.size(), block->bytes.size() - from);
            if (take == 0) {
                break;
            }
            bytes.append(block->bytes, from, take);
            offset += static_cast<int64_t>(take);
        }
        return bytes;
    }
    void writeBlock(const TagLib::ByteVector&) override { }
    void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override { }
    void removeBlock(unsigned long, unsigned long) override { }
    void truncate(long) override { }

    void seek(long offset, Position from) override
    {
        int64_t base = from == Beginning ? 0 : from == Current ? position_ : length_;
        int64_t target = base + offset;
        position_ = target < 0 ? 0 : target;
    }

    TagLib::ByteVector readBlock(unsigned long wanted) override
    {
        TagLib::ByteVector bytes;
        while (wanted > 0 && position_ < length_) {
            const Block* block = BlockAt(position_);
            if (block == nullptr) {
                break;
            }
            size_t offset = static_cast<size_t>(position_ - block->start);
            size_t count = std::min(static_cast<size_t>(wanted), block->bytes.size() - offset);
            if (count == 0) {
                break;
            }
            bytes.append(TagLib::ByteVector(block->bytes.data() + offset, static_cast<unsigned int>(count)));
            position_ += static_cast<int64_t>(count);
            wanted -= static_cast<unsigned long>(count);
        }
        return bytes;
    }

private:
    static const int64_t BlockBytes = 64 * 1024;
    static const size_t BlocksKept = 4;

    struct Block {
        int64_t start = -1;
        std::string bytes;
    };

    const Block* BlockAt(int64_t position)
    {
        int64_t start = position / BlockBytes * BlockBytes;
        for (const Block& block : blocks_) {
            if (block.start == start) {
                return &block;
            }
        }
        Block& block = blocks_[nextBlock_];
        nextBlock_ = (nextBlock_ + 1) % BlocksKept;
        block.start = -1;
        block.bytes.resize(static_cast<size_t>(std::min(BlockBytes, length_ - start)));
        LARGE_INTEGER at;
        at.QuadPart = start;
        DWORD got = 0;
        if (!SetFilePointerEx(handle_, at, nullptr, FILE_BEGIN) ||
            !ReadFile(handle_, &block.bytes[0], static_cast<DWORD>(block.bytes.size()), &got, nullptr) || got == 0) {
            return nullptr;
        }
        block.bytes.resize(got);
        block.start = start;
        return &block;
    }

    std::wstring path_;
    HANDLE handle_;
    int64_t length_ = 0;
    int64_t position_ = 0;
    Block blocks_[BlocksKept];
    size_t nextBlock_ = 0;
};

// The file's bytes for the readers of lengths of our own, with 64-bit offsets.
class FileBytes : public ByteSource {
public:
    explicit FileBytes(BlockReadFile& file)
        : file_(file)
    {
    }
    uint64_t Size() override { return static_cast<uint64_t>(file_.Size()); }
    std::string Bytes(uint64_t offset, size_t count) override
    {
        return file_.BytesAt(static_cast<int64_t>(offset), count);
    }

private:
    BlockReadFile& file_;
};

enum class Format {
    None,
    Mpeg,
    Flac,
    Vorbis,
    Opus,
    Speex,
    OggFlac,
    Mp4,
    Asf,
    Ape,
    WavPack,
    Musepack,
    Wav,
    Aiff,
    TrueAudio
};

std::string Utf8(const TagLib::String& text)
{
    return text.to8Bit(true);
}

// The values of a field, joined with "; ": "Alice; Bob".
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

// The first value of the first of `keys` that the map holds.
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

// A text attribute of a WMA file that the map leaves out.
TagLib::String AsfAttribute(TagLib::File& file, const char* name)
{
    TagLib::ASF::Tag* tag = static_cast<TagLib::ASF::File&>(file).tag();
    if (tag == nullptr || !tag->contains(name)) {
        return TagLib::String();
    }
    const TagLib::ASF::AttributeList values = tag->attribute(name);
    return values.isEmpty() ? TagLib::String() : values.front().toString();
}

// The APE tag at the end of a TrueAudio file (before an ID3v1 tag, if there is one), which the tag
// library's reader of the format leaves out: ffmpeg and others tag TrueAudio files so.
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

// "2/3" as 2.
int LeadingNumber(const TagLib::String& text)
{
    return atoi(text.to8Bit(false).c_str());
}

std::string PictureBytes(const TagLib::ByteVector& data)
{
    return std::string(data.data(), data.size());
}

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

bool XiphCover(TagLib::Ogg::XiphComment* comment, std::string& bytes)
{
    return comment != nullptr && TakeCover(comment->pictureList(), bytes);
}

// The granule position of an Ogg stream's last page, 0 where none is found in its last 64 KB.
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

// What a lossless format's file is: its name and its bits.
void Lossless(TrackFacts& facts, const char* name, int bits)
{
    facts.format = name;
    facts.lossless = true;
    facts.bitsPerSample = bits > 0 ? bits : 0;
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

// One format that the tag library reads here, in the order of Format: how its file is opened, where
// its embedded cover lies (none where null), and what its audio properties say of it, by the tool's
// own names of formats. A format of the Ogg container tells itself by its first packet.
struct FormatReader {
    Format format;
    AudioKind kind;  // the extensions' kind that names it; NameOnly where only an Ogg stream tells it
    const char* oggSignature;  // the start of its first packet in Ogg, or null
    unsigned int oggSignatureLength;
    TagLib::File* (*open)(TagLib::IOStream* stream);
    bool (*cover)(TagLib::File& file, std::string& bytes);
    void (*describe)(TagLib::File& file, TagLib::AudioProperties& audio, TrackFacts& facts);
};

const auto Average = TagLib::AudioProperties::Average;

TagLib::ID3v2::FrameFactory* Frames()
{
    return TagLib::ID3v2::FrameFactory::instance();
}

const FormatReader Readers[] = {
    {Format::None, AudioKind::NameOnly, nullptr, 0, nullptr, nullptr, nullptr},
    {Format::Mpeg, AudioKind::Mpeg, nullptr, 0,
     [](TagLib::IOStream* s) -> TagLib::File* { return new TagLib::MPEG::File(s, Frames(), true, Average); },
     [](TagLib::File& f, std::string& b) { return Id3v2Cover(static_cast<TagLib::MPEG::File&>(f).ID3v2Tag(), b); },
     [](TagLib::File&, TagLib::AudioProperties& a, TrackFacts& facts) {
         const int layer = static_cast<TagLib::MPEG::Properties&>(a).layer();
         facts.format = layer == 1 ? "MP1" : layer == 2 ? "MP2" : "MP3";
     }},
    {Format::Flac, AudioKind::Flac, nullptr, 0,
     [](TagLib::IOStream* s) -> TagLib::File* { return new TagLib::FLAC::File(s, Frames(), true, Average); },
     [](TagLib::File& f, std::string& b) {
         auto& flac = static_cast<TagLib::FLAC::File&>(f);
         return TakeCover(flac.pictureList(), b) || XiphCover(flac.xiphComment(), b);
     },
     [](TagLib::File&, TagLib::AudioProperties& a, TrackFacts& facts) {
         Lossless(facts, "FLAC", static_cast<TagLib::FLAC::Properties&>(a).bitsPerSample());
     }},
    {Format::Vorbis, AudioKind::Ogg, "\x01vorbis", 7,
     [](TagLib::IOStream* s) -> TagLib::File* { return new TagLib::Ogg::Vorbis::File(s, true, Average); },
     [](TagLib::File& f, std::string& b) { return XiphCover(static_cast<TagLib::Ogg::Vorbis::File&>(f).tag(), b); },
     [](TagLib::File&, TagLib::AudioProperties&, TrackFacts& facts) { facts.format = "Ogg Vorbis"; }},
    {Format::Opus, AudioKind::Opus, "OpusHead", 8,
     [](TagLib::IOStream* s) -> TagLib::File* { return new TagLib::Ogg::Opus::File(s, true, Average); },
     [](TagLib::File& f, std::string& b) { return XiphCover(static_cast<TagLib::Ogg::Opus::File&>(f).tag(), b); },
     [](TagLib::File&, TagLib::AudioProperties&, TrackFacts& facts) { facts.format = "Opus"; }},
    {Format::Speex, AudioKind::Speex, "Speex   ", 8,
     [](TagLib::IOStream* s) -> TagLib::File* { return new TagLib::Ogg::Speex::File(s, true, Average); }, nullptr,
     [](TagLib::File&, TagLib::AudioProperties&, TrackFacts& facts) { facts.format = "Speex"; }},
    {Format::OggFlac, AudioKind::NameOnly,
     "\x7F"
     "FLAC",
     5, [](TagLib::IOStream* s) -> TagLib::File* { return new TagLib::Ogg::FLAC::File(s, true, Average); },
     [](TagLib::File& f, std::string& b) { return XiphCover(static_cast<TagLib::Ogg::FLAC::File&>(f).tag(), b); },
     [](TagLib::File& f, TagLib::AudioProperties&, TrackFacts& facts) {
         Lossless(facts, "FLAC", static_cast<TagLib::Ogg::FLAC::File&>(f).audioProperties()->bitsPerSample());
     }},
    {Format::Mp4, AudioKind::Mp4, nullptr, 0,
     [](TagLib::IOStream* s) -> TagLib::File* { return new TagLib::MP4::File(s, true, Average); },
     [](TagLib::File& f, std::string& b) {
         TagLib::MP4::Tag* tag = static_cast<TagLib::MP4::File&>(f).tag();
         if (tag == nullptr || !tag->contains("covr")) {
             return false;
         }
         for (const TagLib::MP4::CoverArt& art : tag->item("covr").toCoverArtList()) {
             if (!art.data().isEmpty() && art.data().size() <= CoverBytesLimit) {
                 b = PictureBytes(art.data());
                 return true;
             }
         }
         return false;
     },
     [](TagLib::File&, TagLib::AudioProperties& a, TrackFacts& facts) {
         auto& mp4 = static_cast<TagLib::MP4::Properties&>(a);
         if (mp4.codec() == TagLib::MP4::Properties::ALAC) {
             Lossless(facts, "ALAC", mp4.bitsPerSample());
         } else {
             facts.format = "AAC";
         }
     }},
    {Format::Asf, AudioKind::Wma, nullptr, 0,
     [](TagLib::IOStream* s) -> TagLib::File* { return new TagLib::ASF::File(s, true, Average); },
     [](TagLib::File& f, std::string& b) {
         TagLib::ASF::Tag* tag = static_cast<TagLib::ASF::File&>(f).tag();
         if (tag == nullptr) {
             return false;
         }
         std::string first;
         for (const TagLib::ASF::Attribute& attribute : tag->attribute("WM/Picture")) {
             TagLib::ASF::Picture picture = attribute.toPicture();
             if (!picture.isValid() || picture.picture().size() > CoverBytesLimit) {
                 continue;
             }
             if (picture.type() == TagLib::ASF::Picture::FrontCover) {
                 b = PictureBytes(picture.picture());
                 return !b.empty();
             }
             if (first.empty()) {
                 first = PictureBytes(picture.picture());
             }
         }
         b = first;
         return !b.empty();
     },
     [](TagLib::File&, TagLib::AudioProperties& a, TrackFacts& facts) {
         auto& asf = static_cast<TagLib::ASF::Properties&>(a);
         if (asf.codec() == TagLib::ASF::Properties::WMA9Lossless) {
             Lossless(facts, "WMA Lossless", asf.bitsPerSample());
         } else {
             facts.format = "WMA";
         }
     }},
    {Format::Ape, AudioKind::Ape, nullptr, 0,
     [](TagLib::IOStream* s) -> TagLib::File* { return new TagLib::APE::File(s, true, Average); }, nullptr,
     [](TagLib::File&, TagLib::AudioProperties& a, TrackFacts& facts) {
         Lossless(facts, "Monkey's Audio", static_cast<TagLib::APE::Properties&>(a).bitsPerSample());
     }},
    {Format::WavPack, AudioKind::WavPack, nullptr, 0,
     [](TagLib::IOStream* s) -> TagLib::File* { return new TagLib::WavPack::File(s, true, Average); }, nullptr,
     [](TagLib::File&, TagLib::AudioProperties& a, TrackFacts& facts) {
         auto& wavPack = static_cast<TagLib::WavPack::Properties&>(a);
         if (wavPack.isLossless()) {
             Lossless(facts, "WavPack", wavPack.bitsPerSample());
         } else {
             facts.format = "WavPack";  // its lossy (hybrid) form
         }
     }},
    {Format::Musepack, AudioKind::Musepack, nullptr, 0,
     [](TagLib::IOStream* s) -> TagLib::File* { return new TagLib::MPC::File(s, true, Average); }, nullptr,
     [](TagLib::File&, TagLib::AudioProperties&, TrackFacts& facts) { facts.format = "Musepack"; }},
    {Format::Wav, AudioKind::Wav, nullptr, 0,
     [](TagLib::IOStream* s) -> TagLib::File* { return new TagLib::RIFF::WAV::File(s, true, Average); }, nullptr,
     [](TagLib::File&, TagLib::AudioProperties& a, TrackFacts& facts) {
         auto& wav = static_cast<TagLib::RIFF::WAV::Properties&>(a);
         // Format 1 is PCM, 3 floating point, 0xFFFE an extensible header over either.
         if (wav.format() == 1 || wav.format() == 3 || wav.format() == 0xFFFE) {
             Lossless(facts, "WAV", wav.bitsPerSample());
         } else {
             facts.format = "WAV";
         }
     }},
    {Format::Aiff, AudioKind::Aiff, nullptr, 0,
     [](TagLib::IOStream* s) -> TagLib::File* { return new TagLib::RIFF::AIFF::File(s, true, Average); }, nullptr,
     [](TagLib::File&, TagLib::AudioProperties& a, TrackFacts& facts) {
         auto& aiff = static_cast<TagLib::RIFF::AIFF::Properties&>(a);
         if (!aiff.isAiffC() || aiff.compressionType() == "NONE" || aiff.compressionType() == "sowt") {
             Lossless(facts, "AIFF", aiff.bitsPerSample());
         } else {
             facts.format = "AIFF";
         }
     }},
    {Format::TrueAudio, AudioKind::TrueAudio, nullptr, 0,
     [](TagLib::IOStream* s) -> TagLib::File* { return new TagLib::TrueAudio::File(s, Frames(), true, Average); },
     nullptr,
     [](TagLib::File&, TagLib::AudioProperties& a, TrackFacts& facts) {
         Lossless(facts, "TrueAudio", static_cast<TagLib::TrueAudio::Properties&>(a).bitsPerSample());
     }},
};
static_assert(sizeof Readers / sizeof Readers[0] == static_cast<size_t>(Format::TrueAudio) + 1,
              "a reader for every format, in its order");

const FormatReader& ReaderOf(Format format)
{
    return Readers[static_cast<size_t>(format)];
}

// The reader that the file's extension names; an Ogg file's own stream may tell another.
Format FormatOf(const std::wstring& path)
{
    const AudioExtension* extension = AudioExtensionOf(Utf8FromWide(path));
    const AudioKind kind = extension != nullptr ? extension->kind : AudioKind::NameOnly;
    for (const FormatReader& reader : Readers) {
        if (kind != AudioKind::NameOnly && reader.kind == kind) {
            return reader.format;
        }
    }
    return Format::None;
}

// What an Ogg file holds, from the first packet of its first page: the extension allows several
// codecs (an Opus stream named ".ogg", FLAC in ".oga").
Format OggFormatOf(TagLib::IOStream& stream, Format byName)
{
    stream.seek(0);
    const TagLib::ByteVector page = stream.readBlock(27 + 255 + 16);
    if (page.size() < 28 || !page.startsWith("OggS")) {
        return byName;
    }
    const unsigned int packet = 27 + static_cast<unsigned char>(page[26]);
    for (const FormatReader& reader : Readers) {
        if (reader.oggSignature != nullptr &&
            page.containsAt(TagLib::ByteVector(reader.oggSignature, reader.oggSignatureLength), packet)) {
            return reader.format;
        }
    }
    return byName;
}

// The file and the tag library's reader of its format; no reader for a format that has none here.
struct OpenedFile {
    std::unique_ptr<BlockReadFile> stream;
    std::unique_ptr<TagLib::File> file;
    Format format = Format::None;  // as the file's contents tell, where they can
};

OpenedFile OpenFile(const std::wstring& path, Format format)
{
    OpenedFile opened;
    if (format == Format::None) {
        return opened;
    }
    opened.stream = std::make_unique<BlockReadFile>(path);
    if (!opened.stream->isOpen()) {
        return opened;
    }
    TagLib::IOStream* stream = opened.stream.get();
    if (ReaderOf(format).oggSignature != nullptr) {
        format = OggFormatOf(*stream, format);
        stream->seek(0);
    }
    opened.format = format;
    opened.file.reset(ReaderOf(format).open(stream));
    return opened;
}

// The front cover embedded in an opened file (or its first picture); false where it has none.
bool EmbeddedCover(TagLib::File& opened, Format format, std::string& imageBytes)
{
    const FormatReader& reader = ReaderOf(format);
    return reader.cover != nullptr && reader.cover(opened, imageBytes);
}

// What the file is, by the tool's own names of formats, from the audio properties of its format.
void ReadFormat(TagLib::File& file, Format format, TagLib::AudioProperties& audio, TrackFacts& facts)
{
    facts.sampleRate = audio.sampleRate() > 0 ? audio.sampleRate() : 0;
    facts.bitrateKbps = audio.bitrate() > 0 ? audio.bitrate() : 0;
    if (ReaderOf(format).describe != nullptr) {
        ReaderOf(format).describe(file, audio, facts);
    }
    if (facts.lossless) {
        facts.bitrateKbps = 0;
    } else {
        facts.bitsPerSample = 0;
        facts.sampleRate = 0;
    }
}

}  // namespace

TagLibReader::TagLibReader()
{
    static AnsiStringHandler ansiStrings;
    TagLib::ID3v1::Tag::setStringHandler(&ansiStrings);
}

AnsiDecoder TagLibReader::AnsiText() const
{
    return Utf8OfAnsi;
}

TrackFacts TagLibReader::Read(const std::wstring& path, std::string* cover)
{
    TrackFacts facts;
    OpenedFile opened = OpenFile(path, FormatOf(path));
    const Format format = opened.format;
    TagLib::File* file = opened.file.get();
    const bool pcm = format == Format::Wav || format == Format::Aiff;
    if (pcm && opened.stream != nullptr && opened.stream->Size() > LONG_MAX) {
        // Past 2 GB (a concert recorded at CD quality), the length from the file's own headers.
        FileBytes bytes(*opened.stream);
        int64_t milliseconds = PcmFileMilliseconds(bytes);
        facts.durationSeconds = milliseconds > 0 ? static_cast<int>((milliseconds + 500) / 1000) : -1;
        facts.lengthMilliseconds = milliseconds > 0 ? milliseconds : -1;
    }
    if (file == nullptr || !file->isValid()) {
        return facts;
    }
    if (cover != nullptr && !EmbeddedCover(*file, format, *cover)) {
        cover->clear();
    }
    // The file's tag as a map of fields, each a list of values: where a file carries an ID3v2
    // tag and an ID3v1 tag (or an APE one), the first of them that holds anything is read whole, so
    // a stale ID3v1 tag of another record never fills an empty field.
    const TagLib::PropertyMap fileProperties = file->properties();
    const TagLib::PropertyMap properties =
        format == Format::TrueAudio && fileProperties.isEmpty() ? TrueAudioApeProperties(*file) : fileProperties;
    facts.title = Joined(properties, "TITLE");
    facts.artist = Joined(properties, "ARTIST");
    facts.album = Joined(properties, "ALBUM");
    facts.genre = Joined(properties, "GENRE");
    // Where the standard keys are absent: the keys that other taggers write (ffmpeg's APE tags:
    // "album_artist", "date"; its WMA files: "date").
    facts.albumArtist = Utf8(First(properties, {"ALBUMARTIST", "ALBUM_ARTIST", "ALBUM ARTIST"}));
    TagLib::String date = First(properties, {"DATE", "YEAR"});
    if (date.isEmpty() && format == Format::Asf) {
        date = AsfAttribute(*file, "date");
    }
    facts.year = LeadingNumber(date);
    facts.track = LeadingNumber(First(properties, {"TRACKNUMBER"}));
    facts.disc = LeadingNumber(First(properties, {"DISCNUMBER"}));
    // A cue sheet in the file's comments (FLAC, Ogg) or its APE tag (APE, WavPack).
    const TagLib::String sheet = First(properties, {"CUESHEET"});
    if (sheet.size() <= CueSheetBytesLimit) {
        facts.cueSheet = Utf8(sheet);
    }
    if (TagLib::AudioProperties* audio = file->audioProperties()) {
        ReadFormat(*file, format, *audio, facts);
        int milliseconds = audio->lengthInMilliseconds();
        // FLAC in Ogg as ffmpeg writes it tells no total of samples: the last page's granule
        // position is the count of samples up to there.
        if (milliseconds <= 0 && format == Format::OggFlac && audio->sampleRate() > 0) {
            milliseconds = static_cast<int>(LastGranulePosition(*opened.stream) * 1000 / audio->sampleRate());
        }
        // An MP3 of variable bitrate without a header that tells its length: the tag library takes
        // the first frame's bitrate for the whole file.
        if (format == Format::Mpeg && static_cast<TagLib::MPEG::Properties*>(audio)->xingHeader() == nullptr) {
            auto* mpeg = static_cast<TagLib::MPEG::File*>(file);
            FileBytes bytes(*opened.stream);
            int64_t counted = mpeg->firstFrameOffset() >= 0 && mpeg->lastFrameOffset() > mpeg->firstFrameOffset()
                ? VariableMpegMilliseconds(bytes, static_cast<uint64_t>(mpeg->firstFrameOffset()),
                                           static_cast<uint64_t>(mpeg->lastFrameOffset()) + 4)
                : -1;
            milliseconds = counted > 0 ? static_cast<int>(counted) : milliseconds;
        }
        if (facts.durationSeconds <= 0) {
            facts.durationSeconds = milliseconds > 0 ? (milliseconds + 500) / 1000 : -1;
            facts.lengthMilliseconds = milliseconds > 0 ? milliseconds : -1;
        }
    }
    return facts;
}
