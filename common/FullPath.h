// The full form of a path, as Windows resolves it against the current folder and drive, for the
// stand-in player, the page maker and the tests alike.
#pragma once

#include <windows.h>

#include <string>

// `path` made full; `path` itself where Windows cannot resolve it.
inline std::wstring FullPath(const std::wstring& path)
{
    DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return path;
    }
    std::wstring full(needed, L'\0');
    DWORD length = GetFullPathNameW(path.c_str(), needed, &full[0], nullptr);
    full.resize(length < needed ? length : 0);
    return full.empty() ? path : full;
}
