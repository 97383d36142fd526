#include "HostFiles.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>

#include "FileBytes.h"
#include "FolderEntries.h"
#include "Utf8Text.h"
#include "WideText.h"

std::string ProgramFolder()
{
    char path[MAX_PATH + 1];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string text(path, length);
    return text.substr(0, text.find_last_of('\\') + 1);
}

std::string UserTempFolder()
{
    char temp[MAX_PATH + 1];
    DWORD length = GetTempPathA(sizeof temp, temp);
    return length != 0 && length < sizeof temp ? std::string(temp, length) : std::string();
}

std::string MakePlayerFolder(const std::string& name, const std::string& builtDll, const std::string& dllFileName)
{
    std::string temp = UserTempFolder();
    if (temp.empty()) {
        return "";
    }
    std::string folder = temp + name + "\\";
    DeleteTree(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
    CreateDirectoryA((folder + "Plugins").c_str(), nullptr);
    return CopyFileA(builtDll.c_str(), (folder + "Plugins\\" + dllFileName).c_str(), FALSE) ? folder : "";
}

// Wide throughout: a test may leave names there that the code page cannot hold.
static void DeleteWideTree(const std::wstring& folder)
{
    ForEachFolderEntry(folder, [&](const std::wstring& name, const WIN32_FIND_DATAW& entry) {
        std::wstring path = folder + name;
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            DeleteWideTree(path + L"\\");
        } else {
            DeleteFileW(path.c_str());
        }
    });
    SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryW(folder.c_str());
}

void DeleteTree(const std::string& folder)
{
    DeleteWideTree(Widen(folder, CP_ACP));
}

void MakeFolderUtf8(const std::string& folder)
{
    CreateDirectoryW(Widen(folder, CP_UTF8).c_str(), nullptr);
}

bool WriteFileUtf8(const std::string& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(Widen(path, CP_UTF8).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    BOOL wrote = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return wrote && written == bytes.size();
}

std::optional<std::string> ReadFileUtf8(const std::string& path)
{
    return ReadFileBytes(Widen(path, CP_UTF8));
}

std::vector<std::string> RecordedPageFolders()
{
    std::vector<std::string> folders;
    wchar_t appData[MAX_PATH] = L"";
    if (SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData) != S_OK) {
        return folders;
    }
    std::optional<std::string> bytes =
        ReadFileUtf8(Narrow(appData, CP_UTF8) + "\\Morvandel Tessaline\\pages-folders.txt");
    if (!bytes || bytes->compare(0, 2, "\xFF\xFE") != 0) {
        return folders;
    }
    std::wstring line;
    for (size_t at = 2; at + 1 < bytes->size(); at += 2) {
        wchar_t unit = static_cast<wchar_t>(static_cast<unsigned char>((*bytes)[at]) |
                                            static_cast<unsigned char>((*bytes)[at + 1]) << 8);
        if (unit == L'\r' || unit == L'\n') {
            if (!line.empty()) {
                folders.push_back(Narrow(line, CP_UTF8));
            }
            line.clear();
        } else {
            line += unit;
        }
    }
    return folders;
}

bool RecordNamesFolder(const std::string& folder)
{
    for (const std::string& recorded : RecordedPageFolders()) {
        if (CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, Widen(recorded, CP_UTF8).c_str(), -1,
                           Widen(folder, CP_UTF8).c_str(), -1) == CSTR_EQUAL) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    ForEachFolderEntry(Widen(folder, CP_UTF8), [&](const std::wstring& name, const WIN32_FIND_DATAW& entry) {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            names.push_back(Utf8FromWide(name));
        }
    });
    std::sort(names.begin(), names.end());
    return names;
}

std::map<std::wstring, std::pair<uint64_t, uint64_t>> FolderSnapshot(const std::string& folder)
{
    std::map<std::wstring, std::pair<uint64_t, uint64_t>> files;
    ForEachFolderEntry(Widen(folder, CP_UTF8), [&](const std::wstring& name, const WIN32_FIND_DATAW& entry) {
        files[name] = {static_cast<uint64_t>(entry.nFileSizeHigh) << 32 | entry.nFileSizeLow,
                       static_cast<uint64_t>(entry.ftLastWriteTime.dwHighDateTime) << 32 |
                           entry.ftLastWriteTime.dwLowDateTime};
    });
    return files;
}
