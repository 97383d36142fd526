#include "TagText.h"

#include <stdint.h>
#include <string.h>

namespace {

bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

const char ReplacementCharacter[] = "\xEF\xBF\xBD";

// The code point that starts at `at`, and its length in bytes; 0 for an invalid sequence (an
// overlong form, a surrogate, past U+10FFFF, or cut short), whose first byte is then skipped.
size_t DecodeUtf8(const std::string& text, size_t at, uint32_t& code)
{
    unsigned char first = static_cast<unsigned char>(text[at]);
    size_t length;
    uint32_t least;
    if (first < 0x80) {
        code = first;
        return 1;
    } else if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        least = 0x80;
        code = first & 0x1F;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        least = 0x800;
        code = first & 0x0F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        least = 0x10000;
        code = first & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size()) {
        return 0;
    }
    for (size_t next = 1; next < length; ++next) {
        unsigned char byte = static_cast<unsigned char>(text[at + next]);
        if ((byte & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (byte & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

}  // namespace

bool IsValidUtf8(const std::string& text)
{
    uint32_t code;
    for (size_t at = 0, length; at < text.size(); at += length) {
        length = DecodeUtf8(text, at, code);
        if (length == 0) {
            return false;
        }
    }
    return true;
}

std::string CleanTagText(const std::string& text, size_t maxCharacters)
{
    std::string clean;
    size_t characters = 0;
    for (size_t at = 0; at < text.size();) {
        if (characters == maxCharacters) {
            clean += "...";
            break;
        }
        uint32_t code = 0;
        size_t length = DecodeUtf8(text, at, code);
        if (code == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
            ++at;  // a line end of two characters is one space
            continue;
        }
        if (length == 1 && (code == '\t' || code == '\n' || code == '\r')) {
            clean += ' ';
            at += 1;
        } else if (length == 0) {
            clean += ReplacementCharacter;
            ++at;
        } else if (code < 0x20 || (code >= 0x7F && code < 0xA0)) {
            clean += ReplacementCharacter;
            at += length;
        } else {
            clean.append(text, at, length);
            at += length;
        }
        ++characters;
    }
    return clean;
}

std::string EscapeHtml(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

bool IsPlainFileName(const std::string& fileName)
{
    if (fileName.empty()) {
        return false;
    }
    for (char c : fileName) {
        bool plain =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsAsciiDigit(c) || strchr(" -_.()", c) != nullptr;
        if (!plain || c == '\0') {
            return false;
        }
    }
    return true;
}

std::string LinkToFile(const std::string& fileName)
{
    static const char HexDigits[] = "0123456789ABCDEF";
    std::string link;
    for (char c : fileName) {
        unsigned char byte = static_cast<unsigned char>(c);
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsAsciiDigit(c) ||
            (c != '\0' && strchr("-_.()", c) != nullptr);
        if (plain) {
            link += c;
        } else {
            link += '%';
            link += HexDigits[byte >> 4];
            link += HexDigits[byte & 0x0F];
        }
    }
    return link;
}
