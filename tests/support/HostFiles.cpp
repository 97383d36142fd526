#include "HostFiles.h"

#include <windows.h>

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

void DeleteTree(const std::string& folder)
{
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = entry.cFileName;
            if (name == "." || name == "..") {
                continue;
            }
            std::string path = folder + name;
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                DeleteTree(path + "\\");
            } else {
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(search, &entry));
        FindClose(search);
    }
    SetFileAttributesA(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryA(folder.c_str());
}
