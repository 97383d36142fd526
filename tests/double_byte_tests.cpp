// Names in a double-byte ANSI code page (932): the second byte of a character may have the value
// of "\" (0x5C), and must never be taken for a separator. CTest runs this program with
// TESSALINE_LOCALE=ja_JP.UTF-8, with which the Wine runner gives Wine's processes code page 932.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PluginContract.h"
#include "StandInHost.h"

namespace {

// "表" in code page 932: lead byte 0x95, second byte 0x5C.
const std::string Hyo = "\x95\x5C";

class DoubleByte : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(GetACP(), 932u) << "this program needs the ja_JP.UTF-8 locale (code page 932)";
        ASSERT_NE(GetSystemMetrics(SM_DBCSENABLED), 0);
    }
};

}  // namespace

TEST_F(DoubleByte, FolderWhoseNameEndsInA5CSecondByte)
{
    StandInHost host;
    host.ShowMiniBrowser(true);
    host.MakeDirectory(Hyo);
    host.WriteFileBytes(Hyo + "\\index.html", "<html></html>");
    ASSERT_TRUE(host.ReadFileBytes(Hyo + "\\index.html"))
        << "the folder's name must survive the trip to the file system";
    ASSERT_TRUE(host.Load());
    host.Init();
    host.SetEntry(host.PathOf(Hyo + "\\a.mp3"));
    host.Tick();
    EXPECT_EQ(host.imports.findFirstFilePaths, std::vector<std::string> {host.PathOf(Hyo + "\\index.html")});
    ASSERT_EQ(host.pages.size(), 1u);
    // Escaping works on single bytes: the lead byte is escaped, the 0x5C second byte is not.
    const std::string tail = "%95\\\\index.html";
    EXPECT_EQ(host.pages[0].substr(host.pages[0].size() - tail.size()), tail);
}

TEST_F(DoubleByte, EntryWhoseFileNameHoldsA5CSecondByte)
{
    StandInHost host;
    host.ShowMiniBrowser(true);
    host.MakeDirectory("Album");
    host.WriteFileBytes("Album\\index.html", "<html></html>");
    ASSERT_TRUE(host.Load());
    host.Init();
    host.SetEntry("Album\\" + Hyo + ".mp3");
    host.Tick();
    EXPECT_EQ(host.imports.findFirstFilePaths, std::vector<std::string> {"Album\\index.html"});
    EXPECT_EQ(host.pages, std::vector<std::string> {"file:///Album\\index.html"});
}

TEST_F(DoubleByte, LibraryFileNameHoldingA5CSecondByte)
{
    // The description and the settings file both split the library's own path.
    StandInHost host("gen_" + Hyo + ".dll");
    ASSERT_TRUE(host.Load());
    host.Init();
    EXPECT_EQ(std::string(host.Descriptor()->description), Contract::Description("gen_" + Hyo + ".dll"));
    host.Quit();
    EXPECT_EQ(host.imports.profileWritePaths.front(), host.PluginFolder() + "plugin.ini");
    EXPECT_NE(host.SettingsFileBytes(), "");
}
