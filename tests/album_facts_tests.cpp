// An album's facts from its tracks' tags and names: the artist line, majorities, names of untagged
// files and disc folders, the order of the tracks and the times.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AlbumPage.h"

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
    const struct {
        const char* what;
        std::vector<TrackFacts> tracks;
        std::string artist;
        bool perTrack;
    } cases[] = {
        {"album artist", {withAlbumArtist, otherWithAlbumArtist}, "The Band", true},
        {"shared artist", {Track("1.mp3", "a", "Solo"), Track("2.mp3", "b", "Solo")}, "Solo", false},
        {"artists that differ", {Track("1.mp3", "a", "One"), Track("2.mp3", "b", "Two")}, "Various Artists", true},
        {"one tagged, one not", {Track("1.mp3", "a", "One"), Track("2.mp3", "b")}, "One", false},
        {"no artist", {Track("1.mp3", "a"), Track("2.mp3", "b")}, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AlbumFacts album = AlbumFromTracks(c.tracks, "Folder", "Parent");
        EXPECT_EQ(album.artist, c.artist);
        EXPECT_EQ(album.tracksDifferInArtist, c.perTrack);
        EXPECT_EQ(!album.tracks[0].artist.empty(), c.perTrack);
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

TEST(AlbumFacts, MostTracksDecideTiesGoToTheFirstTrack)
{
    std::vector<TrackFacts> tracks = {Track("3.mp3", "c", "", "Right"), Track("1.mp3", "a", "", "Wrong"),
                                      Track("2.mp3", "b", "", "Right")};
    tracks[1].year = 1990;
    tracks[1].genre = "Jazz";
    tracks[2].year = 2000;
    tracks[2].genre = "Rock";
    AlbumFacts album = AlbumFromTracks(tracks, "Folder", "");
    EXPECT_EQ(album.title, "Right");
    EXPECT_EQ(album.year, 1990) << "a tie goes to the first track, 1.mp3";
    EXPECT_EQ(album.genre, "Jazz");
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
    EXPECT_LT(page.find("<h2>Disc 2</h2>"), page.find("<h2>Other tracks</h2>"));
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
        {"one lossless format", {file("FLAC", true, 16, 44100, 0, 200), file("FLAC", true, 16, 44100, 0, 100)},
         "FLAC, 16 bit, 44.1 kHz"},
        {"lossless tracks that differ",
         {file("FLAC", true, 24, 96000, 0, 1), file("FLAC", true, 16, 44100, 0, 1), file("FLAC", true, 16, 22050, 0, 1)},
         "FLAC, 16 and 24 bit, 22.05, 44.1 and 96 kHz"},
        // All the bits over all the time: (320 * 100 + 128 * 300) / 400 = 176.
        {"a VBR album's average", {file("MP3", false, 0, 44100, 320, 100), file("MP3", false, 0, 44100, 128, 300)},
         "MP3, 176 kbps"},
        {"two formats, the most used first",
         {file("MP3", false, 0, 0, 192, 60), file("FLAC", true, 16, 48000, 0, 60), file("FLAC", true, 16, 48000, 0, 60)},
         "FLAC and MP3, 16 bit, 48 kHz, 192 kbps"},
        {"a format that says nothing more", {file("Musepack", false, 0, 0, 0, 60)}, "Musepack"},
        {"no format known", {file("", false, 0, 0, 0, 60)}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatLine(c.tracks), c.line) << c.what;
    }
}
