// Reading a file whole, or its start, for the player core and the programs built on it.
#pragma once

#include <stddef.h>

#include <optional>
#include <string>

// The file's bytes, at most `limit` of them; std::nullopt when it cannot be opened.
std::optional<std::string> ReadFileBytes(const std::wstring& path, size_t limit = static_cast<size_t>(-1));
// The same for an ANSI path.
std::optional<std::string> ReadFileBytes(const std::string& path, size_t limit = static_cast<size_t>(-1));
