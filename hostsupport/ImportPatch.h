// Reads and patches a loaded module's import table, so that a test can watch or fail the Windows
// calls that the plug-in makes without the plug-in carrying any test hook.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct ImportedFunction {
    std::string dll;  // as the import table spells it, e.g. "KERNEL32.dll"
    std::string name;
};

// Every function that `module` imports by name.
std::vector<ImportedFunction> ListImports(HMODULE module);

// The names that `module` exports.
std::vector<std::string> ListExports(HMODULE module);

// Points `module`'s import of `functionName` from `dllName` (compared without letter case) at
// `replacement`; returns the address it called before, or null when it imports no such function.
void* PatchImport(HMODULE module, const char* dllName, const char* functionName, void* replacement);
