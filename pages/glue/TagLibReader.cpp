// The tag reader over the tag library: one table of the formats read here (how each is opened, where
// its embedded cover lies, what its audio properties say of it) and the reading of one file, through
// BlockReadFile. Every format's few calls of the library stand in its row of the one table rather
// than in switches spread about; the fields and covers that rows share are TagLibFields and
// TagLibCovers.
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
#include "BlockReadFile.h"
#include "CueSheet.h"
#include "DsdFile.h"
#include "FlacCueSheet.h"
#include "FlacMetadataFile.h"
#include "Id3v2Frames.h"
#include "Mp4Covers.h"
#include "SplicedStream.h"
#include "TagLibCovers.h"
#include "TagLibFields.h"
#include "TagText.h"

namespace {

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
    TrueAudio,
    Dsf,
    Dsdiff
};

// What a lossless format's file is: its name and its bits.
void Lossless(TrackFacts& facts, const char* name, int bits)
{
    facts.format = name;
    facts.lossless = true;
    facts.bitsPerSample = bits > 0 ? bits : 0;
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
    void (*cover)(TagLib::File& file, EmbeddedCover& cover);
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
     [](TagLib::File& f, EmbeddedCover& c) {
         auto& mpeg = static_cast<TagLib::MPEG::File&>(f);
         Id3v2Cover(mpeg.ID3v2Tag(), c);
         ApeCover(mpeg.APETag(), c);
     },
     [](TagLib::File&, TagLib::AudioProperties& a, TrackFacts& facts) {
         const int layer = static_cast<TagLib::MPEG::Properties&>(a).layer();
         facts.format = layer == 1 ? "MP1" : layer == 2 ? "MP2" : "MP3";
     }},
    // A FLAC file is read by a reader of our own, which passes over its pictures, where it can be.
    {Format::Flac, AudioKind::Flac, nullptr, 0,
     [](TagLib::IOStream* s) -> TagLib::File* {
         auto own = std::make_unique<FlacMetadataFile>(static_cast<BlockReadFile*>(s));
         if (own->isValid()) {
             return own.release();
         }
         return new TagLib::FLAC::File(s, Frames(), true, Average);
     },
     [](TagLib::File& f, EmbeddedCover& c) {
         if (auto* own = dynamic_cast<FlacMetadataFile*>(&f)) {
             own->OfferPictures(c);
             XiphCover(own->xiphComment(), c);
             return;
         }
         auto& flac = static_cast<TagLib::FLAC::File&>(f);
         FlacPicturesCover(flac.pictureList(), c);
         XiphCover(flac.xiphComment(), c);
     },
     [](TagLib::File&, TagLib::AudioProperties& a, TrackFacts& facts) {
         Lossless(facts, "FLAC", static_cast<TagLib::FLAC::Properties&>(a).bitsPerSample());
     }},
    {Format::Vorbis, AudioKind::Ogg, "\x01vorbis", 7,
     [](TagLib::IOStream* s) -> TagLib::File* { return new TagLib::Ogg::Vorbis::File(s, true, Average); },
     [](TagLib::File& f, EmbeddedCover& c) { XiphCover(static_cast<TagLib::Ogg::Vorbis::File&>(f).tag(), c); },
     [](TagLib::File&, TagLib::AudioProperties&, TrackFacts& facts) { facts.format = "Ogg Vorbis"; }},
    {Format::Opus, AudioKind::Opus, "OpusHead", 8,
     [](TagLib::IOStream* s) -> TagLib::File* { return new TagLib::Ogg::Opus::File(s, true, Average); },
     [](TagLib::File& f, EmbeddedCover& c) { XiphCover(static_cast<TagLib::Ogg::Opus::File&>(f).tag(), c); },
     [](TagLib::File&, TagLib::AudioProperties&, TrackFacts& facts) { facts.format = "Opus"; }},
    {Format::Speex, AudioKind::Speex, "Speex   ", 8,
     [](TagLib::IOStream* s) -> TagLib::File* { return new TagLib::Ogg::Speex::File(s, true, Average); }, nullptr,
     [](TagLib::File&, TagLib::AudioProperties&, TrackFacts& facts) { facts.format = "Speex"; }},
    {Format::OggFlac, AudioKind::NameOnly,
     "\x7F"
     "FLAC",
     5, [](TagLib::IOStream* s) -> TagLib::File* { return new TagLib::Ogg::FLAC::File(s, true, Average); },
     [](TagLib::File& f, EmbeddedCover& c) { XiphCover(static_cast<TagLib::Ogg::FLAC::File&>(f).tag(), c); },
     [](TagLib::File& f, TagLib::AudioProperties&, TrackFacts& facts) {
         Lossless(facts, "FLAC", static_cast<TagLib::Ogg::FLAC::File&>(f).audioProperties()->bitsPerSample());
     }},
    {Format::Mp4, AudioKind::Mp4, nullptr, 0,
     [](TagLib::IOStream* s) -> TagLib::File* { return new TagLib::MP4::File(s, true, Average); },
     [](TagLib::File& f, EmbeddedCover& c) { Mp4Cover(static_cast<TagLib::MP4::File&>(f).tag(), c); },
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
     [](TagLib::File& f, EmbeddedCover& c) { AsfCover(static_cast<TagLib::ASF::File&>(f).tag(), c); },
     [](TagLib::File&, TagLib::AudioProperties& a, TrackFacts& facts) {
         auto& asf = static_cast<TagLib::ASF::Properties&>(a);
         if (asf.codec() == TagLib::ASF::Properties::WMA9Lossless) {
             Lossless(facts, "WMA Lossless", asf.bitsPerSample());
         } else {
             facts.format = "WMA";
         }
     }},
    {Format::Ape, AudioKind::Ape, nullptr, 0,
     [](TagLib::IOStream* s) -> TagLib::File* { return new TagLib::APE::File(s, true, Average); },
     [](TagLib::File& f, EmbeddedCover& c) { ApeCover(static_cast<TagLib::APE::File&>(f).APETag(), c); },
     [](TagLib::File&, TagLib::AudioProperties& a, TrackFacts& facts) {
         Lossless(facts, "Monkey's Audio", static_cast<TagLib::APE::Properties&>(a).bitsPerSample());
     }},
    {Format::WavPack, AudioKind::WavPack, nullptr, 0,
     [](TagLib::IOStream* s) -> TagLib::File* { return new TagLib::WavPack::File(s, true, Average); },
     [](TagLib::File& f, EmbeddedCover& c) { ApeCover(static_cast<TagLib::WavPack::File&>(f).APETag(), c); },
     [](TagLib::File&, TagLib::AudioProperties& a, TrackFacts& facts) {
         auto& wavPack = static_cast<TagLib::WavPack::Properties&>(a);
         if (wavPack.isLossless()) {
             Lossless(facts, "WavPack", wavPack.bitsPerSample());
         } else {
             facts.format = "WavPack";  // its lossy (hybrid) form
         }
     }},
    {Format::Musepack, AudioKind::Musepack, nullptr, 0,
     [](TagLib::IOStream* s) -> TagLib::File* { return new TagLib::MPC::File(s, true, Average); },
     [](TagLib::File& f, EmbeddedCover& c) { ApeCover(static_cast<TagLib::MPC::File&>(f).APETag(), c); },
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
    // DSD: no audio properties of the tag library's, so what the file is comes from its own
    // headers (TagLibReader::Read).
    {Format::Dsf, AudioKind::Dsf, nullptr, 0,
     [](TagLib::IOStream* s) -> TagLib::File* { return new DsdFile(static_cast<BlockReadFile*>(s), false, Frames()); },
     [](TagLib::File& f, EmbeddedCover& c) { Id3v2Cover(static_cast<DsdFile&>(f).ID3v2Tag(), c); }, nullptr},
    {Format::Dsdiff, AudioKind::Dsdiff, nullptr, 0,
     [](TagLib::IOStream* s) -> TagLib::File* { return new DsdFile(static_cast<BlockReadFile*>(s), true, Frames()); },
     [](TagLib::File& f, EmbeddedCover& c) { Id3v2Cover(static_cast<DsdFile&>(f).ID3v2Tag(), c); }, nullptr},
};
static_assert(sizeof Readers / sizeof Readers[0] == static_cast<size_t>(Format::Dsdiff) + 1,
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
    // The file without its pictures, as the tag library reads it (an MP3's leading tag, an MP4's
    // covr atom); null where the library reads the file as it is.
    std::unique_ptr<EditedStream> edited;
    std::vector<PicturePlace> pictures;  // those left out, and where they lie
    std::unique_ptr<TagLib::File> file;
    Format format = Format::None;  // as the file's contents tell, where they can

    // Where an offset as the tag library sees it lies in the file.
    int64_t FileOffset(long offset) const { return edited != nullptr ? edited->FileOffset(offset) : offset; }
};

