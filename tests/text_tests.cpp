// The plug-in's text logic, called directly.
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PluginContract.h"
#include "TextRules.h"
#include "ReferenceRules.h"
#include "Text.h"

namespace {

std::string Escaped(const std::string& address)
{
    std::string escaped(address.size() * 3, '?');
    escaped.resize(EscapeAddress(address.data(), address.size(), &escaped[0]));
    return escaped;
}

}  // namespace

TEST(AddressEscaping, EveryByteValueFollowsTheSafeTable)
{
    int safeCount = 0;
    for (unsigned value = 0; value < 256; ++value) {
        bool safe = ReferenceIsSafe(static_cast<unsigned char>(value));
        safeCount += safe;
        std::string byte(1, static_cast<char>(value));
        EXPECT_EQ(Escaped(byte), ReferenceEscape(byte)) << "byte 0x" << std::hex << value;
        EXPECT_EQ(IsAddressSafeChar(static_cast<unsigned char>(value)), safe) << "byte 0x" << std::hex << value;
    }
    EXPECT_EQ(safeCount, 67);
}

TEST(AddressEscaping, FolderAddresses)
{
    const struct {
        const char* address;
        const char* escaped;
    } cases[] = {
        {"file:///F:\\Rock & Roll (Live)\\index.html", "file:///F:\\Rock%20%26%20Roll%20%28Live%29\\index.html"},
        {"file:///E:\\My_Files\\index.html", "file:///E:\\My%5FFiles\\index.html"},
        {"file:///D:\\Caf\xE9\\index.html", "file:///D:\\Caf%E9\\index.html"},
        {"file:///\\\\server\\share\\index.html", "file:///\\\\server\\share\\index.html"},
        {"file:///C:\\100%~x\\index.html", "file:///C:\\100%25%7Ex\\index.html"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Escaped(c.address), c.escaped);
    }
}

TEST(FolderSplit, SingleByteNames)
{
    const struct {
        const char* name;
        const char* folder;
    } cases[] = {
        {"C:\\Music\\Album\\01.mp3", "C:\\Music\\Album\\"},
        {"C:\\x.mp3", "C:\\"},
        {"C:x.mp3", "C:"},
        {"http://server:80/live", "http://server:"},
        {"\\\\server\\share\\a.mp3", "\\\\server\\share\\"},
        {"D:\\Music\\track.mp3:stream", "D:\\Music\\track.mp3:"},
        {"a.mp3", ""},
        {"", ""},
        {"C:\\Music\\", "C:\\Music\\"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FolderPartLength(c.name, strlen(c.name), nullptr), strlen(c.folder)) << c.name;
    }
}

TEST(FolderSplit, SecondByteOfADoubleByteCharacterIsNoSeparator)
{
    LeadByteSet leadBytes = CodePage932LeadBytes();
    const struct {
        const char* name;
        const char* folder;
    } cases[] = {
        {"C:\\\x95\x5C\\a.mp3", "C:\\\x95\x5C\\"},  // folder whose name ends in a 0x5C second byte
        {"C:\\dir\\\x95\x5C.mp3", "C:\\dir\\"},  // file name with one
        {"C:\\dir\\\x83\x3A.mp3", "C:\\dir\\"},  // a second byte with the value of ":"
        {"C:\\dir\\\x95", "C:\\dir\\"},  // a lead byte cut off at the end of the text
        {"\xE0\x5C\xE0\x5C", ""},
        {"C:\\\x41\x5C", "C:\\\x41\x5C"},  // 0x41 is no lead byte
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FolderPartLength(c.name, strlen(c.name), &leadBytes), strlen(c.folder)) << c.name;
    }
    // Without double-byte support the same bytes split where a plain "\" stands.
    EXPECT_EQ(FolderPartLength("C:\\dir\\\x95\x5C.mp3", 13, nullptr), 9u);
}

