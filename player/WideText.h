// Text between a code page (the ANSI one, UTF-8) and wide text, for the player core and the programs
// built on it.
#pragma once

#include <windows.h>

#include <string>

// `text` in `codePage` as wide text.
std::wstring Widen(const std::string& text, UINT codePage);
// `wide` in `codePage`; what the code page cannot hold becomes its default character.
std::string Narrow(const std::wstring& wide, UINT codePage);
