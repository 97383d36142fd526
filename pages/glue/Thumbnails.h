// Small covers for the library page, made through GDI+. Windows XP has GDI+ as a side-by-side part,
// not in the system folder, so it is loaded at run time, first as that part and then from the
// system folder: where neither can be had, no thumbnails are made and everything else runs on.
#pragma once

#include <string>

#include "FileLayer.h"

// The GDI+ functions that a thumbnail takes, by name: all of GDI+ 1.0, which Windows XP has.
extern const char* const ThumbnailGdiplusFunctions[];
extern const size_t ThumbnailGdiplusFunctionCount;

// The most pixels that a picture may have to be made small: a picture is checked by its own
// header before GDI+ decodes it, so that a small file that claims a huge picture is never decoded.
const long long ThumbnailPixelLimit = 40LL * 1000 * 1000;

// GDI+ is loaded when the first thumbnail is asked for, so that a run that makes none never loads it.
class Thumbnails : public ThumbnailMaker {
public:
    Thumbnails() = default;
    ~Thumbnails() override;
    Thumbnails(const Thumbnails&) = delete;
    Thumbnails& operator=(const Thumbnails&) = delete;

    // Loads and starts GDI+ where it was not yet tried; whether it was loaded and started.
    bool Load();
    bool Ready() override { return Load(); }

    // As ThumbnailMaker's, for a picture in JPEG, PNG, GIF or BMP; false also where GDI+ is
    // missing, or the picture tells no size or one past ThumbnailPixelLimit.
    bool Make(const std::string& imageBytes, int longerSide, std::string& jpeg, int& width, int& height) override;

private:
    bool tried_ = false;
    void* module_ = nullptr;  // gdiplus.dll
    unsigned long token_ = 0;  // GdiplusStartup's, 0 until started
    void* functions_[16] = {};  // by the order of ThumbnailGdiplusFunctions
    void* createStream_ = nullptr;  // ole32's CreateStreamOnHGlobal
    void* streamMemory_ = nullptr;  // and GetHGlobalFromStream
};