TEST(FolderSplit, DirectoryPartIgnoresColons)
{
    LeadByteSet leadBytes = CodePage932LeadBytes();
    EXPECT_EQ(DirectoryPartLength("C:gen.dll", 9, nullptr), 0u);
    EXPECT_EQ(DirectoryPartLength("C:\\P\\gen.dll", 12, nullptr), 5u);
    EXPECT_EQ(DirectoryPartLength("C:\\P\\gen_\x95\x5C.dll", 16, &leadBytes), 5u);
}

TEST(LeadBytes, RangesEndAtTheFirstEmptyPair)
{
    const unsigned char ranges[6] = {0x81, 0x82, 0, 0, 0xE0, 0xE0};
    LeadByteSet set;
    LeadByteSetFromRanges(set, ranges, sizeof ranges);
    for (unsigned value = 0; value < 256; ++value) {
        EXPECT_EQ(set.isLeadByte[value], value == 0x81 || value == 0x82) << value;
    }
}

TEST(SettingsPath, FileNameReplacedWithinTheBuffer)
{
    struct Case {
        std::string modulePath;
        size_t capacity;
        bool fits;
        std::string result;
    };
    const std::string folder250 = "C:\\" + std::string(246, 'f') + "\\";  // 250 bytes with both backslashes
    const Case cases[] = {
        {"D:\\Player\\Plugins\\gen_tessaline.dll", 261, true, "D:\\Player\\Plugins\\plugin.ini"},
        {"gen_tessaline.dll", 261, true, "plugin.ini"},
        {folder250 + "g.dll", 261, true, folder250 + "plugin.ini"},  // 260 bytes and the NUL: fits exactly
        {folder250 + "f\\g.dll", 261, false, ""},  // one byte more
        {"C:\\a.dll", 11, false, ""},
    };
    for (const Case& c : cases) {
        // Each row runs on its own: a failed ASSERT ends its row only.
        [&] {
            std::vector<char> buffer(c.capacity + 16, '#');
            memcpy(buffer.data(), c.modulePath.c_str(), c.modulePath.size() + 1);
            ASSERT_LT(c.modulePath.size(), c.capacity);
            bool fits = ReplaceFileNamePart(buffer.data(), c.capacity, c.modulePath.size(), "plugin.ini", nullptr);
            EXPECT_EQ(fits, c.fits) << c.modulePath;
            if (fits) {
                EXPECT_EQ(std::string(buffer.data()), c.result);
            }
            for (size_t at = c.capacity; at < buffer.size(); ++at) {
                ASSERT_EQ(buffer[at], '#') << "written past the buffer for " << c.modulePath;
            }

            // The wide form, for a path that the code page cannot hold, follows the same rule.
            std::wstring widePath(c.modulePath.begin(), c.modulePath.end());
            std::vector<wchar_t> wideBuffer(c.capacity + 16, L'#');
            std::copy(widePath.begin(), widePath.end(), wideBuffer.begin());
            wideBuffer[widePath.size()] = L'\0';
            bool wideFits = ReplaceWideFileNamePart(wideBuffer.data(), c.capacity, widePath.size(), L"plugin.ini");
            EXPECT_EQ(wideFits, c.fits) << c.modulePath;
            if (wideFits) {
                EXPECT_EQ(std::wstring(wideBuffer.data()), std::wstring(c.result.begin(), c.result.end()));
            }
            for (size_t at = c.capacity; at < wideBuffer.size(); ++at) {
                ASSERT_EQ(wideBuffer[at], L'#') << "written past the wide buffer for " << c.modulePath;
            }
        }();
    }
}

TEST(Marker, SequenceFromAStateOfZero)
{
    uint32_t state = 0;
    const uint32_t expected[] = {0, 3137, 86103, 20257, 27291, 67164};
    for (uint32_t value : expected) {
        EXPECT_EQ(NextMarker(state), value);
    }
}

TEST(DecimalText, ShortestSignedForm)
{
    const struct {
        int32_t value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {1, "1"},
        {-1, "-1"},
        {2, "2"},
        {10, "10"},
        {-10, "-10"},
        {INT32_MAX, "2147483647"},
        {INT32_MIN, "-2147483648"},
    };
    for (const auto& c : cases) {
        char text[DecimalTextSize];
        size_t length = FormatSignedDecimal(c.value, text);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(length, strlen(c.text));
    }
}

