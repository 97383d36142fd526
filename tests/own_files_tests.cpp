// The page maker's own files: which names are its own, and which of a folder's files a run removes.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FolderPageName.h"
#include "OwnFiles.h"
#include "ShownPages.h"

TEST(OwnFiles, TheNamesThatOnlyTheToolUses)
{
    const struct {
        const char* name;
        bool cover, temporary;
    } cases[] = {
        {"tessaline-cover.jpg", true, false},
        {"Tessaline-Cover.PNG", true, false},  // Windows names ignore case
        {"tessaline-cover.gif", true, false},
        {"tessaline-cover.bmp", true, false},
        {"tessaline-cover.jpeg", false, false},  // a name that the tool never gives
        {"tessaline-cover.jpg.mp3", false, false},
        {"my tessaline-cover.jpg", false, false},
        {"tessaline-cover.", false, false},
        {"Bonus_track.ogg", false, false},
        {"folder.jpg", false, false},
        {"index.html.tessaline-256.tmp", false, true},
        {"INDEX.HTML.tessaline-4294967295.TMP", false, true},
        {"tessaline-cover.jpg.tessaline-32.tmp", false, true},
        {"tessaline-cover.png.tessaline-1.tmp", false, true},
        {"index.html.tessaline-.tmp", false, false},  // no process id
        {"index.html.tessaline-12a.tmp", false, false},
        {"index.html.tessaline-12345678901.tmp", false, false},  // more than a process id holds
        {"song.mp3.tessaline-12.tmp", false, false},  // the tool never writes over a song
        {"index.htm.tessaline-12.tmp", false, false},
        {"notes.tessaline-12.tmp", false, false},
        {"index.html.tessaline-12.tmp.txt", false, false},
        {"tessaline-pages.lock", false, false},  // the hold's lock goes by its own rules
        // Today's form, with digits that nobody can guess; the earlier one above stays the tool's.
        {"index.html.tessaline-256-0123456789abcdef.tmp", false, true},
        {"Tessaline-Cover.JPG.tessaline-9-FEDCBA9876543210.TMP", false, true},
        {"index.html.tessaline-256-0123456789abcde.tmp", false, false},  // 15 digits
        {"index.html.tessaline-256-0123456789abcdef0.tmp", false, false},  // 17
        {"index.html.tessaline-256-0123456789abcdeg.tmp", false, false},
        {"index.html.tessaline--0123456789abcdef.tmp", false, false},  // no process id
        {"index.html.tessaline-256-.tmp", false, false},
        {"song.mp3.tessaline-256-0123456789abcdef.tmp", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsOwnCoverName(c.name), c.cover) << c.name;
        EXPECT_EQ(IsOwnTemporaryName(c.name), c.temporary) << c.name;
    }
    EXPECT_EQ("index.html" + OwnTemporarySuffix(256, "0123456789abcdef"),
              "index.html.tessaline-256-0123456789abcdef.tmp");
    EXPECT_TRUE(IsOwnTemporaryName(std::string(FolderPageName) + OwnTemporarySuffix(4294967295u, "ffffffffffffffff")));
    EXPECT_TRUE(IsOwnCoverName(OwnCoverName(std::string("\x89PNG\r\n\x1A\n", 8))));
    EXPECT_EQ(OwnCoverName(std::string("\x89PNG\r\n\x1A\n", 8)), "tessaline-cover.png");
    EXPECT_EQ(OwnCoverName("GIF89a"), "tessaline-cover.gif");
    EXPECT_EQ(OwnCoverName("BM...."), "tessaline-cover.bmp");
    EXPECT_EQ(OwnCoverName("\xFF\xD8\xFF"), "tessaline-cover.jpg");
}

