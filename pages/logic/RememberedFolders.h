// The music folders that pages were made in, as the uninstaller reads them to offer removing those
// pages: UTF-16 little-endian with its byte order mark, a folder a line, the latest first. Plain
// functions over the file's bytes, free of Windows; the file itself is RememberedFoldersFile's.
#pragma once

#include <string>
#include <vector>

// The folders of the file's bytes; none where the bytes are not such a file.
std::vector<std::wstring> ParseRememberedFolders(const std::string& bytes);

// The file's bytes for `folders`.
std::string RememberedFoldersBytes(const std::vector<std::wstring>& folders);

// Whether `folder` is `known` or lies below it; `sameText` compares two names as the file system does.
bool IsSameOrBelow(const std::wstring& folder, const std::wstring& known,
                   bool (*sameText)(const std::wstring&, const std::wstring&));
