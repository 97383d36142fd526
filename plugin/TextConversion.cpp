#include "TextConversion.h"

int AnsiFromWide(const wchar_t* wide, int length, char* ansi, int size, bool& lossy)
{
    // A UTF-8 code page holds every character, and takes neither the flag nor a default character.
    bool holdsEveryCharacter = GetACP() == CP_UTF8;
    DWORD flags = holdsEveryCharacter ? 0 : WC_NO_BEST_FIT_CHARS;
    const char* replacement = holdsEveryCharacter ? nullptr : "?";
    BOOL replaced = FALSE;
    int needed = WideCharToMultiByte(CP_ACP, flags, wide, length, nullptr, 0, replacement,
                                     holdsEveryCharacter ? nullptr : &replaced);
    lossy = replaced != FALSE;
    if (needed <= 0 || needed >= size) {
        ansi[0] = '\0';
        return 0;
    }
    WideCharToMultiByte(CP_ACP, flags, wide, length, ansi, needed, replacement, nullptr);
    ansi[needed] = '\0';
    return needed;
}

int WideFromAnsi(const char* ansi, size_t length, wchar_t* wide, size_t size)
{
    if (length == 0 || length >= size) {
        return 0;
    }
    int wideLength = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi, static_cast<int>(length), wide,
                                         static_cast<int>(size) - 1);
    if (wideLength > 0) {
        wide[wideLength] = L'\0';
    }
    return wideLength > 0 ? wideLength : 0;
}
