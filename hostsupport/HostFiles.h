// Files and folders of the programs that stand in for the player or measure it.
#pragma once

#include <stdint.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The folder of the running program, with a trailing backslash: the build puts the DLL and the
// other programs there too.
std::string ProgramFolder();

// The user's temp folder, with a trailing backslash; "" when there is none.
std::string UserTempFolder();

// Deletes `folder` (with a trailing backslash) and everything below it, read-only files included.
void DeleteTree(const std::string& folder);

// A fresh folder `name` in the temp folder, as a player's folder: its Plugins folder holds a copy of
// `builtDll` named `dllFileName`. Returns the folder, with a trailing backslash; "" when there is no
// temp folder or the copy failed.
std::string MakePlayerFolder(const std::string& name, const std::string& builtDll, const std::string& dllFileName);

// The names of a folder's files (not its folders), sorted, by a UTF-8 path.
std::vector<std::string> FilesIn(const std::string& folder);

// Every entry of a folder by name, with its size and last write time: what a run must leave as
// it was.
std::map<std::wstring, std::pair<uint64_t, uint64_t>> FolderSnapshot(const std::string& folder);

// Folders and files by UTF-8 paths, for names that the ANSI code page cannot hold.
void MakeFolderUtf8(const std::string& folder);
bool WriteFileUtf8(const std::string& path, const std::string& bytes);
std::optional<std::string> ReadFileUtf8(const std::string& path);

// The music folders that the page maker records as holding its pages, for this user, as UTF-8;
// none where there is no record.
std::vector<std::string> RecordedPageFolders();

// Whether that record names `folder` (given without a trailing backslash).
bool RecordNamesFolder(const std::string& folder);
