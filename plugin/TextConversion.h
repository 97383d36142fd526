// Text between wide characters and the ANSI code page, the player's: exact, or nothing.
#pragma once

#include <windows.h>

#include <stddef.h>

// Converts `length` wide characters to the ANSI code page and returns the ANSI length, with the
// text and a NUL in `ansi` where they fit its `size` bytes; otherwise 0 and an empty text. A
// character that the code page lacks becomes "?" and sets `lossy`: the ANSI calls would put a
// look-alike in its place instead (an A for an A with a macron), and so name another file.
int AnsiFromWide(const wchar_t* wide, int length, char* ansi, int size, bool& lossy);

// Converts `length` bytes of ANSI text to wide text in `wide` (`size` characters, a NUL included);
// 0 when it does not fit or is no valid text of the code page.
int WideFromAnsi(const char* ansi, size_t length, wchar_t* wide, size_t size);
