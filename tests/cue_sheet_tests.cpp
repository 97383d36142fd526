// Cue sheets: their text in each encoding that rippers write, what a sheet holds, the broken ones,
// and the tracks that a folder's files and sheets make together.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CueSheet.h"
#include "FlacCueSheet.h"
#include "MemoryBytes.h"

namespace {

const char AlbumSheet[] =
    "REM GENRE \"Ambient Electronica\"\r\n"
    "REM DATE 1998\r\n"
    "REM DISCID 860B640B\r\n"
    "REM COMMENT \"ExactAudioCopy v1.0\"\r\n"
    "PERFORMER \"Silver Pines\"\r\n"
    "TITLE \"First Light\"\r\n"
    "FILE \"C:\\rips\\First Light.wav\" WAVE\r\n"
    "  TRACK 01 AUDIO\r\n"
    "    TITLE \"Dawn Chorus\"\r\n"
    "    INDEX 01 00:00:00\r\n"
    "  TRACK 02 AUDIO\r\n"
    "    TITLE \"Morning Frost\"\r\n"
    "    PERFORMER \"Silver Pines feat. Ana\"\r\n"
    "    INDEX 00 03:58:50\r\n"
    "    INDEX 01 04:00:00\r\n"
    "  TRACK 03 AUDIO\r\n"
    "    TITLE Evening\r\n"
    "    INDEX 01 125:30:37\r\n";

std::string Utf16(const std::string& ascii, bool bigEndian)
{
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) {
        bytes += bigEndian ? std::string(1, '\0') + c : std::string(1, c) + '\0';
    }
    return bytes;
}

std::string MarkedAnsi(const std::string& bytes)
{
    return "ansi:" + bytes;
}

TrackFacts File(const std::string& name, int64_t lengthMs, const std::string& album = "", const std::string& title = "")
{
    TrackFacts file;
    file.fileName = name;
    file.lengthMilliseconds = lengthMs;
    file.durationSeconds = static_cast<int>(lengthMs / 1000);
    file.album = album;
    file.title = title;
    return file;
}

CueSheet Read(const std::string& text)
{
    CueSheet sheet;
    EXPECT_TRUE(ReadCueSheet(text, sheet)) << text.substr(0, 200);
    return sheet;
}

}  // namespace

TEST(CueSheetText, EachEncodingThatRippersWrite)
{
    const struct {
        const char* what;
        std::string bytes, text;
    } cases[] = {
        {"UTF-16, little-endian", Utf16("TITLE \"A\"", false), "TITLE \"A\""},
        {"UTF-16, big-endian", Utf16("TITLE \"A\"", true), "TITLE \"A\""},
        {"UTF-8 with its mark", "\xEF\xBB\xBFTITLE \"Caf\xC3\xA9\"", "TITLE \"Caf\xC3\xA9\""},
        {"valid UTF-8", "TITLE \"\xE6\x97\xA5\"", "TITLE \"\xE6\x97\xA5\""},
        {"ANSI", "TITLE \"Caf\xE9\"", "ansi:TITLE \"Caf\xE9\""},
        {"an overlong form is no UTF-8", "\xC0\xAF", "ansi:\xC0\xAF"},
        {"a cut sequence is no UTF-8", "A\xE6\x97", "ansi:A\xE6\x97"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CueSheetText(c.bytes, MarkedAnsi), c.text) << c.what;
    }
    EXPECT_EQ(CueSheetText("Caf\xE9", nullptr), "Caf\xC3\xA9") << "without a decoder, Latin-1";
    // An unpaired surrogate in UTF-16 becomes U+FFFD.
    EXPECT_EQ(CueSheetText(std::string("\xFF\xFE\x00\xD8" "A\x00", 6), nullptr), "\xEF\xBF\xBD" "A");
}

