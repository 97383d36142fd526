// An album folder's facts from its tracks' tags and names, as a person reads them: plain functions
// over plain data, free of Windows and of the tag library. Text is UTF-8.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

// What one audio file tells. Numbers are 0 where untagged, the duration -1 where unknown.
struct TrackFacts {
    std::string fileName;  // as in the folder
    std::string title, artist, albumArtist, album, genre;
    int year = 0;
    int track = 0;
    int disc = 0;
    int durationSeconds = -1;
    int64_t lengthMilliseconds = -1;  // the audio's own length, where the reader tells it
    std::string cueSheet;  // the cue sheet embedded in the file, "" for none
};

struct AlbumTrack {
    int number = 0;  // 0 where unknown
    int disc = 0;
    std::string title;
    std::string artist;  // shown only where it differs from the album's
    int durationSeconds = -1;
};

struct AlbumFacts {
    std::string title;
    std::string artist;  // empty: no artist line
    int year = 0;
    std::string genre;
    int disc = 0;  // a folder of one disc of several: its number
    bool tracksDifferInArtist = false;  // some row shows an artist of its own
    std::vector<AlbumTrack> tracks;  // in disc and track order, then by file name
    std::vector<int> discs;  // the discs that the tracks carry, where there are more than one
    int totalSeconds = 0;  // of the tracks whose duration is known
};

// The disc that a folder's name names ("CD1", "CD 2", "Disc 2", "disk3"), or 0.
int DiscOfFolderName(const std::string& folderName);

// The title, track and disc number of an untagged file, from its name: the name without its
// extension, a leading number of at most three digits with a separator ("01 - ", "01. ", "01 ")
// taken as the track number, and a disc before a dash ("1-01 First") as the disc.
void FactsFromFileName(const std::string& fileName, std::string& title, int& track, int& disc);

// The album's facts from its tracks. `folderName` is the folder's own name and `parentName` its
// parent's, which names the album where a disc folder's tracks carry no album tag.
AlbumFacts AlbumFromTracks(std::vector<TrackFacts> tracks, const std::string& folderName,
                           const std::string& parentName);

// "m:ss", or "h:mm:ss" from an hour up.
std::string FormatDuration(int seconds);
