// The cover of a page: which image of a folder names itself the album's cover, and an image's size
// from its own bytes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

// The cover that the page shows: a file beside it, and its size in pixels (0 where unknown).
struct CoverImage {
    std::string fileName;
    int width = 0;
    int height = 0;
    // Where an image of another folder lies, as the page links it: "../" for a disc folder's album
    // folder, "Artwork/" for a folder of scans below; "" for the page's own folder.
    std::string linkPrefix {};
};

// The width and height of a JPEG, PNG, GIF or BMP from its first bytes; false where they do not
// tell.
bool ImageSize(const std::string& bytes, int& width, int& height);

// A JPEG's size by a walk over its segments. `window` holds the file's bytes from `windowStart` on,
// and the walk goes on from the file's offset `at`: Found, with the size; Beyond, where the walk
// must go on past the window's end, at the new `at`; None, where the file tells no size.
enum class JpegWalk { Found, Beyond, None };
JpegWalk WalkJpegSegments(const std::string& window, uint64_t windowStart, uint64_t& at, int& width, int& height);

// Whether `fileName` has an image extension (jpg, jpeg, png, gif, bmp).
bool IsImageFileName(const std::string& fileName);

// The images that name themselves the album's cover, by the names that people and players use
// (folder.*, cover.*, front.*, AlbumArt*Large.jpg, AlbumArtSmall.jpg, album.*, then a name with
// the word "front"), best first; where none does, the only image, unless `byNameOnly`. The tool's
// own covers are never one. Indices into `images`.
std::vector<int> RankCovers(const std::vector<std::string>& images, bool byNameOnly = false);

// Whether a folder of that name holds an album's scans ("Artwork", "Scans", "Covers"), whose front
// image is the album's cover where its own folder names none.
bool IsArtworkFolderName(const std::string& folderName);