TEST(OwnFiles, WhatARunRemovesFromAFolder)
{
    const std::string refersToJpg = "<p class=\"cover\"><img src=\"tessaline-cover.jpg\" width=\"1\" height=\"1\">";
    const std::vector<std::string> folder = {"01 Song.mp3",
                                             "Bonus_track.ogg",
                                             "folder.jpg",
                                             "tessaline-cover.jpg",
                                             "tessaline-cover.png",
                                             "index.html.tessaline-256.tmp",
                                             "tessaline-cover.jpg.tessaline-32.tmp",
                                             "notes.txt"};
    const std::vector<std::string> leftovers = {"index.html.tessaline-256.tmp", "tessaline-cover.jpg.tessaline-32.tmp"};
    auto with = [](std::vector<std::string> names, std::vector<std::string> more) {
        names.insert(names.end(), more.begin(), more.end());
        return names;
    };
    const struct {
        const char* what;
        PageKnown page;
        std::string pageBytes;
        std::vector<std::string> going;
    } cases[] = {
        {"no page: every own cover and temporary goes", PageKnown::None, "",
         with(leftovers, {"tessaline-cover.jpg", "tessaline-cover.png"})},
        {"a page that shows one cover keeps that one", PageKnown::Read, refersToJpg,
         with(leftovers, {"tessaline-cover.png"})},
        {"a page that names it in another case keeps it too", PageKnown::Read, "<img src=\"TESSALINE-COVER.PNG\">",
         with(leftovers, {"tessaline-cover.jpg"})},
        {"a page that shows none", PageKnown::Read, "<html>mine</html>",
         with(leftovers, {"tessaline-cover.jpg", "tessaline-cover.png"})},
        {"a page that was not read keeps every cover", PageKnown::Unread, "", leftovers},
    };
    for (const auto& c : cases) {
        std::vector<std::string> going = OwnFilesToRemove(folder, c.page, c.pageBytes);
        std::sort(going.begin(), going.end());
        std::vector<std::string> expected = c.going;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(going, expected) << c.what;
    }
    EXPECT_TRUE(OwnFilesToRemove({"01 Song.mp3", "cover.jpg", "index.html"}, PageKnown::None, "").empty())
        << "nothing of the user's, whatever the page";
}

TEST(ShownPages, TheirNamesAndWhatGoesToKeepTheirBound)
{
    for (const char* name : {"tessaline-shown-1a2b3c4d.html", "TESSALINE-SHOWN-X.HTML"}) {
        EXPECT_TRUE(IsShownPageName(name)) << name;
    }
    for (const char* name : {"index.html", "tessaline-shown-.html", "tessaline-shown-a b.html",
                             "tessaline-shown-a.htm", "tessaline-shown-a-cover.jpg", "tessaline-shown-a.html.tmp",
                             "tessaline-shown-012345678901234567890123456789012.html"}) {
        EXPECT_FALSE(IsShownPageName(name)) << name;
    }
    EXPECT_EQ(ShownCoverName("tessaline-shown-a.html", "\x89PNG\r\n\x1A\n"), "tessaline-shown-a-cover.png");
    EXPECT_EQ(ShownCoverName("tessaline-shown-a.html", "\xFF\xD8\xFF"), "tessaline-shown-a-cover.jpg");

    const std::vector<ShownFile> files = {
        {"tessaline-shown-old.html", 1},
        {"tessaline-shown-old-cover.jpg", 1},
        {"tessaline-shown-mid.html", 5},
        {"tessaline-shown-new.html", 9},
        {"tessaline-shown-gone-cover.png", 2},  // its page went
        {"tessaline-shown-next-cover.png", 10},  // another run's, written before its page
        {"notes.txt", 0},
        {"tessaline-shown-old.html.tessaline-7.tmp", 0},
        {"tessaline-shown-new-cover.jpg.tessaline-7-00112233445566ff.tmp", 0},
    };
    std::vector<std::string> removed = ShownFilesToRemove(files, 3);
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed,
              (std::vector<std::string> {"tessaline-shown-gone-cover.png",
                                         "tessaline-shown-new-cover.jpg.tessaline-7-00112233445566ff.tmp",
                                         "tessaline-shown-old-cover.jpg", "tessaline-shown-old.html",
                                         "tessaline-shown-old.html.tessaline-7.tmp"}));
    EXPECT_EQ(ShownFilesToRemove(files, 0).size(), 6u) << "the two most recent always stay";
    removed = ShownFilesToRemove(files, 8);
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed,
              (std::vector<std::string> {"tessaline-shown-new-cover.jpg.tessaline-7-00112233445566ff.tmp",
                                         "tessaline-shown-old.html.tessaline-7.tmp"}))
        << "a killed run's temporary files go whatever the bound, in either form";
}

TEST(ShownPages, AnAddressIsEscapedAsThePluginEscapesOne)
{
    EXPECT_EQ(FileAddress("C:\\Music\\Rock & Roll\\a_b.jpg"), "file:///C:\\Music\\Rock%20%26%20Roll\\a%5Fb.jpg");
    EXPECT_EQ(FileAddress("D:\\\xE9t\xE9 100%#"), "file:///D:\\%E9t%E9%20100%25%23");
}
