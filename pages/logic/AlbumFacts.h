// An album folder's facts from its tracks' tags and names, as a person reads them: plain functions
// over plain data, free of Windows and of the tag library. Text is UTF-8.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "TrackFacts.h"

struct AlbumTrack {
    std::string number;  // as the row shows it: "3", "0" for a hidden track, "A1"; "" where unknown
    int disc = 0;
    std::string title;
    std::string artist;  // shown only where it differs from the album's
    std::string composer;  // shown only on a classical album whose tracks differ in composer
    std::string work;  // the work that the track is a part of, where the album is classical; "" for none
    int durationSeconds = -1;
};

struct AlbumFacts {
    std::string title;
    std::string artist;  // empty: no artist line
    std::string composer;  // the one composer of every track, "" for none
    int year = 0;  // the year that more than half of the tracks carry, 0 for none
    int reissueYear = 0;  // a later release's year, where `year` is the first release's
    std::string genre;
    int disc = 0;  // a folder of one disc of several: its number
    // The one disc that the tracks name, where the folder's own files leave open whether it is one
    // of several ("1" with no count of discs, in a folder not named for its disc): a folder beside
    // it that holds another disc of the album decides. 0 where the folder decides for itself.
    int openDisc = 0;
    std::vector<std::string> discSubtitles;  // by disc number, where a disc has its own title
    bool tracksDifferInArtist = false;  // some row shows an artist of its own
    std::vector<AlbumTrack> tracks;  // in disc and track order, then by file name
    std::vector<int> discs;  // the discs that the tracks carry, where there are more than one
    int totalSeconds = 0;  // of the tracks whose duration is known
    // Most of its files flag it as a compilation, or its album artist is "Various Artists" (or
    // "Various"), in any case: the library page lists it among the compilations.
    bool compilation = false;
    std::string formatLine;  // what the files are ("FLAC, 16 bit, 44.1 kHz"); "" where unknown
};

// The disc that a folder's name names ("CD1", "CD 2", "Disc 2", "disk3"), or 0.
int DiscOfFolderName(const std::string& folderName);

// The title, track and disc number of an untagged file, from its name: the name without its
// extension, a leading number of at most three digits with a separator ("01 - ", "01. ", "01 ")
// taken as the track number, and a disc before a dash ("1-01 First") as the disc. True where the
// name gave a number, "00" included.
bool FactsFromFileName(const std::string& fileName, std::string& title, int& track, int& disc);

// A track number as a tag gives it, into `facts`: "3", "3/12", "0" (a hidden track; where
// `zeroIsUnset`, as MP4's trkn of 0 is, no number), or a record's side and number ("A1", "b2").
void TrackNumberFromTag(const std::string& text, bool zeroIsUnset, TrackFacts& facts);

// The album's facts from its tracks. `folderName` is the folder's own name and `parentName` its
// parent's, which names the album where a disc folder's tracks carry no album tag. Where the disc
// is open (openDisc), `otherDiscBeside` tells that a folder beside it holds another disc of the
// album, and so that its disc is shown.
AlbumFacts AlbumFromTracks(std::vector<TrackFacts> tracks, const std::string& folderName, const std::string& parentName,
                           bool otherDiscBeside = false);

// An album title without the disc that it carries at its end ("Atlas (Disc 1)", "Atlas [CD2]",
// "Atlas CD 2", "Atlas - Disc 2", "Atlas (Disc 1 of 2)"), with the disc in `disc`; the title as it
// is and 0 where it carries none.
std::string AlbumTitleWithoutDisc(const std::string& title, int& disc);

// "Disc 2", and the disc's own title where it has one ("Disc 2: The Night").
std::string DiscHeading(const AlbumFacts& album, int disc);
