#include "Playlist.h"

#include "AsciiCase.h"
#include "AudioFileNames.h"
#include "FileBytes.h"
#include "FolderEntries.h"
#include "FullPath.h"
#include "Utf8Text.h"
#include "WideText.h"

#include <windows.h>

#include <string.h>

#include <algorithm>

std::wstring PathInFolder(const std::wstring& folder, const std::wstring& name)
{
    return !folder.empty() && folder.back() == L'\\' ? folder + name : folder + L"\\" + name;
}

namespace {

bool EndsWithIgnoringCase(const std::string& text, const std::string& lowerTail)
{
    return text.size() >= lowerTail.size() && LowerAscii(text.substr(text.size() - lowerTail.size())) == lowerTail;
}

// The ANSI form of `wide`, or false when the code page cannot hold it exactly: a name with a
// stand-in character in it would lead the plug-in to another folder, or to none.
bool ToAnsiExactly(const std::wstring& wide, std::string& ansi)
{
    ansi = Narrow(wide, CP_ACP);
    return Widen(ansi, CP_ACP) == wide;
}

void CollectAudioFiles(const std::wstring& folder, std::vector<std::wstring>& files)
{
    ForEachFolderEntry(folder, [&](const std::wstring& name, const WIN32_FIND_DATAW& entry) {
        std::wstring path = PathInFolder(folder, name);
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            CollectAudioFiles(path, files);
        } else if (IsAudioFileName(Utf8FromWide(name))) {
            files.push_back(path);
        }
    });
}

// Orders paths folder by folder: a folder's own files and subfolders come before a sibling whose
// name merely starts with the folder's name.
bool ComesBefore(const std::string& left, const std::string& right)
{
    auto key = [](unsigned char byte) { return byte == '\\' ? 1 : byte; };
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(),
                                        [&](char a, char b) { return key(a) < key(b); });
}

void AddEntry(const std::wstring& name, Playlist& playlist)
{
    std::string ansi;
    if (ToAnsiExactly(name, ansi)) {
        playlist.entries.push_back(ansi);
    } else {
        playlist.skipped.push_back(Utf8FromWide(name));
    }
}

}  // namespace

std::vector<std::string> PlaylistEntryLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    size_t at = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (at < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", at);
        if (end == std::string::npos) {
            end = bytes.size();
        }
        std::string line = bytes.substr(at, end - at);
        at = end + 1;
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') {
            continue;
        }
        line = line.substr(first, line.find_last_not_of(" \t") - first + 1);
        lines.push_back(line);
    }
    return lines;
}

bool IsStandAloneEntry(const std::string& entry)
{
    return (!entry.empty() && (entry[0] == '\\' || entry[0] == '/')) || (entry.size() > 1 && entry[1] == ':') ||
        entry.find("://") != std::string::npos;
}

bool LoadPlaylist(const std::string& source, Playlist& playlist, std::string& error)
{
    std::wstring path = FullPath(Widen(source, CP_ACP));
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = "cannot find " + source;
        return false;
    }

    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        while (path.size() > 3 && path.back() == L'\\') {
            path.pop_back();
        }
        std::vector<std::wstring> files;
        CollectAudioFiles(path, files);
        for (const std::wstring& file : files) {
            AddEntry(file, playlist);
        }
        std::sort(playlist.entries.begin(), playlist.entries.end(), ComesBefore);
        return true;
    }

    bool utf8 = EndsWithIgnoringCase(source, ".m3u8");
    if (!utf8 && !EndsWithIgnoringCase(source, ".m3u")) {
        error = source + " is neither a folder nor an .m3u or .m3u8 playlist";
        return false;
    }
    std::optional<std::string> bytes = ReadFileBytes(path);
    if (!bytes) {
        error = "cannot read " + source;
        return false;
    }
    std::wstring folder = path.substr(0, path.find_last_of(L'\\') + 1);
    for (const std::string& line : PlaylistEntryLines(*bytes)) {
        std::wstring entry = Widen(line, utf8 ? CP_UTF8 : CP_ACP);
        if (entry.find(L"://") == std::wstring::npos) {
            std::replace(entry.begin(), entry.end(), L'/', L'\\');
        }
        AddEntry(IsStandAloneEntry(line) ? entry : FullPath(folder + entry), playlist);
    }
    return true;
}
