// Files and folders of the programs that stand in for the player or measure it.
#pragma once

#include <string>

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
