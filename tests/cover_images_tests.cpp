// The cover of a page: the images that name themselves covers, and an image's size.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CoverImages.h"

TEST(Covers, RankedByTheNamesThatPlayersUse)
{
    const struct {
        std::vector<std::string> images;
        std::vector<int> ranked;
    } cases[] = {
        {{"back.jpg", "Folder.jpg", "cover.png"}, {1, 2}},
        {{"back.jpg", "front.png", "Cover.JPG"}, {2, 1}},
        {{"back.jpg", "folder.png"}, {1}},  // folder.* in every format
        {{"folder.png", "folder.jpg", "cover.gif"}, {1, 0, 2}},
        {{"album.gif", "AlbumArt_{X}_Large.jpg", "AlbumArtSmall.jpg"}, {1, 2, 0}},
        {{"scan.png"}, {0}},
        {{"Artist - Album - Back.jpg", "Artist - Album - Front.jpg"}, {1}},  // the word "front"
        {{"Frontier.jpg", "Confront.png"}, {}},  // but within a word
        {{"front_cover (2).png", "folder.jpg"}, {1, 0}},
        {{"scan1.png", "scan2.png"}, {}},
        {{"tessaline-cover.png"}, {}},  // the tool's own is never an input
        {{"tessaline-cover.png", "booklet.jpg"}, {1}},
        {{"Tessaline-Cover.JPG", "tessaline-cover.gif", "booklet.jpg"}, {2}},  // nor any other of its names
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RankCovers(c.images), c.ranked) << c.images.front();
    }
}

TEST(Covers, AJpegsSizeBehindItsMetadata)
{
    // SOI, then comment segments of 64 KB, then the frame header of a 600 by 400 image.
    std::string jpeg = "\xFF\xD8";
    for (int segment = 0; segment < 6; ++segment) {
        jpeg += std::string("\xFF\xFE\xFF\xFF", 4) + std::string(0xFFFD, 'x');
    }
    jpeg += std::string("\xFF\xC0\x00\x11\x08\x01\x90\x02\x58", 9) + std::string(8, '\0');
    int width = 0, height = 0;
    EXPECT_TRUE(ImageSize(jpeg, width, height));
    EXPECT_EQ(width, 600);
    EXPECT_EQ(height, 400);
    // Read in windows: the walk says where it must go on, past the first 256 KB.
    uint64_t at = 2;
    const std::string first = jpeg.substr(0, 256 * 1024);
    EXPECT_FALSE(ImageSize(first, width, height));
    ASSERT_EQ(static_cast<int>(WalkJpegSegments(first, 0, at, width, height)), static_cast<int>(JpegWalk::Beyond));
    EXPECT_EQ(at, 2u + 4 * 0x10001u) << "the start of the first segment past the window";
    // Then in windows of 16 bytes, each at the end of the segment before: one for each segment left.
    int windows = 0;
    JpegWalk walk;
    while ((walk = WalkJpegSegments(jpeg.substr(at, 16), at, at, width, height)) == JpegWalk::Beyond && windows < 10) {
        ++windows;
    }
    EXPECT_EQ(static_cast<int>(walk), static_cast<int>(JpegWalk::Found));
    EXPECT_EQ(windows, 2);
    EXPECT_EQ(width, 600);
    std::string broken = jpeg.substr(0, 6) + "\x00\x00" + jpeg.substr(8);
    at = 2;
    EXPECT_EQ(static_cast<int>(WalkJpegSegments(broken, 0, at, width, height)), static_cast<int>(JpegWalk::None))
        << "a length below 2 tells no size";
}