TEST(CueSheetReading, AnAlbumSheetInEachLineEnd)
{
    for (const char* lineEnd : {"\r\n", "\n", "\r"}) {
        std::string text = AlbumSheet;
        for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 1)) {
            text.replace(at, 2, lineEnd);
        }
        CueSheet sheet = Read(text);
        EXPECT_EQ(sheet.title, "First Light");
        EXPECT_EQ(sheet.performer, "Silver Pines");
        EXPECT_EQ(sheet.genre, "Ambient Electronica");
        EXPECT_EQ(sheet.year, 1998);
        ASSERT_EQ(sheet.files.size(), 1u);
        EXPECT_EQ(sheet.files[0].name, "C:\\rips\\First Light.wav");
        ASSERT_EQ(sheet.files[0].tracks.size(), 3u);
        EXPECT_EQ(sheet.files[0].tracks[1].title, "Morning Frost");
        EXPECT_EQ(sheet.files[0].tracks[1].performer, "Silver Pines feat. Ana");
        EXPECT_EQ(sheet.files[0].tracks[1].startFrame, 240 * 75) << "INDEX 01, not INDEX 00";
        EXPECT_EQ(sheet.files[0].tracks[2].title, "Evening") << "an unquoted value";
        EXPECT_EQ(sheet.files[0].tracks[2].startFrame, (125 * 60 + 30) * 75 + 37) << "minutes past 99";
    }
}

TEST(CueSheetReading, BrokenSheetsAreNoneAndNothingGrowsWithoutBound)
{
    std::string tenThousand = "FILE \"a.flac\" WAVE\n";
    for (int track = 1; track <= 10000; ++track) {
        tenThousand += "TRACK " + std::to_string(track % 1000) + " AUDIO\nINDEX 01 " + std::to_string(track) + ":00:00\n";
    }
    std::string ninetyNine = "FILE \"a.flac\" WAVE\n";
    for (int track = 1; track <= 99; ++track) {
        ninetyNine += "TRACK " + std::to_string(track) + " AUDIO\nINDEX 01 " + std::to_string(track) + ":00:00\n";
    }
    std::string binary;
    for (int at = 0; at < 4096; ++at) {
        binary += static_cast<char>((at * 131 + 7) % 256);
    }
    const std::string longLine = "FILE \"a.flac\" WAVE\nTRACK 01 AUDIO\nTITLE \"" + std::string(1 << 20, 'x') +
        "\"\nINDEX 01 00:00:00\n";
    const struct {
        const char* what;
        std::string text;
        bool sheet;
    } cases[] = {
        {"no FILE", "TRACK 01 AUDIO\nINDEX 01 00:00:00\n", false},
        {"INDEX going backwards", "FILE a.flac WAVE\nTRACK 01 AUDIO\nINDEX 01 02:00:00\nTRACK 02 AUDIO\nINDEX 01 01:00:00\n",
         false},
        {"a track without INDEX 01", "FILE a.flac WAVE\nTRACK 01 AUDIO\nINDEX 00 00:00:00\n", false},
        {"seconds past 59", "FILE a.flac WAVE\nTRACK 01 AUDIO\nINDEX 01 00:60:00\n", false},
        {"frames past 74", "FILE a.flac WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:75\n", false},
        {"10,000 tracks", tenThousand, false},
        {"99 tracks, a CD's most", ninetyNine, true},
        {"binary data", binary, false},
        {"a line of 1 MB", longLine, true},
        {"only a data track", "FILE a.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        CueSheet sheet;
        EXPECT_EQ(ReadCueSheet(c.text, sheet), c.sheet) << c.what;
    }
}

TEST(CueSheetReading, DataTracksAreSkippedWithTheirLines)
{
    CueSheet sheet = Read("FILE \"disc.bin\" BINARY\n"
                          "TRACK 01 MODE1/2352\nTITLE \"Data\"\nINDEX 01 00:00:00\n"
                          "TRACK 02 AUDIO\nTITLE \"Song\"\nINDEX 01 10:00:00\n");
    ASSERT_EQ(sheet.files.size(), 1u);
    ASSERT_EQ(sheet.files[0].tracks.size(), 1u);
    EXPECT_EQ(sheet.files[0].tracks[0].title, "Song");
    EXPECT_EQ(sheet.title, "") << "the data track's title is not the album's";
}

TEST(CueSheetTracks, AnImageFileBecomesTheSheetsTracksTimedFromIndexToIndex)
{
    const std::vector<TrackFacts> files = {File("first light.FLAC", 8000000, "Image Tag"), File("bonus.mp3", 60000)};
    // Its FILE names a WAV file by a path of the ripper's: the FLAC file that it became takes it.
    std::vector<TrackFacts> tracks = TracksWithCueSheets(files, {Read(AlbumSheet)});
    ASSERT_EQ(tracks.size(), 4u);
    EXPECT_EQ(tracks[0].title, "Dawn Chorus");
    EXPECT_EQ(tracks[0].album, "First Light") << "the sheet's album over the file's tag";
    EXPECT_EQ(tracks[0].albumArtist, "Silver Pines");
    EXPECT_EQ(tracks[0].artist, "Silver Pines");
    EXPECT_EQ(tracks[0].year, 1998);
    EXPECT_EQ(tracks[0].durationSeconds, 240);
    EXPECT_EQ(tracks[1].artist, "Silver Pines feat. Ana");
    EXPECT_EQ(tracks[1].track, 2);
    EXPECT_EQ(tracks[1].durationSeconds, (125 * 60 + 30) - 240);  // 37 frames round down
    EXPECT_EQ(tracks[2].durationSeconds, 8000 - (125 * 60 + 30)) << "the last to the file's end";
    EXPECT_EQ(tracks[3].fileName, "bonus.mp3") << "a file that no sheet names, as it was";

    // Two files of that base name: the sheet is for neither.
    tracks = TracksWithCueSheets({File("First Light.flac", 8000000), File("First Light.mp3", 8000000)}, {Read(AlbumSheet)});
    EXPECT_EQ(tracks.size(), 2u);
    // A sheet that names no file of the folder is ignored.
    tracks = TracksWithCueSheets({File("Other.flac", 8000000)}, {Read(AlbumSheet)});
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].fileName, "Other.flac");
}