// The fallback page's temporary file is named as the page maker names its own, which its sweeps
// know; the longest process id fills the buffer exactly.
TEST(TemporarySuffix, TheProcessIdAndTheUnguessableDigits)
{
    const struct {
        uint32_t processId;
        const char* text;
    } cases[] = {
        {0, ".tessaline-0-0123456789abcdef.tmp"},
        {256, ".tessaline-256-0123456789abcdef.tmp"},
        {UINT32_MAX, ".tessaline-4294967295-0123456789abcdef.tmp"},
    };
    for (const auto& c : cases) {
        char suffix[TemporarySuffixSize];
        size_t length = FormatTemporarySuffix(suffix, c.processId, "0123456789abcdef");
        EXPECT_STREQ(suffix, c.text);
        EXPECT_EQ(length, strlen(c.text));
    }
    EXPECT_EQ(strlen(".tessaline-4294967295-0123456789abcdef.tmp") + 1, TemporarySuffixSize);
}

TEST(Description, TitleVersionAndFileName)
{
    char description[512];
    BuildDescription(description, sizeof description, Contract::PluginTitle, "gen_tessaline.dll");
    EXPECT_STREQ(description, Contract::Description("gen_tessaline.dll").c_str());
    BuildDescription(description, sizeof description, Contract::PluginTitle, "");
    EXPECT_STREQ(description, Contract::Description("").c_str());

    char small[20];
    memset(small, '#', sizeof small);
    EXPECT_EQ(BuildDescription(small, 12, Contract::PluginTitle, "x.dll"), 11u);
    EXPECT_STREQ(small, "Morvandel T");
    EXPECT_EQ(small[12], '#');
}

TEST(GrowableText, AssignAppendTruncateAndReuse)
{
    Text text = {};
    TextTruncate(text, 0);  // nothing allocated yet: no effect
    ASSERT_TRUE(TextAssign(text, "file:///", 8));
    ASSERT_TRUE(TextAppend(text, "C:\\index.html", 13));
    EXPECT_STREQ(text.bytes, "file:///C:\\index.html");
    EXPECT_EQ(text.length, 21u);
    char* bytes = text.bytes;
    TextTruncate(text, 8);
    EXPECT_STREQ(text.bytes, "file:///");
    ASSERT_TRUE(TextAssign(text, "short", 5));
    EXPECT_EQ(text.bytes, bytes) << "a shorter text reuses the capacity";
    EXPECT_FALSE(TextReserve(text, static_cast<size_t>(-1) - 1));
    EXPECT_FALSE(TextAppend(text, "x", static_cast<size_t>(-1)));
    EXPECT_STREQ(text.bytes, "short") << "a failed operation leaves the text as it was";
    TextRelease(text);
    EXPECT_EQ(text.bytes, nullptr);
    EXPECT_EQ(text.length, 0u);
}

TEST(CommandLine, AFolderIsReadBackExactly)
{
    const wchar_t* folders[] = {
        L"C:\\Music\\Rock & Roll",  L"D:\\",  L"\\\\server\\share\\",     L"C:\\100% ^done^",
        L"C:\\Sólveig Ærø", L"",      L"C:\\a\\\\b\\\\",          L"C:\\say \"hi\"\\",
        L"C:\\tab\there",  L"x\\\"y",
    };
    for (const wchar_t* folder : folders) {
        wchar_t line[128] = L"\"C:\\Player\\tessaline-pages.exe\" --show";
        size_t length = wcslen(line);
        length = AppendQuotedArgument(line, 128, length, folder, wcslen(folder));
        ASSERT_GT(length, 0u) << folder;
        EXPECT_EQ(line[length], L'\0');
        std::vector<std::wstring> arguments = ReferenceArguments(std::wstring(line, length));
        ASSERT_EQ(arguments.size(), 3u) << line;
        EXPECT_EQ(arguments[2], folder) << line;
    }
    // "D:\" is written as "D:\\", whose closing quote is a quote.
    wchar_t line[16] = L"x";
    EXPECT_EQ(std::wstring(line, AppendQuotedArgument(line, 16, 1, L"D:\\", 3)), L"x \"D:\\\\\"");
    // What does not fit is refused, never cut.
    wchar_t small[8] = L"x";
    EXPECT_EQ(AppendQuotedArgument(small, 8, 1, L"D:\\", 3), 0u);
    EXPECT_EQ(AppendQuotedArgument(small, 9, 1, L"ab", 2), 6u);
}

