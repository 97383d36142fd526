// What the stand-in mini-browser makes of an address and a page: plain functions over bytes, so
// that tests can call them directly.
#pragma once

#include <optional>
#include <string>

// The path that a "file:///" address names, with its %XX escapes undone; std::nullopt for any other
// address, for "file:///" alone, and for a path that would hold a NUL byte.
std::optional<std::string> FilePathOfAddress(const std::string& address);

// The text of the page's <title>, its character references for & < > " ' undone and its white
// space runs made single spaces; empty when the page has none.
std::string PageTitle(const std::string& html);

// The page's visible text, roughly as a browser lays it out: tags dropped, line breaks where block
// elements and <br> break the flow, a table row on a line of its own with its cells three spaces
// apart (a <br> within a row parts it as a cell does), at most `maxLines` lines.
std::string PageText(const std::string& html, size_t maxLines);
