#include "TypedFolder.h"

namespace {

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == 0x00A0;
}

std::wstring WithoutBlanksAround(const std::wstring& text)
{
    size_t first = 0, end = text.size();
    while (first < end && IsBlank(text[first])) {
        ++first;
    }
    while (end > first && IsBlank(text[end - 1])) {
        --end;
    }
    return text.substr(first, end - first);
}

bool IsDriveLetter(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

}  // namespace

std::wstring FolderFromTyped(const std::wstring& typed)
{
    std::wstring folder = WithoutBlanksAround(typed);
    if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"') {
        folder = WithoutBlanksAround(folder.substr(1, folder.size() - 2));
    }
    // "C:\" keeps its backslash: "C:" alone is the drive's current folder.
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) {
        folder.pop_back();
    }
    return folder;
}

bool IsFullFolderPath(const std::wstring& folder)
{
    if (folder.size() >= 3 && IsDriveLetter(folder[0]) && folder[1] == L':' &&
        (folder[2] == L'\\' || folder[2] == L'/')) {
        return true;
    }
    // "\\server\share": a server's name and a share's, each of one character at least.
    if (folder.size() < 5 || folder.compare(0, 2, L"\\\\") != 0) {
        return false;
    }
    size_t share = folder.find(L'\\', 2);
    return share != std::wstring::npos && share > 2 && share + 1 < folder.size() && folder[share + 1] != L'\\';
}