TEST(CueSheetTracks, EmbeddedSheetsTwoDiscsAndOneSheetTwice)
{
    TrackFacts image = File("CDImage.ape", 8000000, "Tagged");
    image.cueSheet = std::string(AlbumSheet).replace(std::string(AlbumSheet).find("C:\\rips\\First Light.wav"),
                                                      23, "whatever.wav");
    std::vector<TrackFacts> tracks = TracksWithCueSheets({image}, {});
    ASSERT_EQ(tracks.size(), 3u) << "an embedded sheet applies to its own file whatever its FILE says";
    EXPECT_EQ(tracks[0].cueSheet, "");

    const std::string disc = "REM DISCNUMBER %/2\nTITLE \"Box\"\nFILE \"disc%.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 "
                             "00:00:00\nTRACK 02 AUDIO\nINDEX 01 01:00:00\n";
    auto discSheet = [&](char number) {
        std::string text = disc;
        for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%')) {
            text[at] = number;
        }
        return Read(text);
    };
    tracks = TracksWithCueSheets({File("disc1.flac", 120000), File("disc2.flac", 120000)},
                                 {discSheet('1'), discSheet('2'), discSheet('1')});
    ASSERT_EQ(tracks.size(), 4u) << "each file once, from the first sheet that names it";
    EXPECT_EQ(tracks[0].disc, 1);
    EXPECT_EQ(tracks[2].disc, 2);
    EXPECT_EQ(tracks[3].title, "Track 2") << "a track without a title";
    // The embedded sheet gives way to a sheet file that names its file.
    image.fileName = "First Light.flac";
    tracks = TracksWithCueSheets({image}, {discSheet('1')});
    EXPECT_EQ(tracks.size(), 3u);
}

