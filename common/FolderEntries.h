// The entries of one folder, for every program that walks folders with the wide calls: the page
// maker's file layer, the stand-in player's playlist, the benchmark's floor and the tests' file
// helpers.
#pragma once

#include <windows.h>

#include <string>

// Calls `visit(name, entry)` for each entry of `folder` (given with or without its trailing
// backslash) in the order that the file system lists them, "." and ".." left out. False, with the
// system's error code left for GetLastError, when the folder cannot be listed or the listing
// broke off.
template <typename Visit> bool ForEachFolderEntry(const std::wstring& folder, Visit&& visit)
{
    std::wstring pattern = folder;
    if (pattern.empty() || pattern.back() != L'\\') {
        pattern += L'\\';
    }
    pattern += L'*';
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    do {
        std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..") {
            visit(name, entry);
        }
    } while (FindNextFileW(search, &entry));
    DWORD ended = GetLastError();
    FindClose(search);
    SetLastError(ended);
    return ended == ERROR_NO_MORE_FILES;
}
