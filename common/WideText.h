// Text between a code page (the ANSI one, UTF-8) and wide text, for the stand-in player, the page
// maker, the host support, the benchmark and the tests.
#pragma once

#include <windows.h>

#include <string>

// `text` in `codePage` as wide text.
inline std::wstring Widen(const std::string& text, UINT codePage)
{
    int length =
        text.empty() ? 0 : MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) {
        return std::wstring();
    }
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    return wide;
}

// `wide` in `codePage`; what the code page cannot hold becomes its default character.
inline std::string Narrow(const std::wstring& wide, UINT codePage)
{
    int length = wide.empty()
        ? 0
        : WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return std::string();
    }
    std::string text(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), &text[0], length, nullptr, nullptr);
    return text;
}
