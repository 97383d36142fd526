// ASCII letters in lower case, for the names that Windows compares without regard to case (file
// extensions, the tool's own names, HTML tags): other bytes and characters stay as they are, so
// UTF-8 and wide text pass through whole.
#pragma once

#include <string>

template <typename Character> Character LowerAscii(Character c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<Character>(c - 'A' + 'a') : c;
}

template <typename Character> std::basic_string<Character> LowerAscii(std::basic_string<Character> text)
{
    for (Character& c : text) {
        c = LowerAscii(c);
    }
    return text;
}
