// The text rules of a page: tag text made clean, and text and names made safe for HTML and links;
// text frames of ID3v2 tags as old taggers wrote them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ExtendedLengthPath.h"
#include "Id3v2Frames.h"
#include "Id3v2Text.h"
#include "Mp4Covers.h"
#include "MemoryBytes.h"
#include "TagText.h"

TEST(Text, TagTextIsCleanedAndCut)
{
    const std::string replacement = "\xEF\xBF\xBD";
    EXPECT_EQ(CleanTagText("plain \xC3\xA9 \xE6\x97\xA5", 100), "plain \xC3\xA9 \xE6\x97\xA5");
    EXPECT_EQ(CleanTagText("bell\x07tab\tline\nend\r\nold\rmac\x7F", 100),
              "bell" + replacement + "tab line end old mac" + replacement)
        << "tabs and line ends as a space, a CR LF as one";
    EXPECT_EQ(CleanTagText("bad \xC3 \xFF \xED\xA0\x80 \xC0\xAF", 100),
              "bad " + replacement + " " + replacement + " " + replacement + replacement + replacement + " " +
                  replacement + replacement);
    EXPECT_EQ(CleanTagText("\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5", 2), "\xE6\x97\xA5\xE6\x97\xA5...");
    EXPECT_EQ(EscapeHtml("<b>Rock & Roll</b> \"Live\" 'x'"),
              "&lt;b&gt;Rock &amp; Roll&lt;/b&gt; &quot;Live&quot; &#39;x&#39;");
}

TEST(Text, LinksAndPlainNames)
{
    EXPECT_EQ(LinkToFile("folder.jpg"), "folder.jpg");
    EXPECT_EQ(LinkToFile("Front Cover (1).jpg"), "Front%20Cover%20(1).jpg");
    EXPECT_EQ(LinkToFile("a&b#\"c.png"), "a%26b%23%22c.png");
    EXPECT_TRUE(IsPlainFileName("Front Cover (1).jpg"));
    EXPECT_FALSE(IsPlainFileName("cover #1.png"));
    EXPECT_FALSE(IsPlainFileName("caf\xC3\xA9.jpg"));
    EXPECT_EQ(Utf8FromWide(L"A\u00E9\u65E5"), "A\xC3\xA9\xE6\x97\xA5");
}

TEST(Text, ExtendedLengthPaths)
{
    EXPECT_EQ(ExtendedLengthPath(L"C:\\Music\\A"), L"\\\\?\\C:\\Music\\A");
    EXPECT_EQ(ExtendedLengthPath(L"\\\\server\\share\\A"), L"\\\\?\\UNC\\server\\share\\A");
    EXPECT_EQ(ExtendedLengthPath(L"\\\\?\\C:\\A"), L"\\\\?\\C:\\A");
    EXPECT_EQ(ExtendedLengthPath(L"relative\\A"), L"relative\\A");
}

