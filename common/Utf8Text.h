// UTF-8 from wide text and from UTF-16 bytes, in plain code for every build, the native one included
// (no Windows there, and Windows XP's own conversion treats an unpaired surrogate otherwise).
#pragma once

#include <stdint.h>

#include <string>

inline void AppendUtf8(std::string& text, uint32_t code)
{
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// UTF-8 from wide text (UTF-16 where wchar_t has 16 bits, UTF-32 where it has 32); an unpaired
// surrogate becomes U+FFFD.
inline std::string Utf8FromWide(const std::wstring& wide)
{
    std::string text;
    for (size_t at = 0; at < wide.size(); ++at) {
        uint32_t code = static_cast<uint32_t>(wide[at]);
        if (sizeof(wchar_t) == 2 && code >= 0xD800 && code <= 0xDBFF && at + 1 < wide.size()) {
            uint32_t low = static_cast<uint32_t>(wide[at + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(text, 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
                ++at;
                continue;
            }
        }
        if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
            code = 0xFFFD;
        }
        AppendUtf8(text, code);
    }
    return text;
}

// UTF-8 from the UTF-16 bytes of `bytes` from `at` to `end`, in either byte order; an unpaired
// surrogate becomes U+FFFD, and an odd last byte is left out.
inline std::string Utf8FromUtf16(const std::string& bytes, size_t at, size_t end, bool bigEndian)
{
    std::string text;
    uint32_t pendingHigh = 0;
    for (; at + 1 < end && at + 1 < bytes.size(); at += 2) {
        const uint32_t first = static_cast<unsigned char>(bytes[at]),
                       second = static_cast<unsigned char>(bytes[at + 1]);
        const uint32_t unit = bigEndian ? (first << 8 | second) : (second << 8 | first);
        if (pendingHigh != 0) {
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                AppendUtf8(text, 0x10000 + ((pendingHigh - 0xD800) << 10) + (unit - 0xDC00));
                pendingHigh = 0;
                continue;
            }
            AppendUtf8(text, 0xFFFD);
            pendingHigh = 0;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            pendingHigh = unit;
        } else {
            AppendUtf8(text, unit >= 0xDC00 && unit <= 0xDFFF ? 0xFFFD : unit);
        }
    }
    if (pendingHigh != 0) {
        AppendUtf8(text, 0xFFFD);
    }
    return text;
}
