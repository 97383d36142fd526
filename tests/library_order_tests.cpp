// The library page's order: one rule on every machine, whatever its locale.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LibraryOrder.h"

TEST(LibraryOrder, NamesSortByOneRuleWhateverTheLocale)
{
    // In the order that they must come: digits first, then Latin letters with case, accents and a
    // leading "The " ignored, then other scripts by code point.
    const std::vector<std::string> sorted = {
        "10cc",
        "2Pac",
        "808 State",
        "ABBA",
        "abba",  // the same folded: by their bytes
        "The \xC3\x84rzte",  // "The Ärzte": a, after the leading "The "
        "The Beatles",  // "beatles", before "beatles, the"
        "Beatles, The",
        "Bj\xC3\xB6rk",  // "Björk"
        "\xC3\x89"
        "dith Piaf",  // "Édith": e
        "Gross Ego",
        "Gro\xC3\x9F"
        "stadtgefl\xC3\xBCster",  // "Großstadtgeflüster": "grossst", after "gross "
        "Sigur R\xC3\xB3s",
        "\xC5\x9A"
        "wi\xC4\x99"
        "to",  // "Święto": s
        "The The",  // "The" without a space after it stays
        "\"Weird Al\" Yankovic",  // what stands before the first letter is left out
        "The Who",
        "Zz Top",
        "\xCE\x91\xCE\xBB\xCF\x86\xCE\xB1",  // Greek "Αλφα"
        "\xD0\x90\xD0\xBA\xD0\xB2\xD0\xB0\xD1\x80\xD0\xB8\xD1\x83\xD0\xBC",  // Cyrillic "Аквариум"
        "\xD7\x90",  // Hebrew alef
        "\xE3\x81\x82",  // Hiragana a
        "\xE6\x97\xA5\xE6\x9C\xAC",  // "日本"
    };
    std::vector<std::string> shuffled(sorted.rbegin(), sorted.rend());
    std::rotate(shuffled.begin(), shuffled.begin() + 7, shuffled.end());
    std::sort(shuffled.begin(), shuffled.end(), SortsBefore);
    EXPECT_EQ(shuffled, sorted);
}

TEST(LibraryOrder, EachNameFallsInTheGroupThatTheLineOfLettersNames)
{
    const struct {
        const char *name, *group;
    } cases[] = {
        {"10cc", "0-9"},
        {"The Beatles", "B"},
        {"the beatles", "B"},
        {"\xC3\x84rzte", "A"},  // "Ärzte"
        {"\xC3\x9F", "S"},  // "ß"
        {"(hed) p.e.", "H"},
        {"\xD0\xB0\xD0\xBA\xD0\xB2\xD0\xB0", "\xD0\x90"},  // Cyrillic in capitals
        {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5"},  // its first character
        {"!!!", ""},
        {"", ""},
        {"The ", "T"},  // nothing after it: "The" is the name
        {"\xFF\xFE", ""},  // no valid UTF-8: no letter
        {"e\xCC\x81t\xC3\xA9", "E"},  // a combining accent
    };
    for (const auto& each : cases) {
        EXPECT_EQ(GroupOf(each.name), each.group) << each.name;
    }
}
