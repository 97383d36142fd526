// The order of the albums on a library page: a fixed rule over UTF-8 names that no machine's locale
// changes, so that two machines sort one library alike. Plain functions, free of Windows.
#pragma once

#include <string>

// A name as it sorts. Its script comes first: 0 where it begins with a digit, 1 with a Latin letter,
// 2 with a letter of any other script. Then come its characters folded, compared by code point:
// - letter case ignored (Latin, Greek and Cyrillic);
// - Latin accents ignored, with "ß" as "ss", "æ" as "ae", "œ" as "oe", "þ" as "th";
// - combining marks left out;
// - a leading "The " left out, and whatever stands before the first letter or digit.
struct SortName {
    int script = 0;
    std::u32string folded;
};
SortName SortNameOf(const std::string& name);

// Whether `a` sorts before `b`: by SortNameOf, then by their bytes, so that the order is total and
// the same everywhere.
bool SortsBefore(const std::string& a, const std::string& b);

// The group that a name falls in, as the line of letters at the top of the page names it: "0-9"
// for a name that begins with a digit, its first Latin letter folded and in capitals ("A" for
// "Ärzte"), or its first character folded, in UTF-8, for another script; "" for a name with no
// letter or digit.
std::string GroupOf(const std::string& name);
