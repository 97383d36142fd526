#include "RememberedFolders.h"

std::vector<std::wstring> ParseRememberedFolders(const std::string& bytes)
{
    std::vector<std::wstring> folders;
    if (bytes.compare(0, 2, "\xFF\xFE") != 0) {
        return folders;
    }
    std::wstring line;
    for (size_t at = 2; at + 1 < bytes.size(); at += 2) {
        wchar_t unit = static_cast<wchar_t>(static_cast<unsigned char>(bytes[at]) |
                                            static_cast<unsigned char>(bytes[at + 1]) << 8);
        if (unit == L'\n' || unit == L'\r') {
            if (!line.empty()) {
                folders.push_back(line);
            }
            line.clear();
        } else {
            line += unit;
        }
    }
    if (!line.empty()) {
        folders.push_back(line);
    }
    return folders;
}

std::string RememberedFoldersBytes(const std::vector<std::wstring>& folders)
{
    std::string bytes = "\xFF\xFE";
    for (const std::wstring& folder : folders) {
        for (wchar_t unit : folder + L"\r\n") {
            bytes += static_cast<char>(unit & 0xFF);
            bytes += static_cast<char>((unit >> 8) & 0xFF);
        }
    }
    return bytes;
}

bool IsSameOrBelow(const std::wstring& folder, const std::wstring& known,
                   bool (*sameText)(const std::wstring&, const std::wstring&))
{
    if (folder.size() < known.size()) {
        return false;
    }
    if (folder.size() == known.size()) {
        return sameText(folder, known);
    }
    // "C:\Music\Rock" lies below "C:\Music" and below "C:\", never below "C:\Mus".
    bool knownEndsInSeparator = !known.empty() && known.back() == L'\\';
    if (!knownEndsInSeparator && folder[known.size()] != L'\\') {
        return false;
    }
    return sameText(folder.substr(0, known.size()), known);
}
