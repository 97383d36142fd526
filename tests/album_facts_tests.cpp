// An album's facts from its tracks' tags and names: the artist line, majorities, names of untagged
// files and disc folders, the order of the tracks and the times.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AlbumPage.h"
#include "FormatLine.h"

namespace {

TrackFacts Track(const std::string& fileName, const std::string& title, const std::string& artist = "",
                 const std::string& album = "", int track = 0, int disc = 0)
{
    TrackFacts facts;
    facts.fileName = fileName;
    facts.title = title;
    facts.artist = artist;
    facts.album = album;
    facts.track = track;
    facts.disc = disc;
    facts.durationSeconds = 60;
    return facts;
}

}  // namespace

TEST(AlbumFacts, ArtistLine)
{
    TrackFacts withAlbumArtist = Track("1.mp3", "a", "Guest", "X");
    TrackFacts otherWithAlbumArtist = Track("2.mp3", "b", "Other", "X");
    withAlbumArtist.albumArtist = otherWithAlbumArtist.albumArtist = "The Band";
    auto flagged = [](const char* fileName, const char* artist) {
        TrackFacts track = Track(fileName, fileName, artist);
        track.compilation = true;
        return track;
    };
    const struct {
        const char* what;
        std::vector<TrackFacts> tracks;
        std::string artist;
        bool perTrack;
        bool compilation;  // as the library page lists it
    } cases[] = {
        {"album artist", {withAlbumArtist, otherWithAlbumArtist}, "The Band", true, false},
        {"shared artist", {Track("1.mp3", "a", "Solo"), Track("2.mp3", "b", "Solo")}, "Solo", false, false},
        {"artists that differ",
         {Track("1.mp3", "a", "One"), Track("2.mp3", "b", "Two")},
         "Various Artists",
         true,
         true},
        {"one tagged, one not", {Track("1.mp3", "a", "One"), Track("2.mp3", "b")}, "One", false, false},
        {"a compilation of several",
         {flagged("1.mp3", "One"), flagged("2.mp3", "Two"), flagged("3.mp3", "One")},
         "Various Artists",
         true,
         true},
        {"a compilation of one artist", {flagged("1.mp3", "Solo"), flagged("2.mp3", "Solo")}, "Solo", false, true},
        {"one flag of three",
         {flagged("1.mp3", "Two"), Track("2.mp3", "b", "One"), Track("3.mp3", "c", "One")},
         "One",
         true,
         false},
        {"no artist", {Track("1.mp3", "a"), Track("2.mp3", "b")}, "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AlbumFacts album = AlbumFromTracks(c.tracks, "Folder", "Parent");
        EXPECT_EQ(album.artist, c.artist);
        EXPECT_EQ(album.tracksDifferInArtist, c.perTrack);
        EXPECT_EQ(!album.tracks[0].artist.empty(), c.perTrack);
        EXPECT_EQ(album.compilation, c.compilation);
    }
}

TEST(AlbumFacts, MoreThanHalfOfTheTracksNameTheAlbumAndItsArtist)
{
    auto five = [](const char* fifthArtist) {
        std::vector<TrackFacts> tracks;
        for (int at = 1; at <= 5; ++at) {
            tracks.push_back(Track(std::to_string(at) + ".mp3", "t", at == 5 ? fifthArtist : "Band", "Album", at));
        }
        return tracks;
    };
    AlbumFacts featuring = AlbumFromTracks(five("Band feat. Guest"), "Folder", "");
    EXPECT_EQ(featuring.artist, "Band") << "one guest among five makes no compilation";
    for (size_t at = 0; at < 4; ++at) {
        EXPECT_EQ(featuring.tracks[at].artist, "") << at;
    }
    EXPECT_EQ(featuring.tracks[4].artist, "Band feat. Guest") << "the row that differs shows its own";

    std::vector<TrackFacts> compilation = {Track("1.mp3", "a", "One", "Hits"), Track("2.mp3", "b", "Two", "Hits"),
                                           Track("3.mp3", "c", "Three", "Hits")};
    compilation[1].albumArtist = "Two";
    AlbumFacts various = AlbumFromTracks(compilation, "Folder", "");
    EXPECT_EQ(various.artist, "Various Artists") << "one track's album artist does not name a compilation";
    EXPECT_EQ(various.tracks[1].artist, "Two");
    for (TrackFacts& track : compilation) {
        track.albumArtist = "Various Artists";
    }
    EXPECT_EQ(AlbumFromTracks(compilation, "Folder", "").artist, "Various Artists");
    for (TrackFacts& track : compilation) {
        track.albumArtist = "The Label";
    }
    EXPECT_EQ(AlbumFromTracks(compilation, "Folder", "").tracks[0].artist, "One");

    std::vector<TrackFacts> singles = {Track("1.mp3", "a", "X", "First Album"), Track("2.mp3", "b", "X", "Second"),
                                       Track("3.mp3", "c", "X", "Third"), Track("4.mp3", "d", "X", "")};
    EXPECT_EQ(AlbumFromTracks(singles, "Singles", "").title, "Singles") << "no album title of most tracks";
    EXPECT_EQ(AlbumFromTracks(singles, "CD1", "The Box").title, "The Box");
    singles[1].album = singles[2].album = "First Album";
    EXPECT_EQ(AlbumFromTracks(singles, "Singles", "").title, "First Album") << "3 of the 3 tracks that carry one";
}

// The year of more than half of the tracks, the first release's before a reissue's; composers on
// the album's line where one is every track's, on the rows only of a classical album.
TEST(AlbumFacts, YearsAndComposers)
{
    auto dated = [](int year, int originalYear, const char* composer = "", const char* genre = "") {
        static int file = 0;
        TrackFacts track = Track(std::to_string(++file) + ".flac", "t");
        track.year = year;
        track.originalYear = originalYear;
        track.composer = composer;
        track.genre = genre;
        return track;
    };
    const struct {
        const char* what;
        std::vector<TrackFacts> tracks;
        int year, reissueYear;
    } years[] = {
        {"singles of three years", {dated(2015, 0), dated(2016, 0), dated(2018, 0)}, 0, 0},
        {"two of three", {dated(2015, 0), dated(2015, 0), dated(2018, 0)}, 2015, 0},
        {"one of two", {dated(2015, 0), dated(0, 0)}, 0, 0},
        {"a reissue", {dated(2011, 1977), dated(2011, 1977)}, 1977, 2011},
        {"the first release alone", {dated(0, 1969), dated(0, 1969)}, 1969, 0},
        {"the same year twice", {dated(1990, 1990), dated(1990, 1990)}, 1990, 0},
        {"an original date after the date", {dated(1990, 2001), dated(1990, 2001)}, 1990, 0},
    };
    for (const auto& c : years) {
        AlbumFacts album = AlbumFromTracks(c.tracks, "Folder", "Parent");
        EXPECT_EQ(album.year, c.year) << c.what;
        EXPECT_EQ(album.reissueYear, c.reissueYear) << c.what;
    }
    const struct {
        const char* what;
        std::vector<TrackFacts> tracks;
        std::string albumComposer, firstRowComposer;
    } composers[] = {
        {"one of every track", {dated(0, 0, "Satie"), dated(0, 0, "Satie")}, "Satie", ""},
        {"a classical album's", {dated(0, 0, "Bach", "Classical"), dated(0, 0, "Handel", "Classical")}, "", "Bach"},
        {"a pop album's songwriters", {dated(0, 0, "Writer A", "Pop"), dated(0, 0, "Writer B", "Pop")}, "", ""},
        {"one track's", {dated(0, 0, "Satie"), dated(0, 0, "")}, "", ""},
    };
    for (const auto& c : composers) {
        AlbumFacts album = AlbumFromTracks(c.tracks, "Folder", "Parent");
        EXPECT_EQ(album.composer, c.albumComposer) << c.what;
        EXPECT_EQ(album.tracks[0].composer, c.firstRowComposer) << c.what;
    }
    AlbumFacts reissue = AlbumFromTracks({dated(2011, 1977, "Satie")}, "Folder", "Parent");
    const std::string page = PageText(reissue, nullptr, "", 0);
    EXPECT_NE(page.find("<p class=\"facts\">1977, reissued 2011</p>"), std::string::npos) << page;
    EXPECT_NE(page.find("<p class=\"composer\">Composer: Satie</p>"), std::string::npos) << page;
}

// A disc of several shows its number, whatever the folder's name; a disc of one shows none.
TEST(AlbumFacts, TheTagsCountOfDiscs)
{
    auto onDisc = [](int disc, int total) {
        TrackFacts track = Track("1.flac", "t", "", "Atlas", 1, disc);
        track.discTotal = total;
        return track;
    };
    const struct {
        const char* what;
        int disc, total;
        const char* folder;
        int shown;
    } cases[] = {
        {"1/2 in a folder of the album's name", 1, 2, "Atlas", 1},
        {"2 alone", 2, 0, "Atlas", 2},
        {"1 alone", 1, 0, "Atlas", 0},
        {"1/1 in a folder named CD1", 1, 1, "CD1", 0},
        {"untagged in a folder named CD2", 0, 0, "CD2", 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AlbumFromTracks({onDisc(c.disc, c.total)}, c.folder, "Atlas").disc, c.shown) << c.what;
    }
}

TEST(TrackNumbers, AsTagsGiveThem)
{
    const struct {
        const char* text;
        bool zeroIsUnset;
        int track;
        bool zero;
        char side;
    } cases[] = {
        {"3", false, 3, false, 0},      {"03/12", false, 3, false, 0}, {"0", false, 0, true, 0},
        {"00/12", false, 0, true, 0},   {"0/12", true, 0, false, 0},   {"A1", false, 1, false, 'A'},
        {"b12", false, 12, false, 'B'}, {"", false, 0, false, 0},      {"Side A", false, 0, false, 0},
        {" 7 ", false, 7, false, 0},    {"99999", false, 0, false, 0},
    };
    for (const auto& c : cases) {
        TrackFacts facts;
        TrackNumberFromTag(c.text, c.zeroIsUnset, facts);
        EXPECT_EQ(facts.track, c.track) << c.text;
        EXPECT_EQ(facts.trackZero, c.zero) << c.text;
        EXPECT_EQ(facts.side, c.side) << c.text;
    }
}

// A hidden track 0 first where the others start at 1; a record's sides in order; a 0 that every
// track carries is no number.
TEST(TrackNumbers, HiddenTracksAndRecordSidesInTheirPlaces)
{
    auto tagged = [](const char* fileName, const char* number) {
        TrackFacts track = Track(fileName, fileName);
        TrackNumberFromTag(number, false, track);
        return track;
    };
    auto numbers = [](const std::vector<TrackFacts>& tracks) {
        std::string shown;
        for (const AlbumTrack& track : AlbumFromTracks(tracks, "Folder", "").tracks) {
            shown += (shown.empty() ? "" : " ") + track.title + "=" + track.number;
        }
        return shown;
    };
    EXPECT_EQ(numbers({tagged("a", "2"), tagged("b", "0"), tagged("c", "1")}), "b=0 c=1 a=2");
    EXPECT_EQ(numbers({tagged("a", "0"), tagged("b", "0")}), "a= b=");
    EXPECT_EQ(numbers({tagged("a", "B1"), tagged("b", "A2"), tagged("c", "A1"), tagged("d", "")}), "c=A1 b=A2 a=B1 d=");
    EXPECT_EQ(numbers({Track("01 - First.mp3", ""), Track("00 - Intro.mp3", "")}), "Intro=0 First=1");
    const std::string page = PageText(AlbumFromTracks({tagged("x", "A1")}, "Folder", ""), nullptr, "", 0);
    EXPECT_NE(page.find("<td class=\"number\">A1</td>"), std::string::npos) << page;
}

TEST(DiscTitles, TheDiscAtTheEndOfATitle)
{
    const struct {
        const char* title;
        const char* without;
        int disc;
    } cases[] = {
        {"Atlas (Disc 1)", "Atlas", 1},
        {"Atlas [CD2]", "Atlas", 2},
        {"Atlas CD 2", "Atlas", 2},
        {"Atlas - Disc 2", "Atlas", 2},
        {"Atlas (disc 1 of 2)", "Atlas", 1},
        {"Atlas, Disk 3", "Atlas", 3},
        {"Atlas", "Atlas", 0},
        {"CD 2", "CD 2", 0},
        {"Abracd 2", "Abracd 2", 0},
        {"Atlas (Disc 1", "Atlas (Disc 1", 0},
        {"Atlas Disc 0", "Atlas Disc 0", 0},
        {"Blink-182", "Blink-182", 0},
        {"Atlas (Disc 1234)", "Atlas (Disc 1234)", 0},
    };
    for (const auto& c : cases) {
        int disc = -1;
        EXPECT_EQ(AlbumTitleWithoutDisc(c.title, disc), c.without) << c.title;
        EXPECT_EQ(disc, c.disc) << c.title;
    }
}

// Discs titled each with its disc are one album, each disc under its heading, with its own title
// where its tracks carry one.
TEST(DiscTitles, OneAlbumOfTheDiscsThatItsTitlesName)
{
    std::vector<TrackFacts> tracks;
    for (int at = 1; at <= 4; ++at) {
        TrackFacts track = Track(std::to_string(at) + ".mp3", "t", "", at <= 2 ? "Atlas (Disc 1)" : "Atlas (Disc 2)",
                                 (at - 1) % 2 + 1);
        track.discSubtitle = at <= 2 ? "" : "The Night";
        tracks.push_back(track);
    }
    AlbumFacts album = AlbumFromTracks(tracks, "Atlas", "");
    EXPECT_EQ(album.title, "Atlas");
    EXPECT_EQ(album.discs, (std::vector<int> {1, 2}));
    EXPECT_EQ(DiscHeading(album, 1), "Disc 1");
    EXPECT_EQ(DiscHeading(album, 2), "Disc 2: The Night");
    const std::string page = PageText(album, nullptr, "", 0);
    EXPECT_NE(page.find("<h2 class=\"disc\">Disc 2: The Night</h2>"), std::string::npos) << page;
}

// Consecutive tracks of one work stand under its name, where the album is classical: by its genre,
// or by a work on its tracks. ID3v2's TIT1 is a work only on an album classical by its genre.
TEST(Works, TheTracksOfAWorkUnderItsName)
{
    auto part = [](const char* title, const char* work, bool contentGroup, const char* genre, const char* composer) {
        TrackFacts track = Track(std::string(title) + ".flac", title);
        track.work = work;
        track.workIsContentGroup = contentGroup;
        track.genre = genre;
        track.composer = composer;
        return track;
    };
    AlbumFacts symphonies = AlbumFromTracks({part("1", "Symphony No. 5", false, "", "Beethoven"),
                                             part("2", "Symphony No. 5", false, "", "Beethoven"),
                                             part("3", "Symphony No. 8", false, "", "Schubert")},
                                            "Folder", "");
    const std::string page = PageText(symphonies, nullptr, "", 0);
    const size_t fifth = page.find("<h3 class=\"work\">Symphony No. 5</h3>");
    const size_t eighth = page.find("<h3 class=\"work\">Symphony No. 8</h3>");
    ASSERT_NE(fifth, std::string::npos) << page;
    ASSERT_NE(eighth, std::string::npos) << page;
    EXPECT_LT(fifth, page.find("<td class=\"title\">1<br>"));
    EXPECT_LT(page.find("<td class=\"title\">2<br>"), eighth) << "two tracks of one work under one heading";
    EXPECT_EQ(page.find("Symphony No. 5", fifth + sizeof "<h3 class=\"work\">Symphony No. 5"), std::string::npos);
    EXPECT_NE(page.find("<td class=\"title\">3<br><span class=\"composer\">Schubert</span>"), std::string::npos)
        << "a work makes the album classical, so its rows name their composers";

    const struct {
        const char* what;
        TrackFacts track;
        bool grouped;
    } cases[] = {
        {"a TIT1 on a pop album", part("1", "Summer Hits", true, "Pop", ""), false},
        {"a TIT1 on a classical album", part("1", "Goldberg Variations", true, "Classical", ""), true},
        {"a work tag on any album", part("1", "Requiem", false, "Soundtrack", ""), true},
    };
    for (const auto& c : cases) {
        AlbumFacts album = AlbumFromTracks({c.track}, "Folder", "");
        EXPECT_EQ(!album.tracks[0].work.empty(), c.grouped) << c.what;
    }
}

TEST(AlbumFacts, MostTracksDecideTiesGoToTheFirstTrack)
{
    std::vector<TrackFacts> tracks = {Track("3.mp3", "c", "", "Right"), Track("1.mp3", "a", "", "Wrong"),
                                      Track("2.mp3", "b", "", "Right")};
    tracks[1].genre = "Jazz";
    tracks[2].genre = "Rock";
    AlbumFacts album = AlbumFromTracks(tracks, "Folder", "");
    EXPECT_EQ(album.title, "Right");
    EXPECT_EQ(album.genre, "Jazz") << "a tie goes to the first track, 1.mp3";
}

TEST(AlbumFacts, TitleAndDiscFromTheFolderWhereTagsAreSilent)
{
    EXPECT_EQ(AlbumFromTracks({Track("a.mp3", "")}, "My Folder", "Parent").title, "My Folder");
    AlbumFacts disc = AlbumFromTracks({Track("a.mp3", "")}, "CD2", "The Album");
    EXPECT_EQ(disc.title, "The Album");
    EXPECT_EQ(disc.disc, 2);
    EXPECT_EQ(AlbumFromTracks({Track("a.mp3", "x", "", "Tagged", 1, 3)}, "Folder", "").disc, 3);
}

TEST(AlbumFacts, TracksInDiscAndTrackOrderThenByName)
{
    std::vector<TrackFacts> tracks = {
        Track("z.mp3", "unnumbered z", "", "", 0, 1), Track("b.mp3", "d2t1", "", "", 1, 2),
        Track("a.mp3", "unnumbered a", "", "", 0, 1), Track("c.mp3", "d1t2", "", "", 2, 1),
        Track("d.mp3", "d1t1", "", "", 1, 1),
    };
    AlbumFacts album = AlbumFromTracks(tracks, "Folder", "");
    std::vector<std::string> order;
    for (const AlbumTrack& track : album.tracks) {
        order.push_back(track.title);
    }
    EXPECT_EQ(order, (std::vector<std::string> {"d1t1", "d1t2", "unnumbered a", "unnumbered z", "d2t1"}));
    EXPECT_EQ(album.discs, (std::vector<int> {1, 2}));
    EXPECT_EQ(album.totalSeconds, 300);

    tracks.push_back(Track("0.mp3", "no disc", "", "", 1, 0));
    AlbumFacts withOthers = AlbumFromTracks(tracks, "Folder", "");
    EXPECT_EQ(withOthers.tracks.back().title, "no disc") << "the tracks without a disc after the numbered discs";
    std::string page = PageText(withOthers, nullptr, "", 0);
    EXPECT_LT(page.find("<h2 class=\"disc\">Disc 2</h2>"), page.find("<h2 class=\"disc\">Other tracks</h2>"));
}

TEST(FileNames, UntaggedTrackFromItsName)
{
    const struct {
        const char* name;
        const char* title;
        int track;
        int disc;
    } cases[] = {
        {"01 - Intro.mp3", "Intro", 1, 0},
        {"02. Second.flac", "Second", 2, 0},
        {"3 Third.ogg", "Third", 3, 0},
        {"04-Four.wav", "Four", 4, 0},
        {"101 Dalmatians.mp3", "Dalmatians", 101, 0},
        {"1999.mp3", "1999", 0, 0},
        {"2047 - Tessel Road.flac", "2047 - Tessel Road", 0, 0},
        {"1-01 First.flac", "First", 1, 1},
        {"1-02 Second.flac", "Second", 2, 1},
        {"2-10 - Tenth.mp3", "Tenth", 10, 2},
        {"12-3 Not A Disc.mp3", "3 Not A Disc", 12, 0},
        {"1-01.mp3", "01", 1, 0},
        {"Hidden Track.mp3", "Hidden Track", 0, 0},
        {"no extension", "no extension", 0, 0},
        {".hidden", ".hidden", 0, 0},
    };
    for (const auto& c : cases) {
        std::string title;
        int track = -1, disc = -1;
        FactsFromFileName(c.name, title, track, disc);
        EXPECT_EQ(title, c.title) << c.name;
        EXPECT_EQ(track, c.track) << c.name;
        EXPECT_EQ(disc, c.disc) << c.name;
    }
}

TEST(FileNames, DiscFolders)
{
    const struct {
        const char* name;
        int disc;
    } cases[] = {{"CD1", 1}, {"cd 2", 2},        {"Disc 3", 3},    {"disk_4", 4}, {"DISC-12", 12},
                 {"CDs", 0}, {"Discography", 0}, {"CD1 bonus", 0}, {"Album", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(DiscOfFolderName(c.name), c.disc) << c.name;
    }
}

TEST(Durations, MinutesAndHours)
{
    EXPECT_EQ(FormatDuration(0), "0:00");
    EXPECT_EQ(FormatDuration(59), "0:59");
    EXPECT_EQ(FormatDuration(605), "10:05");
    EXPECT_EQ(FormatDuration(3600), "1:00:00");
    EXPECT_EQ(FormatDuration(3725), "1:02:05");
    EXPECT_EQ(FormatDuration(-1), "");
}

TEST(FormatLine, WhatTheFilesAre)
{
    auto file = [](const char* format, bool lossless, int bits, int rate, int kbps, int seconds) {
        TrackFacts track;
        track.format = format;
        track.lossless = lossless;
        track.bitsPerSample = bits;
        track.sampleRate = rate;
        track.bitrateKbps = kbps;
        track.durationSeconds = seconds;
        return track;
    };
    const struct {
        const char* what;
        std::vector<TrackFacts> tracks;
        const char* line;
    } cases[] = {
        {"one lossless format",
         {file("FLAC", true, 16, 44100, 0, 200), file("FLAC", true, 16, 44100, 0, 100)},
         "FLAC, 16 bit, 44.1 kHz"},
        {"lossless tracks that differ",
         {file("FLAC", true, 24, 96000, 0, 1), file("FLAC", true, 16, 44100, 0, 1),
          file("FLAC", true, 16, 22050, 0, 1)},
         "FLAC, 16 and 24 bit, 22.05, 44.1 and 96 kHz"},
        // All the bits over all the time: (320 * 100 + 128 * 300) / 400 = 176.
        {"a VBR album's average",
         {file("MP3", false, 0, 44100, 320, 100), file("MP3", false, 0, 44100, 128, 300)},
         "MP3, 176 kbps"},
        {"two formats, the most used first, each with its own facts",
         {file("MP3", false, 0, 0, 192, 60), file("FLAC", true, 16, 48000, 0, 60),
          file("FLAC", true, 24, 48000, 0, 60)},
         "FLAC, 16 and 24 bit, 48 kHz; MP3, 192 kbps"},
        {"two lossy formats, each its own average",
         {file("MP3", false, 0, 0, 320, 60), file("AAC", false, 0, 0, 128, 60)},
         "AAC, 128 kbps; MP3, 320 kbps"},
        {"a format that says nothing more", {file("Musepack", false, 0, 0, 0, 60)}, "Musepack"},
        {"no format known", {file("", false, 0, 0, 0, 60)}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatLine(c.tracks), c.line) << c.what;
    }
}
