// Files and folders of the programs that stand in for the player or measure it.
#pragma once

#include <string>

// The folder of the running program, with a trailing backslash: the build puts the DLL and the
// other programs there too.
std::string ProgramFolder();

// Deletes `folder` (with a trailing backslash) and everything below it, read-only files included.
void DeleteTree(const std::string& folder);