OpenedFile OpenFile(const std::wstring& path, Format format, BlockMemory& blocks)
{
    OpenedFile opened;
    if (format == Format::None) {
        return opened;
    }
    opened.stream = std::make_unique<BlockReadFile>(path, blocks);
    if (!opened.stream->isOpen()) {
        return opened;
    }
    TagLib::IOStream* stream = opened.stream.get();
    if (ReaderOf(format).oggSignature != nullptr) {
        format = OggFormatOf(*stream, format);
        stream->seek(0);
    }
    opened.format = format;
    if (format == Format::Mpeg) {
        FileBytes bytes(*opened.stream);
        Id3v2WithoutPictures tag;
        if (TagWithoutPictures(bytes, tag)) {
            opened.edited = std::make_unique<SplicedStream>(*opened.stream, std::move(tag.tag), tag.tagEnd);
            opened.pictures = std::move(tag.pictures);
            stream = opened.edited.get();
        }
    }
    if (format == Format::Mp4) {
        FileBytes bytes(*opened.stream);
        Mp4WithoutCovers covers;
        if (FileWithoutCovers(bytes, covers)) {
            opened.edited = std::make_unique<CutStream>(*opened.stream, covers.coversStart, covers.coversLength,
                                                        std::move(covers.lengths));
            opened.pictures = std::move(covers.covers);
            stream = opened.edited.get();
        }
    }
    opened.file.reset(ReaderOf(format).open(stream));
    return opened;
}

