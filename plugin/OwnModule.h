// The library's own module and the name of its file.
#pragma once

#include <windows.h>

// Room for the library's file name, and for a file beside it.
const DWORD ModuleFileNameSize = 512;

// The library's own module: the handle that the player wrote into the descriptor, or, before the
// player has written it (a configuration asked for before init), the module that holds this code.
HMODULE OwnModule();

// The library's own file name, NUL-terminated, and its length; 0 and an empty text when the call
// fails or the name fills the buffer, since a name cut short carries no NUL on every system. Wide,
// since the ANSI form maps a name outside the code page onto a look-alike.
DWORD GetWholeModuleFileName(wchar_t* buffer, DWORD size);
