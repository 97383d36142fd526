// The part of a temporary file's name that another user cannot guess: random bytes from the
// system's generator, never the clock. A name that can be guessed can be planted first, as a link
// to a file of someone else's that a write would then open.
#pragma once

#include <windows.h>
#include <ntsecapi.h>  // RtlGenRandom, which ADVAPI32 exports as SystemFunction036 from Windows XP on

// Digits of UnguessableDigits: 8 random bytes in lowercase hexadecimal, and a NUL.
const size_t UnguessableDigitsSize = 17;

// Fills `digits` with 16 lowercase hexadecimal digits from the system's generator; false, and an
// empty text, where it gave none.
inline bool UnguessableDigits(char (&digits)[UnguessableDigitsSize])
{
    static const char Hex[] = "0123456789abcdef";
    unsigned char random[(UnguessableDigitsSize - 1) / 2];
    if (!RtlGenRandom(random, sizeof random)) {
        digits[0] = '\0';
        return false;
    }
    for (size_t at = 0; at < sizeof random; ++at) {
        digits[2 * at] = Hex[random[at] >> 4];
        digits[2 * at + 1] = Hex[random[at] & 0x0F];
    }
    digits[UnguessableDigitsSize - 1] = '\0';
    return true;
}
