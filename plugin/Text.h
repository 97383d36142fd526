// A growable, NUL-terminated 8-bit text over malloc/realloc/free.
// Every operation that can allocate says whether it could; on failure the text is left as it was.
// Capacity is kept between uses, so refilling a text with something no longer than before
// allocates nothing.
#pragma once

#include <stddef.h>

struct Text {
    char* bytes;  // null until the first allocation; otherwise NUL-terminated at `length`
    size_t length;
    size_t capacity;  // bytes available for text, not counting the terminating NUL
};

// Makes room for `length` bytes of text plus the terminating NUL.
bool TextReserve(Text& text, size_t length);
bool TextAssign(Text& text, const char* source, size_t length);
bool TextAppend(Text& text, const char* source, size_t length);
// Shortens the text; a `length` at or past its end leaves it unchanged.
void TextTruncate(Text& text, size_t length);
void TextRelease(Text& text);