namespace {

std::string LittleEndian16(const std::u16string& text)
{
    std::string bytes;
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::string Frame(const std::string& id, const std::string& body, int version)
{
    const uint32_t size = static_cast<uint32_t>(body.size());
    std::string header = id;
    for (int shift : {24, 16, 8, 0}) {
        header += static_cast<char>(version == 3 ? size >> shift & 0xFF : size >> (shift / 8 * 7) & 0x7F);
    }
    return header + std::string(2, '\0') + body;
}

std::string Tag(const std::string& frames, int version, int flags = 0)
{
    const uint32_t size = static_cast<uint32_t>(frames.size() + 64);  // and padding
    std::string header = std::string("ID3") + static_cast<char>(version) + '\0' + static_cast<char>(flags);
    for (int shift : {21, 14, 7, 0}) {
        header += static_cast<char>(size >> shift & 0x7F);
    }
    return header + frames + std::string(64, '\0') + "\xFF\xFB audio";
}

}  // namespace

// UTF-16 without its byte order mark, as old taggers wrote ID3v2.3 frames: read as little-endian;
// a marked frame, a frame of another encoding, TXXX and what is past the tag are left alone.
TEST(Id3v2Text, UnmarkedUtf16FramesAreReadAsLittleEndian)
{
    const std::string unmarked = "\x01" + LittleEndian16(u"Caf\u00e9 \U0001F3B5") + std::string(2, '\0');
    const std::string twoValues = "\x01" + LittleEndian16(u"Ann") + std::string(2, '\0') + LittleEndian16(u"Bo");
    const std::string marked = "\x01\xFF\xFE" + LittleEndian16(u"Marked");
    const std::string frames = Frame("TIT2", unmarked, 3) + Frame("TPE1", twoValues, 3) + Frame("TALB", marked, 3) +
        Frame("TCON", "\x00Rock", 3) + Frame("TXXX", unmarked, 3) + Frame("APIC", std::string(300, 'p'), 3);
    MemoryBytes file(Tag(frames, 3));
    const std::map<std::string, std::string> read = BomlessUtf16TextFrames(file);
    const std::map<std::string, std::string> expected = {{"TIT2", "Caf\xC3\xA9 \xF0\x9F\x8E\xB5"}, {"TPE1", "Ann; Bo"}};
    EXPECT_EQ(read, expected);

    // ID3v2.4's sizes are sync-safe; an unsynchronised tag is undone first; an extended header is
    // passed over.
    MemoryBytes version4(Tag(Frame("TIT2", unmarked, 4), 4));
    EXPECT_EQ(BomlessUtf16TextFrames(version4).count("TIT2"), 1u);
    std::string unsynchronisedBody = "\x01" + LittleEndian16(u"\u00ff\u00e0");  // FF 00 E0 00 after the FF
    std::string unsynchronisedFrames = Frame("TIT2", unsynchronisedBody, 3);
    std::string stuffed;
    for (char c : unsynchronisedFrames) {
        stuffed += c;
        if (c == '\xFF') {
            stuffed += '\0';
        }
    }
    MemoryBytes unsynchronised(Tag(stuffed, 3, 0x80));
    EXPECT_EQ(BomlessUtf16TextFrames(unsynchronised)["TIT2"], "\xC3\xBF\xC3\xA0");
    MemoryBytes extended(
        Tag(std::string("\0\0\0\x06", 4) + std::string(6, '\0') + Frame("TIT2", unmarked, 3), 3, 0x40));
    EXPECT_EQ(BomlessUtf16TextFrames(extended).count("TIT2"), 1u);

    // A frame whose size runs past the tag, a file without a tag, a tag of 2.2.
    std::string cut = Tag(Frame("TIT2", unmarked, 3), 3);
    cut[14] = '\x7F';  // the first byte of the frame's size
    MemoryBytes pastTheTag(cut);
    EXPECT_TRUE(BomlessUtf16TextFrames(pastTheTag).empty());
    MemoryBytes noTag("\xFF\xFB audio");
    EXPECT_TRUE(BomlessUtf16TextFrames(noTag).empty());
    MemoryBytes version2(Tag(Frame("TIT2", unmarked, 3), 2));
    EXPECT_TRUE(BomlessUtf16TextFrames(version2).empty());
}

namespace {

std::string Synchsafe4(uint64_t value)
{
    std::string bytes;
    for (int shift : {21, 14, 7, 0}) {
        bytes += static_cast<char>(value >> shift & 0x7F);
    }
    return bytes;
}

std::string Plain4(uint64_t value)
{
    std::string bytes;
    for (int shift : {24, 16, 8, 0}) {
        bytes += static_cast<char>(value >> shift & 0xFF);
    }
    return bytes;
}

std::string Frame(int version, const std::string& id, const std::string& body, char formatFlags = 0)
{
    return id + (version == 4 ? Synchsafe4(body.size()) : Plain4(body.size())) + '\0' + formatFlags + body;
}

std::string Tag(int version, const std::string& frames, size_t padding, char flags = 0)
{
    return std::string("ID3") + static_cast<char>(version) + '\0' + flags + Synchsafe4(frames.size() + padding) +
        frames + std::string(padding, '\0');
}

// An APIC frame's body: its encoding, MIME type, type and description, then the image.
std::string Apic(int type, const std::string& image, const std::string& description = std::string(1, '\0'),
                 char encoding = 0)
{
    return std::string(1, encoding) + "image/jpeg" + '\0' + static_cast<char>(type) + description + image;
}

}  // namespace

// A leading ID3v2 tag without its pictures: the tag library gets the rest, each picture's place is
// kept, and no byte of an image is read.
TEST(Id3v2Pictures, TheTagWithoutItsPicturesAndWhereTheyLie)
{
    const std::string front(60000, 'f'), back(30000, 'b');
    const std::string utf16Description = std::string("B\0a\0c\0k\0\0\0", 10);
    for (int version : {3, 4}) {
        SCOPED_TRACE(version);
        const std::string title = Frame(version, "TIT2", std::string("\0Title", 6));
        const std::string artist = Frame(version, "TPE1", std::string("\0Artist", 7));
        const std::string tag = Tag(version,
                                    title + Frame(version, "APIC", Apic(4, back, utf16Description, 1)) + artist +
                                        Frame(version, "APIC", Apic(3, front)),
                                    2048);
        WatchedBytes file(tag + std::string(4000, '\xFF'));
        Id3v2WithoutPictures result;
        ASSERT_TRUE(TagWithoutPictures(file, result));
        EXPECT_EQ(result.tag, Tag(version, title + artist, 0));
        EXPECT_EQ(result.tagEnd, tag.size());
        ASSERT_EQ(result.pictures.size(), 2u);
        EXPECT_EQ(result.pictures[0].type, 4);
        EXPECT_EQ(tag.substr(result.pictures[0].offset, result.pictures[0].length), back);
        EXPECT_EQ(result.pictures[1].type, 3);
        EXPECT_EQ(tag.substr(result.pictures[1].offset, result.pictures[1].length), front);
        for (const auto& read : file.reads) {
            for (const PicturePlace& place : result.pictures) {
                EXPECT_FALSE(read.first + 4096 < place.offset + place.length &&
                             place.offset + 4096 < read.first + read.second)
                    << "read " << read.first << "+" << read.second << " deep within an image";
            }
        }
    }
}

// Tags whose frames do not stand as they are, or that hold no picture to leave out, are the tag
// library's to read whole.
TEST(Id3v2Pictures, TagsLeftWhole)
{
    const std::string picture = Frame(3, "APIC", Apic(3, "image"));
    const std::string title = Frame(3, "TIT2", std::string("\0T", 2));
    const struct {
        const char* why;
        std::string file;
        bool without;
    } cases[] = {
        {"a picture", Tag(3, title + picture, 10), true},
        {"no picture", Tag(3, title, 10), false},
        {"ID3v2.2", Tag(2, "PIC" + std::string(3, '\0'), 10), false},
        {"unsynchronised", Tag(3, title + picture, 10, '\x80'), false},
        {"an extended header", Tag(3, title + picture, 10, '\x40'), false},
        {"a footer", Tag(4, Frame(4, "APIC", Apic(3, "image")), 10, '\x10'), false},
        {"a compressed picture", Tag(3, title + Frame(3, "APIC", Apic(3, "image"), '\x80'), 10), false},
        {"a frame past the tag", Tag(3, title + picture, 0).substr(0, 30), false},
        {"a frame name that is none",
         Tag(3,
             title +
                 "ti\x01"
                 "2" +
                 Plain4(2) + std::string(4, '\0') + picture,
             10),
         false},
        {"a plain size in 2.4", Tag(4, Frame(3, "TIT2", std::string(200, 'x')) + Frame(4, "APIC", Apic(3, "i")), 10),
         false},
        {"a description that does not end", Tag(3, Frame(3, "APIC", std::string("\0image/png\0\x03", 12) + "abc"), 0),
         false},
        {"not a tag", "RIFF" + std::string(60, '\0'), false},
    };
    for (const auto& c : cases) {
        MemoryBytes file(c.file);
        Id3v2WithoutPictures result;
        EXPECT_EQ(TagWithoutPictures(file, result), c.without) << c.why;
    }
}

namespace {

std::string Atom(const std::string& name, const std::string& body)
{
    return Plain4(8 + body.size()) + name + body;
}

std::string DataAtom(int type, const std::string& image)
{
    return Atom("data", Plain4(type) + Plain4(0) + image);
}

// An MP4 file as ffmpeg and AtomicParsley write it: ftyp, moov (mvhd, udta.meta.ilst with its
// items and `covr`), free, mdat.
std::string Mp4File(const std::string& covr, bool fullMeta = true)
{
    const std::string ilst =
        Atom("ilst", Atom("\xA9nam", DataAtom(1, "Title")) + covr + Atom("trkn", DataAtom(0, "12")));
    const std::string meta =
        Atom("meta", (fullMeta ? Plain4(0) : std::string()) + Atom("hdlr", std::string(25, 'h')) + ilst);
    return Atom("ftyp", "M4A mp42") + Atom("moov", Atom("mvhd", std::string(100, 'v')) + Atom("udta", meta)) +
        Atom("free", std::string(8, '\0')) + Atom("mdat", std::string(3000, 'a'));
}

}  // namespace

// An MP4 file without its covr atom: the atoms that hold it shortened by its length, its images'
// places kept, and no byte of an image read.
TEST(Mp4Covers, TheFileWithoutItsCoversAndWhereTheyLie)
{
    const std::string jpeg(40000, 'j'), png(30000, 'p');
    for (bool fullMeta : {true, false}) {
        SCOPED_TRACE(fullMeta);
        const std::string covr = Atom("covr", DataAtom(13, jpeg) + DataAtom(14, png) + DataAtom(99, "odd"));
        const std::string bytes = Mp4File(covr, fullMeta);
        WatchedBytes file(bytes);
        Mp4WithoutCovers result;
        ASSERT_TRUE(FileWithoutCovers(file, result));
        ASSERT_EQ(result.covers.size(), 2u) << "an image of a type that the tag library leaves is left";
        EXPECT_EQ(bytes.substr(result.covers[0].offset, result.covers[0].length), jpeg);
        EXPECT_EQ(bytes.substr(result.covers[1].offset, result.covers[1].length), png);
        EXPECT_EQ(bytes.substr(result.coversStart, result.coversLength), covr);
        // The file as the tag library is to see it is the file made without covr.
        std::string cut = bytes.substr(0, result.coversStart) + bytes.substr(result.coversStart + result.coversLength);
        for (const auto& length : result.lengths) {
            cut.replace(length.first, 4, Plain4(length.second));
        }
        EXPECT_EQ(cut, Mp4File("", fullMeta));
        for (const auto& read : file.reads) {
            for (const PicturePlace& place : result.covers) {
                EXPECT_FALSE(read.first < place.offset + place.length && place.offset < read.first + read.second)
                    << "read " << read.first << "+" << read.second << " within an image";
            }
        }
    }
}

TEST(Mp4Covers, FilesLeftWhole)
{
    const std::string covr = Atom("covr", DataAtom(13, "jpeg"));
    std::string wideMoov = Mp4File(covr);
    const size_t moov = wideMoov.find("moov") - 4;
    uint32_t moovLength = 0;
    for (size_t index = 0; index < 4; ++index) {
        moovLength = moovLength << 8 | static_cast<unsigned char>(wideMoov[moov + index]);
    }
    wideMoov.replace(moov, 8, Plain4(1) + "moov" + Plain4(0) + Plain4(moovLength + 8));
    std::string overlong = Mp4File(covr);
    overlong.replace(overlong.find("covr") - 4, 4, Plain4(100000));
    const struct {
        const char* why;
        std::string file;
        bool without;
    } cases[] = {
        {"a cover", Mp4File(covr), true},
        {"no covr", Mp4File(""), false},
        {"covr of no image that the tag library takes", Mp4File(Atom("covr", DataAtom(99, "x"))), false},
        {"a moov of 64-bit length", wideMoov, false},
        {"covr longer than its ilst", overlong, false},
        {"not MP4", "RIFF" + Mp4File(covr).substr(4), false},
    };
    for (const auto& c : cases) {
        MemoryBytes file(c.file);
        Mp4WithoutCovers result;
        EXPECT_EQ(FileWithoutCovers(file, result), c.without) << c.why;
    }
}
