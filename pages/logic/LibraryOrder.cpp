#include "LibraryOrder.h"

namespace {

// The next code point of `text` from `at`, which moves past it; a byte that starts no valid UTF-8
// sequence (a stray continuation, an overlong or surrogate form) is U+FFFD and one byte long.
char32_t NextCodePoint(const std::string& text, size_t& at)
{
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    if (length == 1) {
        ++at;
        return lead;
    }
    if (length == 0 || at + static_cast<size_t>(length) > text.size()) {
        ++at;
        return 0xFFFD;
    }
    char32_t code = lead & (0x7F >> length);
    for (int next = 1; next < length; ++next) {
        const unsigned char byte = static_cast<unsigned char>(text[at + static_cast<size_t>(next)]);
        if ((byte & 0xC0) != 0x80) {
            ++at;
            return 0xFFFD;
        }
        code = code << 6 | (byte & 0x3F);
    }
    static const char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < Least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        ++at;
        return 0xFFFD;
    }
    at += static_cast<size_t>(length);
    return code;
}

void AppendUtf8(std::string& text, char32_t code)
{
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | code >> 6);
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | code >> 12);
        text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | code >> 18);
        text += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The Latin letters of U+00C0 to U+00FF without their accents, lower case; "" for the two signs
// among them (multiplication and division), which are no letters.
const char* const LatinOne[64] = {
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i",  "i",  // U+00C0
    "d", "n", "o", "o", "o", "o", "o",  "",  "o", "u", "u", "u", "u", "y", "th", "ss",  // U+00D0
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i",  "i",  // U+00E0
    "d", "n", "o", "o", "o", "o", "o",  "",  "o", "u", "u", "u", "u", "y", "th", "y",  // U+00F0
};

// Latin Extended-A (U+0100 to U+017F): the first code point of each run of letters with one base.
const struct {
    char32_t first;
    const char* base;
} LatinExtended[] = {
    {0x100, "a"}, {0x106, "c"}, {0x10E, "d"}, {0x112, "e"}, {0x11C, "g"}, {0x124, "h"},  {0x128, "i"}, {0x132, "ij"},
    {0x134, "j"}, {0x136, "k"}, {0x139, "l"}, {0x143, "n"}, {0x14C, "o"}, {0x152, "oe"}, {0x154, "r"}, {0x15A, "s"},
    {0x162, "t"}, {0x168, "u"}, {0x174, "w"}, {0x176, "y"}, {0x179, "z"}, {0x17F, "s"},
};

// Appends `code` folded to `folded`; sets `latin` where it is a Latin letter.
void AppendFolded(std::u32string& folded, char32_t code, bool& latin)
{
    latin = false;
    const char* base = nullptr;
    if (code >= 'A' && code <= 'Z') {
        code += 'a' - 'A';
    }
    if (code >= 'a' && code <= 'z') {
        latin = true;
    } else if (code >= 0xC0 && code <= 0xFF) {
        base = LatinOne[code - 0xC0];
    } else if (code >= 0x100 && code <= 0x17F) {
        for (const auto& run : LatinExtended) {
            if (code >= run.first) {
                base = run.base;
            }
        }
    } else if (code >= 0x391 && code <= 0x3A9) {
        code += 0x20;  // Greek capitals
    } else if (code >= 0x410 && code <= 0x42F) {
        code += 0x20;  // Cyrillic capitals
    } else if (code >= 0x400 && code <= 0x40F) {
        code += 0x50;  // Cyrillic capitals with marks
    }
    if (base != nullptr) {
        latin = *base != '\0';
        for (const char* letter = base; *letter != '\0'; ++letter) {
            folded += static_cast<char32_t>(*letter);
        }
        return;
    }
    folded += code;
}

bool IsCombiningMark(char32_t code)
{
    return (code >= 0x300 && code <= 0x36F) || (code >= 0x1AB0 && code <= 0x1AFF) ||
        (code >= 0x1DC0 && code <= 0x1DFF) || (code >= 0x20D0 && code <= 0x20FF) || (code >= 0xFE20 && code <= 0xFE2F);
}

// Whether `code` begins a name's sorted part: a digit or a letter of any script. Below U+0080 only
// ASCII letters and digits are; above it, every character but spaces, punctuation and symbols of
// the common blocks.
bool IsLetterOrDigit(char32_t code)
{
    if (code < 0x80) {
        return (code >= '0' && code <= '9') || (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
    }
    const bool latinOneSign = code < 0xC0 || code == 0xD7 || code == 0xF7;
    const bool punctuation = (code >= 0x2000 && code <= 0x2BFF) || (code >= 0x3000 && code <= 0x3003) ||
        (code >= 0xFF00 && code <= 0xFF0F) || code == 0xFFFD;
    return !latinOneSign && !punctuation && !IsCombiningMark(code);
}

// The part of `name` that sorts: from its first letter or digit on, after a leading "The ".
size_t SortedStart(const std::string& name)
{
    size_t at = 0;
    while (at < name.size()) {
        size_t next = at;
        if (IsLetterOrDigit(NextCodePoint(name, next))) {
            break;
        }
        at = next;
    }
    if (name.size() > at + 4 && (name[at] == 'T' || name[at] == 't') && (name[at + 1] == 'h' || name[at + 1] == 'H') &&
        (name[at + 2] == 'e' || name[at + 2] == 'E') && name[at + 3] == ' ') {
        size_t rest = at + 4;
        while (rest < name.size() && name[rest] == ' ') {
            ++rest;
        }
        if (rest < name.size()) {
            return SortedStart(name.substr(rest)) + rest;
        }
    }
    return at;
}

}  // namespace

SortName SortNameOf(const std::string& name)
{
    SortName sorted;
    bool first = true;
    for (size_t at = SortedStart(name); at < name.size();) {
        const char32_t code = NextCodePoint(name, at);
        if (IsCombiningMark(code)) {
            continue;
        }
        bool latin = false;
        AppendFolded(sorted.folded, code, latin);
        if (first) {
            sorted.script = code >= '0' && code <= '9' ? 0 : latin ? 1 : 2;
            first = false;
        }
    }
    return sorted;
}

bool SortsBefore(const std::string& a, const std::string& b)
{
    const SortName first = SortNameOf(a), second = SortNameOf(b);
    if (first.script != second.script) {
        return first.script < second.script;
    }
    if (first.folded != second.folded) {
        return first.folded < second.folded;
    }
    return a < b;
}

std::string GroupOf(const std::string& name)
{
    const SortName sorted = SortNameOf(name);
    if (sorted.folded.empty()) {
        return "";
    }
    if (sorted.script == 0) {
        return "0-9";
    }
    char32_t first = sorted.folded[0];
    if (sorted.script == 1) {
        return std::string(1, static_cast<char>(first - 'a' + 'A'));
    }
    // Greek and Cyrillic letters name their group in capitals, as Latin ones do.
    if ((first >= 0x3B1 && first <= 0x3C9) || (first >= 0x430 && first <= 0x44F)) {
        first -= 0x20;
    } else if (first >= 0x450 && first <= 0x45F) {
        first -= 0x50;
    }
    std::string group;
    AppendUtf8(group, first);
    return group;
}
