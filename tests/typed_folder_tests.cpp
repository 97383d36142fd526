// The music folder as people type and paste it into the page maker's window.
#include <string>

#include <gtest/gtest.h>

#include "TypedFolder.h"

TEST(TypedFolder, WhatPeopleTypeAndPaste)
{
    const struct {
        const wchar_t* typed;
        const wchar_t* folder;
        bool full;
    } cases[] = {
        {L"C:\\Music", L"C:\\Music", true},
        {L"\"C:\\Music\\S\u00F3lveig \u00C6r\u00F8 - Pr\u00E9lude\"",
         L"C:\\Music\\S\u00F3lveig \u00C6r\u00F8 - Pr\u00E9lude", true},  // Explorer's "Copy as path"
        {L"  \"D:\\Albums\\\"  ", L"D:\\Albums", true},
        {L"\t E:\\Music\\\\ ", L"E:\\Music", true},
        {L"C:\\", L"C:\\", true},
        {L"c:/Music/", L"c:/Music", true},
        {L"\\\\nas\\music\\Albums", L"\\\\nas\\music\\Albums", true},
        {L"\"\\\\nas\\music\"", L"\\\\nas\\music", true},
        {L"\"\"C:\\Music\"\"", L"\"C:\\Music\"", false},  // one pair of quotes only
        {L"Music", L"Music", false},  // the current folder would complete it
        {L"..\\Music", L"..\\Music", false},
        {L"C:Music", L"C:Music", false},
        {L"\\Music", L"\\Music", false},
        {L"\\\\nas", L"\\\\nas", false},
        {L"\\\\nas\\", L"\\\\nas", false},
        {L"\\\\\\share", L"\\\\\\share", false},
        {L"\"", L"\"", false},
        {L"", L"", false},
    };
    for (const auto& c : cases) {
        const std::wstring folder = FolderFromTyped(c.typed);
        EXPECT_EQ(folder, c.folder) << testing::PrintToString(std::wstring(c.typed));
        EXPECT_EQ(IsFullFolderPath(folder), c.full) << testing::PrintToString(folder);
    }
}
