#include "TextConversion.h"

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