TEST(CueSheetTracks, ASheetOfOneFilePerTrackKeepsEachFilesOwnTagsFirst)
{
    CueSheet sheet = Read("PERFORMER \"Band\"\nTITLE \"Album\"\n"
                          "FILE \"01 One.flac\" WAVE\nTRACK 01 AUDIO\nTITLE \"One (sheet)\"\nINDEX 01 00:00:00\n"
                          "FILE \"02 Two.flac\" WAVE\nTRACK 02 AUDIO\nTITLE \"Two (sheet)\"\nINDEX 01 00:00:00\n");
    std::vector<TrackFacts> tracks =
        TracksWithCueSheets({File("01 One.flac", 61000, "", "One (tag)"), File("02 Two.flac", 62000)}, {sheet});
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].title, "One (tag)");
    EXPECT_EQ(tracks[1].title, "Two (sheet)");
    EXPECT_EQ(tracks[1].album, "Album");
    EXPECT_EQ(tracks[1].artist, "Band");
    EXPECT_EQ(tracks[0].durationSeconds, 61);
    EXPECT_EQ(tracks[1].durationSeconds, 62);
}

// EAC's multi-file sheet with the gaps "appended to the previous track": each next track's INDEX 00
// lies at the end of the file before, its INDEX 01 after the new FILE line. Each track is its
// file, its time the file's length.
TEST(CueSheetTracks, AMultiFileSheetWithGapsAppendedToThePreviousTrack)
{
    const char eacSheet[] = "REM DATE 2003\r\n"
                            "REM COMMENT \"ExactAudioCopy v0.99pb5\"\r\n"
                            "PERFORMER \"Gap Band\"\r\n"
                            "TITLE \"Gapped\"\r\n"
                            "FILE \"01 - Intro.wav\" WAVE\r\n"
                            "  TRACK 01 AUDIO\r\n"
                            "    TITLE \"Intro\"\r\n"
                            "    INDEX 01 00:00:00\r\n"
                            "  TRACK 02 AUDIO\r\n"
                            "    TITLE \"Second\"\r\n"
                            "    INDEX 00 00:58:10\r\n"
                            "FILE \"02 - Second.wav\" WAVE\r\n"
                            "    INDEX 01 00:00:00\r\n"
                            "  TRACK 03 AUDIO\r\n"
                            "    TITLE \"Third\"\r\n"
                            "    INDEX 00 01:10:00\r\n"
                            "FILE \"03 - Third.wav\" WAVE\r\n"
                            "    INDEX 01 00:00:00\r\n";
    CueSheet sheet = Read(eacSheet);
    ASSERT_EQ(sheet.files.size(), 3u);
    EXPECT_EQ(sheet.files[1].tracks.size(), 1u);
    EXPECT_EQ(sheet.files[1].tracks[0].title, "Second");
    std::vector<TrackFacts> tracks = TracksWithCueSheets(
        {File("01 - Intro.flac", 60000), File("02 - Second.flac", 72000), File("03 - Third.flac", 30000)}, {sheet});
    ASSERT_EQ(tracks.size(), 3u);
    const char* titles[] = {"Intro", "Second", "Third"};
    const int seconds[] = {60, 72, 30};
    for (size_t at = 0; at < 3; ++at) {
        EXPECT_EQ(tracks[at].title, titles[at]);
        EXPECT_EQ(tracks[at].track, static_cast<int>(at) + 1);
        EXPECT_EQ(tracks[at].durationSeconds, seconds[at]);
        EXPECT_EQ(tracks[at].album, "Gapped");
        EXPECT_EQ(tracks[at].year, 2003);
    }

    // The gap "prepended" instead, inside the track's own file: the file is still the track.
    CueSheet prepended = Read("FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                              "FILE \"b.wav\" WAVE\nTRACK 02 AUDIO\nINDEX 00 00:00:00\nINDEX 01 00:02:00\n");
    tracks = TracksWithCueSheets({File("a.flac", 10000), File("b.flac", 20000)}, {prepended});
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[1].durationSeconds, 20);
}

