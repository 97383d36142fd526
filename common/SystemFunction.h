// A function of a DLL of the system, loaded from the system folder (never one that lies beside the
// program) only when a program first needs it: the page maker's console program loads shell32 and
// user32 only for the runs that use them.
#pragma once

#include <windows.h>

#include <string>

// The function `name` of the system DLL `dll`, as a `Function`; null where either is missing.
template <typename Function> Function SystemFunction(const wchar_t* dll, const char* name)
{
    wchar_t folder[MAX_PATH] = L"";
    UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return nullptr;
    }
    HMODULE module = LoadLibraryW((std::wstring(folder, length) + L"\\" + dll).c_str());
    return module != nullptr ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                             : nullptr;
}
