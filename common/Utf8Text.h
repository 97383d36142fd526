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

// Wide text from UTF-8; a byte that begins no well-formed sequence (an overlong form, a surrogate, a
// code past U+10FFFF, a sequence cut short) becomes U+FFFD.
inline std::wstring WideFromUtf8(const std::string& text)
{
    std::wstring wide;
    size_t at = 0;
    while (at < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        const int length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
            : lead >= 0xF0 && lead <= 0xF4                                                      ? 4
                                                                                                : 0;
        uint32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool formed = length > 0 && at + length <= text.size();
        for (int next = 1; formed && next < length; ++next) {
            const unsigned char byte = static_cast<unsigned char>(text[at + next]);
            formed = (byte & 0xC0) == 0x80;
            code = code << 6 | (byte & 0x3F);
        }
        const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        formed = formed && code >= least[length] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        if (!formed) {
            wide += static_cast<wchar_t>(0xFFFD);
            ++at;
            continue;
        }
        if (code >= 0x10000 && sizeof(wchar_t) == 2) {
            wide += static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10));
            wide += static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            wide += static_cast<wchar_t>(code);
        }
        at += static_cast<size_t>(length);
    }
    return wide;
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
