#include "FileBytes.h"

#include <windows.h>

#include <algorithm>

namespace {

std::optional<std::string> ReadOpenFile(HANDLE file, size_t limit)
{
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::string bytes;
    char chunk[4096];
    DWORD read;
    while (bytes.size() < limit &&
           ReadFile(file, chunk, static_cast<DWORD>(std::min(sizeof chunk, limit - bytes.size())), &read, nullptr) &&
           read > 0) {
        bytes.append(chunk, read);
    }
    CloseHandle(file);
    return bytes;
}

}  // namespace

std::optional<std::string> ReadFileBytes(const std::wstring& path, size_t limit)
{
    return ReadOpenFile(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr),
                        limit);
}

std::optional<std::string> ReadFileBytes(const std::string& path, size_t limit)
{
    return ReadOpenFile(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr),
                        limit);
}
