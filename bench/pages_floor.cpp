// What any page maker must do at least, as the benchmark's floor: walk the library and, for a first
// run, open each audio file, read its leading tag whole (an ID3v2 tag or FLAC's metadata, whose
// sizes their headers give; at least the first 64 KB) and its last 4 KB, and write one file of a
// page's size per album folder; for a re-run, read the first line of each folder's page.
// Usage: pages_floor.exe first|rerun PAGE_BYTES FOLDER
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "AudioFileNames.h"
#include "FolderEntries.h"

namespace {

const DWORD HeadBytes = 64 * 1024;
const DWORD TailBytes = 4 * 1024;

// The name's characters cut to bytes: enough to see an extension, which is ASCII, and cheaper than
// any conversion, as a floor should be.
std::string AsciiBytesOf(const std::wstring& wide)
{
    return std::string(wide.begin(), wide.end());
}

// How far a file's leading tag reaches, as its first bytes tell: an ID3v2 tag's size stands in its
// header, and FLAC's metadata is a chain of blocks whose headers give their sizes.
DWORD LeadingTagBytes(HANDLE file, const std::vector<char>& head, DWORD got)
{
    auto byte = [&](size_t at) { return static_cast<DWORD>(static_cast<unsigned char>(head[at])); };
    if (got >= 10 && memcmp(head.data(), "ID3", 3) == 0) {
        return 10 + ((byte(6) & 0x7F) << 21 | (byte(7) & 0x7F) << 14 | (byte(8) & 0x7F) << 7 | (byte(9) & 0x7F));
    }
    if (got < 8 || memcmp(head.data(), "fLaC", 4) != 0) {
        return 0;
    }
    DWORD at = 4;
    unsigned char header[4];
    for (int blocks = 0; blocks < 1000; ++blocks) {
        LARGE_INTEGER offset;
        offset.QuadPart = at;
        DWORD read = 0;
        if (!SetFilePointerEx(file, offset, nullptr, FILE_BEGIN) || !ReadFile(file, header, 4, &read, nullptr) ||
            read < 4) {
            break;
        }
        at += 4 + (static_cast<DWORD>(header[1]) << 16 | static_cast<DWORD>(header[2]) << 8 | header[3]);
        if (header[0] & 0x80) {
            break;  // the last block
        }
    }
    return at;
}

void ReadHeadAndTail(const std::wstring& path, std::vector<char>& buffer)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD got = 0;
    ReadFile(file, buffer.data(), HeadBytes, &got, nullptr);
    DWORD tag = LeadingTagBytes(file, buffer, got);
    if (tag > HeadBytes) {
        std::vector<char> whole(tag);
        LARGE_INTEGER start = {};
        SetFilePointerEx(file, start, nullptr, FILE_BEGIN);
        ReadFile(file, whole.data(), tag, &got, nullptr);
    }
    LARGE_INTEGER size;
    if (GetFileSizeEx(file, &size) && size.QuadPart > HeadBytes) {
        LARGE_INTEGER tail;
        tail.QuadPart = size.QuadPart - TailBytes;
        SetFilePointerEx(file, tail, nullptr, FILE_BEGIN);
        ReadFile(file, buffer.data(), TailBytes, &got, nullptr);
    }
    CloseHandle(file);
}

void Walk(const std::wstring& folder, bool firstRun, const std::string& page, std::vector<char>& buffer)
{
    std::vector<std::wstring> folders;
    bool album = false;
    ForEachFolderEntry(folder, [&](const std::wstring& name, const WIN32_FIND_DATAW& entry) {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            folders.push_back(folder + L"\\" + name);
        } else if (IsAudioFileName(AsciiBytesOf(name))) {
            album = true;
            if (firstRun) {
                ReadHeadAndTail(folder + L"\\" + name, buffer);
            }
        }
    });
    if (album) {
        std::wstring path = folder + (firstRun ? L"\\floor.html" : L"\\index.html");
        HANDLE file = CreateFileW(path.c_str(), firstRun ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  firstRun ? CREATE_ALWAYS : OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD done = 0;
            if (firstRun) {
                WriteFile(file, page.data(), static_cast<DWORD>(page.size()), &done, nullptr);
            } else {
                ReadFile(file, buffer.data(), 256, &done, nullptr);  // the first line, and the marker
            }
            CloseHandle(file);
        }
    }
    for (const std::wstring& sub : folders) {
        Walk(sub, firstRun, page, buffer);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4) {
        return 2;
    }
    bool firstRun = std::wstring(argv[1]) == L"first";
    std::string page(static_cast<size_t>(_wtoi(argv[2])), 'x');
    std::vector<char> buffer(HeadBytes);
    Walk(argv[3], firstRun, page, buffer);
    return 0;
}
