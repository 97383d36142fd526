// Text between wide characters and the ANSI code page, the player's: exact, or nothing.
#pragma once

#include <windows.h>

#include <stddef.h>

// The other way, AnsiFromWide, is shared with the page maker.
#include "ExactAnsi.h"

// Converts `length` bytes of ANSI text to wide text in `wide` (`size` characters, a NUL included);
// 0 when it does not fit or is no valid text of the code page.
int WideFromAnsi(const char* ansi, size_t length, wchar_t* wide, size_t size);
