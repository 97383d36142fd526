// The text rules of a page: tag text made clean, and text and names made safe for HTML and links.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ExtendedLengthPath.h"
#include "TagText.h"

TEST(Text, TagTextIsCleanedAndCut)
{
    const std::string replacement = "\xEF\xBF\xBD";
    EXPECT_EQ(CleanTagText("plain \xC3\xA9 \xE6\x97\xA5", 100), "plain \xC3\xA9 \xE6\x97\xA5");
    EXPECT_EQ(CleanTagText("bell\x07tab\tline\nend\r\nold\rmac\x7F", 100),
              "bell" + replacement + "tab line end old mac" + replacement)
        << "tabs and line ends as a space, a CR LF as one";
    EXPECT_EQ(CleanTagText("bad \xC3 \xFF \xED\xA0\x80 \xC0\xAF", 100),
              "bad " + replacement + " " + replacement + " " + replacement + replacement + replacement + " " +
                  replacement + replacement);
    EXPECT_EQ(CleanTagText("\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5", 2), "\xE6\x97\xA5\xE6\x97\xA5...");
    EXPECT_EQ(EscapeHtml("<b>Rock & Roll</b> \"Live\" 'x'"),
              "&lt;b&gt;Rock &amp; Roll&lt;/b&gt; &quot;Live&quot; &#39;x&#39;");
}

TEST(Text, LinksAndPlainNames)
{
    EXPECT_EQ(LinkToFile("folder.jpg"), "folder.jpg");
    EXPECT_EQ(LinkToFile("Front Cover (1).jpg"), "Front%20Cover%20(1).jpg");
    EXPECT_EQ(LinkToFile("a&b#\"c.png"), "a%26b%23%22c.png");
    EXPECT_TRUE(IsPlainFileName("Front Cover (1).jpg"));
    EXPECT_FALSE(IsPlainFileName("cover #1.png"));
    EXPECT_FALSE(IsPlainFileName("caf\xC3\xA9.jpg"));
    EXPECT_EQ(Utf8FromWide(L"A\u00E9\u65E5"), "A\xC3\xA9\xE6\x97\xA5");
}

TEST(Text, ExtendedLengthPaths)
{
    EXPECT_EQ(ExtendedLengthPath(L"C:\\Music\\A"), L"\\\\?\\C:\\Music\\A");
    EXPECT_EQ(ExtendedLengthPath(L"\\\\server\\share\\A"), L"\\\\?\\UNC\\server\\share\\A");
    EXPECT_EQ(ExtendedLengthPath(L"\\\\?\\C:\\A"), L"\\\\?\\C:\\A");
    EXPECT_EQ(ExtendedLengthPath(L"relative\\A"), L"relative\\A");
}
