// Cue sheets: the tracks of an album ripped as one audio file, or the sheet of a disc beside its
// tracks, read from the sheet's bytes and laid over the folder's files by plain functions, free of
// Windows and of the tag library. Text is UTF-8.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "AlbumFacts.h"

// A CD's frames: 75 a second.
const int CueFramesPerSecond = 75;
// The audio tracks that a CD can hold: a sheet of more is none that a disc gave.
const size_t CueTrackLimit = 99;
// The largest sheet that is read; a larger file named .cue is no sheet.
const size_t CueSheetBytesLimit = 2 * 1024 * 1024;

struct CueTrack {
    int number = 0;
    std::string title, performer, composer;
    int64_t startFrame = -1;  // its INDEX 01, in frames from the start of its file
};

struct CueFile {
    std::string name;  // as its FILE line gives it, with whatever path it holds
    std::vector<CueTrack> tracks;  // its audio tracks, in the sheet's order
};

struct CueSheet {
    std::string title, performer, genre, composer;
    int year = 0;
    int disc = 0;
    int discTotal = 0;
    std::vector<CueFile> files;  // those with an audio track
};

// Turns the bytes of the code page that the system takes for text into UTF-8.
typedef std::string (*AnsiDecoder)(const std::string& bytes);

// A sheet's bytes as UTF-8: UTF-16 where they start with its byte order mark (either order), UTF-8
// where they start with its mark or are valid UTF-8, else `ansi`'s reading of them (where
// `ansi` is null, each byte as its Latin-1 character).
std::string CueSheetText(const std::string& bytes, AnsiDecoder ansi);

// Reads a sheet's text (any line ends; quoted and unquoted values; REM lines ignored but for DATE,
// GENRE, DISCNUMBER and TOTALDISCS before the first track, and COMPOSER, which SONGWRITER gives
// too, on the sheet and on its tracks; never COMMENT, where rippers sign; data tracks skipped). A
// track whose INDEX 01 comes after the next FILE line (the sheets that EAC writes with the gaps
// "appended to the previous track": its INDEX 00 in the file before) is a track of that file.
// False where it is no sheet to use: no FILE with an audio track, an audio track without INDEX
// 01, an INDEX 01 not after the one before it in the same file, a time that is none (seconds past
// 59, frames past 74), or more than CueTrackLimit audio tracks. Its time grows with its length
// alone.
bool ReadCueSheet(const std::string& text, CueSheet& sheet);

// The tracks that a folder's page lists: each audio file that a sheet names is replaced by that
// sheet's tracks in it, each with its time from its INDEX 01 to the next one's in the same file
// (the last: to the file's end; a file's one track: the whole file, its gap included), and the
// others stay as they are. `sheets` come in the order of
// their file names; a file takes the first sheet that names it: by the last part of its FILE
// path, ignoring ASCII case, or, where no file of the folder has that name, by its base name
// where exactly one audio file has that base name with another extension. A file's embedded
// sheet counts where no sheet of the folder names that file, for that file whatever its FILE line
// says. The album's fields come from the sheet where it has them, else from the file's tags; a
// sheet's file of one track keeps its own tags first and takes the sheet's where it has none.
// The rows carry no sheet of their own.
std::vector<TrackFacts> TracksWithCueSheets(const std::vector<TrackFacts>& files, const std::vector<CueSheet>& sheets);