// The best cover embedded in an opened file (TagReader::Read), into `cover`.
void ReadEmbeddedCover(TagLib::File& opened, Format format, EmbeddedCover& cover)
{
    const FormatReader& reader = ReaderOf(format);
    if (reader.cover != nullptr) {
        reader.cover(opened, cover);
    }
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

// The file's length, where it is known: its whole seconds, rounded, and its milliseconds.
void SetLength(TrackFacts& facts, int64_t milliseconds)
{
    facts.durationSeconds = milliseconds > 0 ? static_cast<int>((milliseconds + 500) / 1000) : -1;
    facts.lengthMilliseconds = milliseconds > 0 ? milliseconds : -1;
}

// The file's tag as a map of fields. The tag library's own classes give theirs through a file's
// properties(), which calls theirs by name: the files of our own give their tags' maps here, or only
// the plain fields (title, artist, album, genre, date, track) would come.
TagLib::PropertyMap PropertiesOf(const TagLib::File& file)
{
    if (auto* flac = dynamic_cast<const FlacMetadataFile*>(&file)) {
        return flac->xiphComment()->properties();
    }
    if (auto* dsd = dynamic_cast<const DsdFile*>(&file)) {
        return dsd->ID3v2Tag()->properties();
    }
    return file.properties();
}

}  // namespace

TagLibReader::TagLibReader()
    : blocks_(std::make_unique<BlockMemory>())
{
    static AnsiStringHandler ansiStrings;
    TagLib::ID3v1::Tag::setStringHandler(&ansiStrings);
}