// The sheet's composers (SONGWRITER, REM COMPOSER), its count of discs; never its comment.
TEST(CueSheetReading, ComposersAndTheCountOfDiscs)
{
    CueSheet sheet = Read("REM COMPOSER \"Album Composer\"\nREM DISCNUMBER 1\nREM TOTALDISCS 2\n"
                          "REM COMMENT \"ExactAudioCopy v1.6\"\nTITLE \"Works\"\n"
                          "FILE \"image.flac\" WAVE\n"
                          "TRACK 01 AUDIO\nSONGWRITER \"Track Writer\"\nINDEX 01 00:00:00\n"
                          "TRACK 02 AUDIO\nREM COMPOSER \"Other Writer\"\nINDEX 01 00:30:00\n"
                          "TRACK 03 AUDIO\nINDEX 01 01:00:00\n");
    EXPECT_EQ(sheet.composer, "Album Composer");
    EXPECT_EQ(sheet.disc, 1);
    EXPECT_EQ(sheet.discTotal, 2);
    std::vector<TrackFacts> tracks = TracksWithCueSheets({File("image.flac", 90000)}, {sheet});
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(tracks[0].composer, "Track Writer");
    EXPECT_EQ(tracks[1].composer, "Other Writer");
    EXPECT_EQ(tracks[2].composer, "Album Composer");
    EXPECT_EQ(tracks[0].discTotal, 2);
    AlbumFacts album = AlbumFromTracks(tracks, "Works", "");
    EXPECT_EQ(album.disc, 1) << "disc 1 of 2 is a disc of several";
    for (const AlbumTrack& track : album.tracks) {
        EXPECT_EQ(track.title.find("ExactAudioCopy"), std::string::npos);
    }
    EXPECT_EQ(Read("REM DISCNUMBER 2/3\nFILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n").discTotal, 3);
}

namespace {

std::string BigEndianBytes(uint64_t value, size_t count)
{
    std::string bytes;
    for (size_t at = count; at-- > 0;) {
        bytes += static_cast<char>(value >> (8 * at) & 0xFF);
    }
    return bytes;
}

struct BlockTrack {
    uint64_t offset;
    int number;
    bool data;
    std::vector<std::pair<int, uint64_t>> points;  // number, offset from the track's
};

// A FLAC file's head as flac writes it: its STREAMINFO, a picture to pass over, then the CUESHEET
// block of `tracks`.
std::string FlacWithCueBlock(const std::vector<BlockTrack>& tracks, const std::string& before = "")
{
    std::string block = std::string(128, '\0') + BigEndianBytes(88200, 8) + '\x80' + std::string(258, '\0');
    block += static_cast<char>(tracks.size());
    for (const BlockTrack& track : tracks) {
        block += BigEndianBytes(track.offset, 8) + static_cast<char>(track.number) + std::string(12, '\0');
        block += static_cast<char>(track.data ? 0x80 : 0) + std::string(13, '\0');
        block += static_cast<char>(track.points.size());
        for (const auto& point : track.points) {
            block += BigEndianBytes(point.second, 8) + static_cast<char>(point.first) + std::string(3, '\0');
        }
    }
    std::string picture(5000, 'p');
    return before + "fLaC" + '\x00' + BigEndianBytes(34, 3) + std::string(34, 's') + '\x06' +
        BigEndianBytes(picture.size(), 3) + picture + '\x85' + BigEndianBytes(block.size(), 3) + block;
}

}  // namespace

