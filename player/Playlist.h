// The stand-in player's playlist: the audio files of a folder, or the entries of an .m3u or .m3u8
// playlist, as the ANSI file names that the plug-in is given.
#pragma once

#include <string>
#include <vector>

struct Playlist {
    std::vector<std::string> entries;  // ANSI file names, in playing order
    std::vector<std::string> skipped;  // UTF-8 names that the ANSI code page cannot hold
};

// The entry lines of a playlist file's bytes: a UTF-8 byte order mark dropped, line ends of either
// kind, blank lines and "#" lines skipped, surrounding blanks trimmed.
std::vector<std::string> PlaylistEntryLines(const std::string& bytes);

// Whether a playlist entry stands on its own (a drive, a root, a network path or an address such
// as http://...) rather than relative to the playlist's folder.
bool IsStandAloneEntry(const std::string& entry);

// The path of `name` in `folder`: one backslash between them, also where the folder is a drive's
// root ("M:\\"), which ends in its own.
std::wstring PathInFolder(const std::wstring& folder, const std::wstring& name);

// Fills `playlist` from `source`, a folder (searched recursively, sorted by path) or an .m3u (ANSI)
// or .m3u8 (UTF-8) playlist, whose relative entries are resolved against its own folder. False,
// with `error` saying why, when the source is neither or cannot be read.
bool LoadPlaylist(const std::string& source, Playlist& playlist, std::string& error);