TEST(CommandLine, TheShowLineNamesTheProgramTheFolderThePageAndTheWindow)
{
    const std::wstring program = L"C:\\Program Files\\Player\\Plugins\\tessaline-pages.exe";
    const std::wstring folder = L"D:\\", page = L"C:\\Users\\Ann\\Temp\\tessaline-shown-0123abcd.html";
    wchar_t line[256];
    size_t length = BuildShowCommandLine(line, 256, program.data(), program.size(), folder.data(), folder.size(),
                                         page.data(), page.size(), 4294967295u, 177);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(line[length], L'\0');
    const std::vector<std::wstring> expected = {program, L"--show", folder, page, L"--notify", L"4294967295", L"177"};
    EXPECT_EQ(ReferenceArguments(std::wstring(line, length)), expected);
    EXPECT_EQ(ReferenceArguments(std::wstring(line, BuildShowCommandLine(line, 256, L"p", 1, L"f", 1, L"g", 1, 0, 7))),
              (std::vector<std::wstring> {L"p", L"--show", L"f", L"g", L"--notify", L"0", L"7"}));
    // A line that does not fit is refused at every length short of its own.
    for (size_t capacity = 0; capacity <= length; ++capacity) {
        EXPECT_EQ(BuildShowCommandLine(line, capacity, program.data(), program.size(), folder.data(), folder.size(),
                                       page.data(), page.size(), 4294967295u, 177), 0u) << capacity;
    }
}

TEST(ShownPages, OnlyADrivesOrAShareFolderIsAFilePath)
{
    const struct {
        const char* folder;
        bool path;
    } cases[] = {
        {"C:\\Music\\", true},      {"d:\\", true},         {"\\\\server\\share\\", true},
        {"\\\\server\\share\\Rock\\", true},            {"C:", false},
        {"C:x", false},                {"", false},              {"http://radio.example/", false},
        {"\\\\server\\", false},      {"\\\\\\share\\", false},   {"\\\\server\\share", false},
        {"\\Music\\", false},         {"1:\\", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsDriveOrSharePath(c.folder, strlen(c.folder), nullptr), c.path) << c.folder;
    }
    // A server named in code page 932 whose character's second byte is 0x5C, "\\".
    LeadByteSet leadBytes = CodePage932LeadBytes();
    const char server[] = "\\\\\x95\\\\share\\";
    EXPECT_TRUE(IsDriveOrSharePath(server, strlen(server), &leadBytes));
    const char serverOnly[] = "\\\\\x95\\";
    EXPECT_FALSE(IsDriveOrSharePath(serverOnly, strlen(serverOnly), &leadBytes));
}

TEST(ShownPages, OneNameForAFolderWhateverTheCaseOfItsLetters)
{
    char one[ShownPageNameSize], other[ShownPageNameSize], third[ShownPageNameSize];
    size_t length = ShownPageName("C:\\Music\\Rock\\", 14, one);
    EXPECT_EQ(length, ShownPageNameSize - 1);
    EXPECT_EQ(std::string(one).compare(0, 16, "tessaline-shown-"), 0) << one;
    EXPECT_EQ(std::string(one).substr(24), ".html") << one;
    ShownPageName("c:\\MUSIC\\rock\\", 14, other);
    EXPECT_STREQ(one, other);
    ShownPageName("C:\\Music\\Pop\\\\", 14, third);
    EXPECT_STRNE(one, third);
}
