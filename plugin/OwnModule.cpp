#include "OwnModule.h"

#include "PlugMain.h"

HMODULE OwnModule()
{
    if (Plugin.moduleInstance != nullptr) {
        return Plugin.moduleInstance;
    }
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&OwnModule), &module);
    return module;
}

DWORD GetWholeModuleFileName(wchar_t* buffer, DWORD size)
{
    DWORD length = GetModuleFileNameW(OwnModule(), buffer, size);
    if (length == 0 || length >= size) {
        length = 0;
    }
    buffer[length] = L'\0';
    return length;
}
