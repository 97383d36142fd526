#include "Text.h"

#include <stdlib.h>
#include <string.h>

bool TextReserve(Text& text, size_t length)
{
    if (text.bytes != nullptr && length <= text.capacity) {
        return true;
    }
    if (length >= static_cast<size_t>(-1) / 2) {
        return false;
    }
    // Grow at least twice over, so that a text built piece by piece is not copied again and again.
    size_t capacity = text.capacity * 2 > length ? text.capacity * 2 : length;
    char* bytes = static_cast<char*>(realloc(text.bytes, capacity + 1));
    if (bytes == nullptr) {
        return false;
    }
    if (text.bytes == nullptr) {
        bytes[0] = '\0';
    }
    text.bytes = bytes;
    text.capacity = capacity;
    return true;
}

bool TextAssign(Text& text, const char* source, size_t length)
{
    if (!TextReserve(text, length)) {
        return false;
    }
    memmove(text.bytes, source, length);
    text.bytes[length] = '\0';
    text.length = length;
    return true;
}

bool TextAppend(Text& text, const char* source, size_t length)
{
    if (length > static_cast<size_t>(-1) / 2 - text.length || !TextReserve(text, text.length + length)) {
        return false;
    }
    memmove(text.bytes + text.length, source, length);
    text.length += length;
    text.bytes[text.length] = '\0';
    return true;
}

void TextTruncate(Text& text, size_t length)
{
    if (length < text.length) {
        text.length = length;
        text.bytes[length] = '\0';
    }
}

void TextRelease(Text& text)
{
    free(text.bytes);
    text.bytes = nullptr;
    text.length = 0;
    text.capacity = 0;
}
