// The logic of the page maker's window: the record of the music folders that pages were made in, as the
// uninstaller's script reads it, and the texts that say how far a run got.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PagesWindowText.h"
#include "RememberedFolders.h"

namespace {

std::string Utf16(const std::wstring& text)
{
    std::string bytes;
    for (wchar_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>((unit >> 8) & 0xFF);
    }
    return bytes;
}

bool SameIgnoringAsciiCase(const std::wstring& one, const std::wstring& other)
{
    if (one.size() != other.size()) {
        return false;
    }
    for (size_t at = 0; at < one.size(); ++at) {
        if (towlower(one[at]) != towlower(other[at])) {
            return false;
        }
    }
    return true;
}

std::wstring Digits(int number)
{
    std::wstring digits = std::to_wstring(number);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<size_t>(at), L",");
    }
    return digits;
}

}  // namespace

TEST(RememberedFolders, TheFileIsUtf16WithItsMarkAFolderALine)
{
    const std::vector<std::wstring> folders = {L"C:\\Music\\S\u00F3lveig \u00C6r\u00F8", L"\\\\server\\music",
                                               L"D:\\\xD83C\xDFB5"};
    const std::string bytes = RememberedFoldersBytes(folders);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\r\0\n\0", 4));
    EXPECT_EQ(ParseRememberedFolders(bytes), folders);
    // Lines as an editor may have left them: LF or CR alone, empty lines, no end at the last.
    EXPECT_EQ(ParseRememberedFolders("\xFF\xFE" + Utf16(L"\r\nC:\\A\n\nC:\\B\rC:\\C")),
              (std::vector<std::wstring>{L"C:\\A", L"C:\\B", L"C:\\C"}));
    // What Remove my pages leaves, and what is not the file at all.
    EXPECT_TRUE(ParseRememberedFolders("\xFF\xFE").empty());
    EXPECT_TRUE(ParseRememberedFolders("").empty());
    EXPECT_TRUE(ParseRememberedFolders("C:\\Music\r\n").empty());
    EXPECT_EQ(ParseRememberedFolders("\xFF\xFE" + Utf16(L"C:\\A") + "\x42"), std::vector<std::wstring>{L"C:\\A"});
}

TEST(RememberedFolders, AFolderIsBelowAnotherOnlyAtAWholeName)
{
    const struct {
        const wchar_t* folder;
        const wchar_t* known;
        bool below;
    } cases[] = {
        {L"C:\\Music", L"C:\\Music", true},
        {L"c:\\music", L"C:\\Music", true},
        {L"C:\\Music\\Rock", L"C:\\Music", true},
        {L"C:\\Music\\Rock", L"C:\\", true},
        {L"C:\\Musical", L"C:\\Music", false},
        {L"C:\\Music", L"C:\\Music\\Rock", false},
        {L"\\\\server\\music\\a", L"\\\\server\\music", true},
        {L"\\\\server\\musicbox", L"\\\\server\\music", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsSameOrBelow(c.folder, c.known, SameIgnoringAsciiCase), c.below) << c.folder << " " << c.known;
    }
}

TEST(WindowTexts, HowFarARunGotAndWhatItRead)
{
    EXPECT_EQ(ShareDoneText(12, 1500, Digits), L"12 of 1,500 folders");
    EXPECT_EQ(ShareDoneText(1, 1, Digits), L"1 of 1 folder");
    EXPECT_EQ(ShareDoneText(0, 0, Digits), L"0 of 0 folders");
    EXPECT_EQ(ShareDoneText(1502, 1500, Digits), L"1,500 of 1,500 folders") << "never more done than counted";
    EXPECT_EQ(EndText(1531, 1500, false, Digits), L"Done: 1,531 folders read, 1,500 album folders.");
    EXPECT_EQ(EndText(1, 1, false, Digits), L"Done: 1 folder read, 1 album folder.");
    EXPECT_EQ(EndText(1, 0, true, Digits), L"Cancelled after 1 folder read, 0 album folders.");
    WalkCounts counts;
    counts.written = 1500;
    counts.upToDate = 31;
    counts.failed = 1;
    const std::string console = SummaryLine(counts);
    EXPECT_EQ(CountsText(counts, Digits), L"1,500 written, 0 updated, 31 up to date, 0 kept, 0 removed, 1 failed");
    EXPECT_EQ(CountsText(counts, [](int number) { return std::to_wstring(number); }),
              std::wstring(console.begin(), console.end()))
        << "the console's line, but for the digits";
    EXPECT_EQ(LinesForClipboard({L"C:\\A: Access is denied", L"C:\\B: x"}), L"C:\\A: Access is denied\r\nC:\\B: x\r\n");
    EXPECT_EQ(LinesForClipboard({}), L"");
}
