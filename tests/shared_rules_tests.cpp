// The rules that the plug-in and the page maker each write in their own code (the DLL links no
// standard library), held to one statement of each: the address of a file for the mini-browser's
// engine, and the name of a shown page, which the plug-in makes and the page maker must accept.
#include <string>

#include <gtest/gtest.h>

#include "ReferenceRules.h"
#include "OwnFiles.h"
#include "ShownPages.h"
#include "TextRules.h"

TEST(SharedRules, BothProgramsEscapeEveryByteOfAnAddressAsTheReferenceDoes)
{
    for (int value = 0; value < 256; ++value) {
        const std::string path = std::string("C:\\a") + static_cast<char>(value) + "b.jpg";
        const std::string address = "file:///" + path;
        char escaped[64];
        size_t length = EscapeAddress(address.data(), address.size(), escaped);
        EXPECT_EQ(std::string(escaped, length), ReferenceEscape(address)) << "the plug-in, byte " << value;
        EXPECT_EQ(FileAddress(path), ReferenceEscape(address)) << "the page maker, byte " << value;
    }
}

TEST(SharedRules, EveryShownPageNameThatThePluginMakesThePageMakerTakes)
{
    for (const char* folder : {"C:\\Music\\Rock\\", "\\\\server\\share\\A\\", "D:\\", "C:\\\xE9t\xE9\\", ""}) {
        char name[ShownPageNameSize];
        size_t length = ShownPageName(folder, std::string(folder).size(), name);
        EXPECT_TRUE(IsShownPageName(std::string(name, length))) << name;
    }
}

// The plug-in names its fallback page's temporary file as the page maker names its own, so that
// the page maker's sweeps know it for one of the tool's.
TEST(SharedRules, ThePluginsTemporaryNameIsOneThatThePageMakerKnows)
{
    char suffix[TemporarySuffixSize];
    FormatTemporarySuffix(suffix, 4294967295u, "0123456789abcdef");
    std::string target;
    ASSERT_TRUE(SplitTemporaryName(std::string("tessaline-fallback.html") + suffix, target));
    EXPECT_EQ(target, "tessaline-fallback.html");
    EXPECT_EQ(std::string("index.html") + suffix, "index.html" + OwnTemporarySuffix(4294967295u, "0123456789abcdef"));
}
