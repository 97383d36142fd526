// Small covers for the library page, made through GDI+. Windows XP has GDI+ as a side-by-side part,
// not in the system folder, so it is loaded at run time, first as that part and then from the
// system folder: where neither can be had, no thumbnails are made and everything else runs on.
#pragma once

#include <string>

// The GDI+ functions that a thumbnail takes, by name: all of GDI+ 1.0, which Windows XP has.
extern const char* const ThumbnailGdiplusFunctions[];
extern const size_t ThumbnailGdiplusFunctionCount;

// The most pixels that a picture may have to be made small: a picture is checked by its own
// header before GDI+ decodes it, so that a small file that claims a huge picture is never decoded.
const long long ThumbnailPixelLimit = 40LL * 1000 * 1000;

class Thumbnails {
public:
    Thumbnails();  // loads and starts GDI+, where it can be had
    ~Thumbnails();
    Thumbnails(const Thumbnails&) = delete;
    Thumbnails& operator=(const Thumbnails&) = delete;

    // Whether GDI+ was loaded and started.
    bool Available() const { return token_ != 0; }

    // A JPEG of the picture `imageBytes` (JPEG, PNG, GIF or BMP), at most `longerSide` pixels on its
    // longer side and never larger than the picture, in `jpeg`, with its size; false where GDI+
    // is missing, the picture tells no size or one past ThumbnailPixelLimit, or it cannot be
    // decoded or encoded.
    bool Make(const std::string& imageBytes, int longerSide, std::string& jpeg, int& width, int& height);

private:
    void* module_ = nullptr;  // gdiplus.dll
    unsigned long token_ = 0;  // GdiplusStartup's, 0 until started
    void* functions_[16] = {};  // by the order of ThumbnailGdiplusFunctions
};