TagLibReader::~TagLibReader() = default;

AnsiDecoder TagLibReader::AnsiText() const
{
    return Utf8OfAnsi;
}

TrackFacts TagLibReader::Read(const std::wstring& path, EmbeddedCover* cover)
{
    TrackFacts facts;
    OpenedFile opened = OpenFile(path, FormatOf(path), *blocks_);
    const Format format = opened.format;
    TagLib::File* file = opened.file.get();
    const bool pcm = format == Format::Wav || format == Format::Aiff;
    if (pcm && opened.stream != nullptr && opened.stream->Size() > LONG_MAX) {
        // Past 2 GB (a concert recorded at CD quality), the length from the file's own headers.
        FileBytes bytes(*opened.stream);
        SetLength(facts, PcmFileMilliseconds(bytes));
    }
    if (file == nullptr || !file->isValid()) {
        return facts;
    }
    if (cover != nullptr) {
        cover->bytes.clear();
        cover->placed = false;
        // The pictures that the tag library was not given, told by their place.
        PlacedPicturesCover(opened.pictures, *cover);
        ReadEmbeddedCover(*file, format, *cover);
    }
    // The file's tag as a map of fields, each a list of values: where a file carries an ID3v2
    // tag and an ID3v1 tag (or an APE one), the first of them that holds anything is read whole, so
    // a stale ID3v1 tag of another record never fills an empty field.
    const TagLib::PropertyMap fileProperties = PropertiesOf(*file);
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
    // ID3v2.3's TORY comes to the map as ORIGINALDATE, as 2.4's TDOR does.
    facts.originalYear = LeadingNumber(First(properties, {"ORIGINALDATE", "ORIGINALYEAR"}));
    facts.composer = Joined(properties, "COMPOSER");
    facts.work = Utf8(First(properties, {"WORK"}));
    // ID3v2's TIT1 comes to the map as WORK: a work to iTunes, another grouping to older taggers.
    facts.workIsContentGroup =
        format == Format::Mpeg || format == Format::TrueAudio || format == Format::Aiff || format == Format::Wav;
    // The DISCSUBTITLE field, and ID3v2's TSST, which the tag library leaves out of the map.
    facts.discSubtitle = Utf8(First(properties, {"DISCSUBTITLE"}));
    if (facts.discSubtitle.empty() && format == Format::Mpeg) {
        TagLib::ID3v2::Tag* id3v2 = static_cast<TagLib::MPEG::File*>(file)->ID3v2Tag();
        if (id3v2 != nullptr && !id3v2->frameList("TSST").isEmpty()) {
            facts.discSubtitle = Utf8(id3v2->frameList("TSST").front()->toString());
        }
    }
    // TCMP, MP4's cpil and the COMPILATION field all come as COMPILATION, "1" where set.
    facts.compilation = LeadingNumber(First(properties, {"COMPILATION"})) != 0;
    // MP4's trkn of 0 means no number; elsewhere a tag of 0 is a hidden track's.
    TrackNumberFromTag(Utf8(First(properties, {"TRACKNUMBER"})), format == Format::Mp4, facts);
    const TagLib::String disc = First(properties, {"DISCNUMBER"});
    facts.disc = LeadingNumber(disc);
    // "1/2", or a field of its own as Vorbis comments and APE tags have it.
    const int slash = disc.find("/");
    facts.discTotal = slash >= 0 ? LeadingNumber(disc.substr(static_cast<unsigned int>(slash) + 1))
                                 : LeadingNumber(First(properties, {"DISCTOTAL", "TOTALDISCS"}));
    if (format == Format::Mpeg && opened.stream != nullptr) {
        TakeBomlessText(static_cast<TagLib::MPEG::File*>(file)->ID3v2Tag(), *opened.stream, facts);
    }
    // A cue sheet in the file's comments (FLAC, Ogg) or its APE tag (APE, WavPack).
    const TagLib::String sheet = First(properties, {"CUESHEET"});
    if (sheet.size() <= CueSheetBytesLimit) {
        facts.cueSheet = Utf8(sheet);
    }
    if (format == Format::Dsf || format == Format::Dsdiff) {
        // DSD: what the file's own headers say, and DSDIFF's own title and artist where its tags
        // hold none.
        const DsdFacts& dsd = static_cast<DsdFile*>(file)->Facts();
        facts.format = DsdFormatName(dsd);
        facts.lossless = true;
        SetLength(facts, dsd.milliseconds);
        facts.title = facts.title.empty() ? dsd.title : facts.title;
        facts.artist = facts.artist.empty() ? dsd.artist : facts.artist;
    }
    if (TagLib::AudioProperties* audio = file->audioProperties()) {
        ReadFormat(*file, format, *audio, facts);
        // An image's sheet in the FLAC file's own CUESHEET block, where its comments hold none:
        // the tag library keeps the block to itself.
        if (facts.cueSheet.empty() && format == Format::Flac && opened.stream != nullptr) {
            const std::string fileName = Utf8FromWide(path.substr(path.rfind(L'\\') + 1));
            FileBytes bytes(*opened.stream);
            auto* own = dynamic_cast<FlacMetadataFile*>(file);
            facts.cueSheet = own != nullptr ? FlacCueSheetText(own->Metadata().cueSheet, audio->sampleRate(), fileName)
                                            : FlacCueSheet(bytes, audio->sampleRate(), fileName);
        }
        int milliseconds = audio->lengthInMilliseconds();
        // FLAC in Ogg as ffmpeg writes it tells no total of samples: the last page's granule
        // position is the count of samples up to there.
        if (milliseconds <= 0 && format == Format::OggFlac && audio->sampleRate() > 0) {
            milliseconds = static_cast<int>(LastGranulePosition(*opened.stream) * 1000 / audio->sampleRate());
        }
        // An MP3 of variable bitrate without a header that tells its length: the tag library takes
        // the first frame's bitrate for the whole file.
        // Each frame offset is a search of the file: only the one that each case needs is asked.
        auto* mpeg = format == Format::Mpeg ? static_cast<TagLib::MPEG::File*>(file) : nullptr;
        const bool xingHeader =
            mpeg != nullptr && static_cast<TagLib::MPEG::Properties*>(audio)->xingHeader() != nullptr;
        const long firstSeen = mpeg != nullptr ? mpeg->firstFrameOffset() : -1;
        const int64_t firstFrame = firstSeen >= 0 ? opened.FileOffset(firstSeen) : -1;
        if (firstFrame >= 0 && !xingHeader) {
            const long lastSeen = mpeg->lastFrameOffset();
            const int64_t lastFrame = lastSeen >= 0 ? opened.FileOffset(lastSeen) : -1;
            FileBytes bytes(*opened.stream);
            const uint64_t first = static_cast<uint64_t>(firstFrame);
            const uint64_t end = static_cast<uint64_t>(lastFrame) + 4;
            const int64_t counted = lastFrame > firstFrame ? VariableMpegMilliseconds(bytes, first, end) : -1;
            if (counted > 0) {
                milliseconds = static_cast<int>(counted);
                // Its average: the audio's bits over its time, its tags and pictures left out.
                facts.bitrateKbps = static_cast<int>(static_cast<int64_t>(end - first) * 8 / counted);
            }
        } else if (firstFrame >= 0) {
            // A constant rate's "Info" header (a variable one's says "Xing"): the rate of its frames,
            // not the bytes over the time, which counts the header's own frame and the encoder's
            // padding.
            FileBytes bytes(*opened.stream);
            const std::string head = bytes.Bytes(static_cast<uint64_t>(firstFrame), 64);
            MpegFrame frame;
            if (ParseMpegFrameHeader(head, 0, frame) && head.find("Info", 4) != std::string::npos &&
                frame.bitrate > 0) {
                facts.bitrateKbps = frame.bitrate;
            }
        }
        if (facts.durationSeconds <= 0) {
            SetLength(facts, milliseconds);
        }
    }
    return facts;
}
