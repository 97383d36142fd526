#include "ExactAnsi.h"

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
