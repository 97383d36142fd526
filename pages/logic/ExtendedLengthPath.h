// The one path rule of the page maker's Windows layers, a plain function that a test calls.
#pragma once

#include <string>

// The extended-length form of an absolute path, which the wide calls take past 260 characters:
// "C:\x" as "\\?\C:\x", "\\server\share" as "\\?\UNC\server\share"; a path already in that form,
// or a relative one, as it is.
inline std::wstring ExtendedLengthPath(const std::wstring& path)
{
    if (path.compare(0, 4, L"\\\\?\\") == 0) {
        return path;
    }
    if (path.compare(0, 2, L"\\\\") == 0) {
        return L"\\\\?\\UNC\\" + path.substr(2);
    }
    if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') {
        return L"\\\\?\\" + path;
    }
    return path;
}
