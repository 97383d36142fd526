// Wide text to the ANSI code page, exactly: the conversion by which both programs name a file to
// the mini-browser's engine and to the player, whose text is ANSI. Plain Windows, no standard
// library, so that the DLL builds it as the page maker does.
#pragma once

#include <windows.h>

// Converts `length` wide characters to the ANSI code page and returns the ANSI length, with the
// text and a NUL in `ansi` where they fit its `size` bytes; otherwise 0 and an empty text. A
// character that the code page lacks becomes "?" and sets `lossy`: the ANSI calls would put a
// look-alike in its place instead (an A for an A with a macron), and so name another file.
int AnsiFromWide(const wchar_t* wide, int length, char* ansi, int size, bool& lossy);

// The most bytes that `length` wide characters take in any ANSI code page, UTF-8 included (three
// for a character, four for a pair of surrogates), and the NUL.
inline int AnsiSizeFor(int length)
{
    return length * 3 + 1;
}
