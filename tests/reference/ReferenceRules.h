// Plain references of the plug-in's text rules (the folder split, code page 932's lead bytes, the
// escaping of a page address), written from the rules themselves rather than from the plug-in's
// code; the unit tests, the tests of the real DLL and the fuzz targets all compare against these.
#pragma once

#include <stddef.h>

#include <string>
#include <vector>

#include "TextRules.h"

// Code page 932's lead bytes: 0x81 to 0x9F and 0xE0 to 0xFC.
inline bool IsCodePage932LeadByte(unsigned char byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The same, in the form in which Windows reports lead bytes: (first, last) pairs ended by (0, 0).
const unsigned char CodePage932LeadByteRanges[12] = {0x81, 0x9F, 0xE0, 0xFC, 0, 0};

inline LeadByteSet CodePage932LeadBytes()
{
    LeadByteSet set;
    LeadByteSetFromRanges(set, CodePage932LeadByteRanges, sizeof CodePage932LeadByteRanges);
    return set;
}

// Which bytes of `text` are second halves of double-byte characters, reading from the first byte.
inline std::vector<bool> SecondBytes(const std::string& text, bool doubleByte)
{
    std::vector<bool> second(text.size(), false);
    for (size_t at = 0; doubleByte && at < text.size(); ++at) {
        if (IsCodePage932LeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size()) {
            second[++at] = true;
        }
    }
    return second;
}

// Length up to and including the last separator that is no second byte; 0 when there is none.
inline size_t ReferencePartLength(const std::string& text, bool doubleByte, bool colonSeparates)
{
    std::vector<bool> second = SecondBytes(text, doubleByte);
    size_t part = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        bool separator = text[at] == '\\' || (colonSeparates && text[at] == ':');
        if (separator && !second[at]) {
            part = at + 1;
        }
    }
    return part;
}

// The 67 byte values that a page address carries unescaped.
inline bool ReferenceIsSafe(unsigned char byte)
{
    const unsigned char ranges[][2] = {{0x2D, 0x2F}, {0x30, 0x39}, {0x3A, 0x3A},
                                       {0x41, 0x5A}, {0x5C, 0x5C}, {0x61, 0x7A}};
    for (const auto& range : ranges) {
        if (byte >= range[0] && byte <= range[1]) {
            return true;
        }
    }
    return false;
}

inline std::string ReferenceEscape(const std::string& address)
{
    const char digits[] = "0123456789ABCDEF";
    std::string escaped;
    for (unsigned char byte : address) {
        if (ReferenceIsSafe(byte)) {
            escaped += static_cast<char>(byte);
        } else {
            escaped += '%';
            escaped += digits[byte / 16];
            escaped += digits[byte % 16];
        }
    }
    return escaped;
}

// The arguments of a command line as the C runtime's parser reads them (the rules of
// CommandLineToArgvW after the program's name): blanks and tabs part arguments outside quotes; 2n
// backslashes before a quote are n backslashes and the quote opens or closes; 2n+1 are n and a
// literal quote; other backslashes are themselves; "" inside quotes is a literal quote.
inline std::vector<std::wstring> ReferenceArguments(const std::wstring& line)
{
    std::vector<std::wstring> arguments;
    size_t at = 0;
    while (true) {
        while (at < line.size() && (line[at] == L' ' || line[at] == L'\t')) {
            ++at;
        }
        if (at >= line.size()) {
            return arguments;
        }
        std::wstring argument;
        bool quoted = false;
        while (at < line.size() && (quoted || (line[at] != L' ' && line[at] != L'\t'))) {
            size_t backslashes = 0;
            while (at < line.size() && line[at] == L'\\') {
                ++backslashes;
                ++at;
            }
            if (at < line.size() && line[at] == L'"') {
                argument.append(backslashes / 2, L'\\');
                if (backslashes % 2 == 1) {
                    argument += L'"';
                    ++at;
                } else if (quoted && at + 1 < line.size() && line[at + 1] == L'"') {
                    argument += L'"';
                    at += 2;
                } else {
                    quoted = !quoted;
                    ++at;
                }
            } else {
                argument.append(backslashes, L'\\');
                if (at < line.size() && (quoted || (line[at] != L' ' && line[at] != L'\t'))) {
                    argument += line[at++];
                }
            }
        }
        arguments.push_back(argument);
    }
}
