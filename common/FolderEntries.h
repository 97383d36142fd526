// The entries of one folder, for the programs that walk folders with the plain wide calls: the
// stand-in player's playlist, the benchmark's floor and the tests' file helpers.
#pragma once

#include <windows.h>

#include <string>

// Calls `visit(name, entry)` for each entry of `folder` (given with or without its trailing
// backslash) in the order that the file system lists them, "." and ".." left out.
template <typename Visit> void ForEachFolderEntry(const std::wstring& folder, Visit&& visit)
{
    std::wstring pattern = folder;
    if (pattern.empty() || pattern.back() != L'\\') {
        pattern += L'\\';
    }
    pattern += L'*';
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..") {
            visit(name, entry);
        }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}
