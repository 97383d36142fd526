// For the console programs that a user may also start with a double click: the stand-in player and
// the page maker.
#pragma once

#include <windows.h>

// Whether nobody reads stderr: the program was started without standard handles, or with a console
// made for it alone, as when it is double-clicked or started from a shortcut; that console closes as
// the program ends.
inline bool HasNoConsoleOfItsCaller()
{
    HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
    if (errors == nullptr || errors == INVALID_HANDLE_VALUE) {
        return true;
    }
    DWORD type = GetFileType(errors);
    DWORD processes[2];
    return type == FILE_TYPE_UNKNOWN || (type == FILE_TYPE_CHAR && GetConsoleProcessList(processes, 2) == 1);
}
