// The text rules of a page: tag text made clean, and text and file names made safe for HTML and
// for the links of the mini-browser's old engine. Text is UTF-8.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "AsciiCase.h"
#include "Utf8Text.h"

// `text` with each tab and line end as a space, every invalid UTF-8 sequence and every other
// control character replaced by U+FFFD, cut to at most `maxCharacters` characters ("..." marks a
// cut).
std::string CleanTagText(const std::string& text, size_t maxCharacters);

// Whether `text` is UTF-8 throughout: no overlong form, surrogate, code past U+10FFFF or cut
// sequence.
bool IsValidUtf8(const std::string& text);

// `text` for HTML: & < > " and ' as character references.
std::string EscapeHtml(const std::string& text);

// A relative link to a file beside the page: each byte outside ASCII's letters, digits and
// "-_.()" as %XX, so a space becomes %20.
std::string LinkToFile(const std::string& fileName);

// Whether the old browser engine of the mini-browser opens a relative link to `fileName`
// reliably: ASCII letters, digits, space and "-_.()" only.
bool IsPlainFileName(const std::string& fileName);