// The sheet in a FLAC file's own CUESHEET block: its audio tracks at their INDEX 01, the lead-out
// and data tracks left out; no titles, so the rows are "Track N".
TEST(CueSheetReading, AFlacFilesOwnCueSheetBlock)
{
    const std::vector<BlockTrack> tracks = {{0, 1, false, {{1, 0}}},
                                            {88200, 2, false, {{0, 0}, {1, 44100}}},
                                            {264600, 3, true, {{1, 0}}},
                                            {308700, 170, false, {}}};
    // An ID3v2 tag before the FLAC stream, as some taggers leave one: ten bytes and 300 of frames.
    const std::string id3 = std::string("ID3\x03\x00\x00\x00\x00\x02\x2C", 10) + std::string(300, '\0');
    for (const std::string& before : {std::string(), id3}) {
        MemoryBytes file(FlacWithCueBlock(tracks, before));
        const std::string text = FlacCueSheet(file, 44100, "CD.flac");
        EXPECT_EQ(text,
                  "FILE \"CD.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:03:00\n");
        TrackFacts image = File("CD.flac", 9000);
        image.cueSheet = text;
        std::vector<TrackFacts> rows = TracksWithCueSheets({image}, {});
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].title, "Track 1");
        EXPECT_EQ(rows[0].durationSeconds, 3);
        EXPECT_EQ(rows[1].durationSeconds, 6);
    }
    MemoryBytes withoutRate(FlacWithCueBlock(tracks));
    EXPECT_EQ(FlacCueSheet(withoutRate, 0, "CD.flac"), "");
    MemoryBytes leadOutOnly(FlacWithCueBlock({{0, 170, false, {}}}));
    EXPECT_EQ(FlacCueSheet(leadOutOnly, 44100, "CD.flac"), "");
    std::string cut = FlacWithCueBlock(tracks);
    MemoryBytes cutShort(cut.substr(0, cut.size() - 20));
    EXPECT_EQ(FlacCueSheet(cutShort, 44100, "CD.flac"), "");
    MemoryBytes notFlac("OggS" + cut.substr(4));
    EXPECT_EQ(FlacCueSheet(notFlac, 44100, "CD.flac"), "");
}

// An image whose first track starts seconds in holds a hidden track before it: a track 0, first.
TEST(CueSheetTracks, AHiddenTrackBeforeTheFirstOfAnImage)
{
    CueSheet sheet = Read("TITLE \"Hidden\"\nFILE \"image.flac\" WAVE\n"
                          "TRACK 01 AUDIO\nTITLE \"First\"\nINDEX 00 00:00:00\nINDEX 01 00:32:00\n"
                          "TRACK 02 AUDIO\nTITLE \"Second\"\nINDEX 01 01:00:00\n");
    std::vector<TrackFacts> tracks = TracksWithCueSheets({File("image.flac", 90000)}, {sheet});
    ASSERT_EQ(tracks.size(), 3u);
    AlbumFacts album = AlbumFromTracks(tracks, "Hidden", "");
    ASSERT_EQ(album.tracks.size(), 3u);
    EXPECT_EQ(album.tracks[0].number, "0");
    EXPECT_EQ(album.tracks[0].title, "Track 0");
    EXPECT_EQ(album.tracks[0].durationSeconds, 32);
    EXPECT_EQ(album.tracks[1].number, "1");
    EXPECT_EQ(album.tracks[1].durationSeconds, 28);
    // A start within the first second is the rip's own offset, no track.
    CueSheet offset = Read("FILE \"image.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:30\n"
                           "TRACK 02 AUDIO\nINDEX 01 01:00:00\n");
    EXPECT_EQ(TracksWithCueSheets({File("image.flac", 90000)}, {offset}).size(), 2u);
}

namespace {

std::string FlacBlock(int type, const std::string& body, bool last = false)
{
    return static_cast<char>(type | (last ? 0x80 : 0)) + BigEndianBytes(body.size(), 3) + body;
}

// A PICTURE block's body as flac and metaflac write it: its type, MIME type, description, four
// numbers and the image.
std::string PictureBody(int type, const std::string& image, const std::string& description = "")
{
    return BigEndianBytes(type, 4) + BigEndianBytes(10, 4) + "image/jpeg" + BigEndianBytes(description.size(), 4) +
        description + std::string(16, '\0') + BigEndianBytes(image.size(), 4) + image;
}

}  // namespace

