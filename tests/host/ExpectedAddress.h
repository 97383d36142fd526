// The page address as the plug-in must escape it, written from the rule rather than taken from the
// plug-in's code: letters, digits and - . / : \ stay, every other byte becomes %XX.
#pragma once

#include <stdio.h>
#include <string.h>

#include <string>

inline std::string EscapedAsTheRuleSays(const std::string& text)
{
    std::string escaped;
    for (unsigned char byte : text) {
        bool letterOrDigit =
            (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9');
        if (letterOrDigit || (byte != 0 && strchr("-./:\\", byte) != nullptr)) {
            escaped += static_cast<char>(byte);
        } else {
            char code[4];
            snprintf(code, sizeof code, "%%%02X", byte);
            escaped += code;
        }
    }
    return escaped;
}