// A FLAC file's blocks: STREAMINFO, the comments and the cue sheet read whole; of each picture only
// its type and where its image lies, and no byte of an image or of the padding is read.
TEST(FlacBlocks, ThePicturesArePlacedAndNeverRead)
{
    const std::string back(100000, 'b'), front(120000, 'f');
    const std::string head = "fLaC" + FlacBlock(0, std::string(34, 's')) + FlacBlock(4, "comments") +
        FlacBlock(1, std::string(8192, '\0')) + FlacBlock(6, PictureBody(4, back, "Back")) +
        FlacBlock(6, PictureBody(3, front)) + FlacBlock(5, std::string(396, 'c'), true);
    WatchedBytes file(head + std::string(5000, 'a'));
    uint64_t start = 1;
    ASSERT_TRUE(FlacStreamStart(file, start));
    EXPECT_EQ(start, 0u);
    FlacMetadata metadata;
    ASSERT_TRUE(ReadFlacMetadata(file, start, metadata));
    EXPECT_EQ(metadata.streamInfo, std::string(34, 's'));
    EXPECT_EQ(metadata.comment, "comments");
    EXPECT_EQ(metadata.cueSheet, std::string(396, 'c'));
    EXPECT_EQ(metadata.audioStart, head.size());
    ASSERT_EQ(metadata.pictures.size(), 2u);
    EXPECT_EQ(metadata.pictures[0].type, 4);
    EXPECT_EQ(metadata.pictures[1].type, 3);
    const std::string whole = head;
    for (size_t index = 0; index < 2; ++index) {
        const PicturePlace& place = metadata.pictures[index];
        EXPECT_EQ(whole.substr(static_cast<size_t>(place.offset), place.length), index == 0 ? back : front);
    }
    const size_t padding = head.find(FlacBlock(1, std::string(8192, '\0'))) + 4;
    for (const auto& read : file.reads) {
        for (const PicturePlace& place : metadata.pictures) {
            EXPECT_FALSE(read.first < place.offset + place.length && place.offset < read.first + read.second)
                << "read " << read.first << "+" << read.second << " within an image";
        }
        EXPECT_FALSE(read.first < padding + 8192 && padding < read.first + read.second)
            << "read the padding: " << read.first << "+" << read.second << " of " << padding;
    }
}

// Blocks broken as the tag library finds them broken are no metadata; a picture whose fields do not
// fit in its block is left out, the rest read.
TEST(FlacBlocks, BrokenBlocksAndPictures)
{
    const std::string info = FlacBlock(0, std::string(34, 's'));
    const struct {
        const char* why;
        std::string bytes;
        bool read;
        size_t pictures;
    } cases[] = {
        {"whole", "fLaC" + info + FlacBlock(4, "c") + FlacBlock(6, PictureBody(3, "img"), true), true, 1},
        {"no STREAMINFO first", "fLaC" + FlacBlock(4, "c") + FlacBlock(0, std::string(34, 's'), true), false, 0},
        {"an empty comment block", "fLaC" + info + FlacBlock(4, "", true), false, 0},
        {"empty padding", "fLaC" + info + FlacBlock(1, "", true), true, 0},
        {"no last block", "fLaC" + info + FlacBlock(4, "c"), false, 0},
        {"a block past the end", "fLaC" + info + FlacBlock(4, "c").substr(0, 4), false, 0},
        {"an image longer than its block",
         "fLaC" + info + FlacBlock(6, PictureBody(3, "img").substr(0, 38) + BigEndianBytes(1000, 4) + "img", true),
         true, 0},
        {"a MIME type longer than its block",
         "fLaC" + info +
             FlacBlock(6, BigEndianBytes(3, 4) + BigEndianBytes(0xFFFFFFF0, 4) + std::string(40, 'x'), true),
         true, 0},
        {"not FLAC", "OggS" + info + FlacBlock(4, "c", true), false, 0},
    };
    for (const auto& c : cases) {
        MemoryBytes file(c.bytes);
        uint64_t start = 0;
        FlacMetadata metadata;
        const bool read = FlacStreamStart(file, start) && ReadFlacMetadata(file, start, metadata);
        EXPECT_EQ(read, c.read) << c.why;
        EXPECT_EQ(metadata.pictures.size(), c.pictures) << c.why;
    }
}
