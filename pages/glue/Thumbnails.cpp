#include "Thumbnails.h"

#include <windows.h>
#include <objidl.h>

#include <algorithm>

#include "CoverImages.h"
#include "SystemFunction.h"
#include "ThumbnailsIds.h"

const char* const ThumbnailGdiplusFunctions[] = {
    "GdiplusStartup",         "GdiplusShutdown",           "GdipCreateBitmapFromStream",  "GdipGetImageWidth",
    "GdipGetImageHeight",     "GdipCreateBitmapFromScan0", "GdipGetImageGraphicsContext", "GdipSetInterpolationMode",
    "GdipSetPixelOffsetMode", "GdipGraphicsClear",         "GdipDrawImageRectI",          "GdipDeleteGraphics",
    "GdipSaveImageToStream",  "GdipDisposeImage",
};
const size_t ThumbnailGdiplusFunctionCount = sizeof ThumbnailGdiplusFunctions / sizeof ThumbnailGdiplusFunctions[0];

namespace {

// GDI+'s flat interface, declared here as GDI+ 1.0 has it: every call takes the standard calling
// convention and gives a status, 0 for success.
struct StartupInput {
    UINT32 version = 1;
    void* debugEventCallback = nullptr;
    BOOL suppressBackgroundThread = FALSE;
    BOOL suppressExternalCodecs = FALSE;
};
struct EncoderParameter {
    GUID guid;
    ULONG numberOfValues;
    ULONG type;
    void* value;
};
struct EncoderParameters {
    UINT count;
    EncoderParameter parameter[1];
};
typedef int(WINAPI* Startup)(ULONG_PTR*, const StartupInput*, void*);
typedef void(WINAPI* Shutdown)(ULONG_PTR);
typedef int(WINAPI* CreateBitmapFromStream)(IStream*, void**);
typedef int(WINAPI* GetImageDimension)(void*, UINT*);
typedef int(WINAPI* CreateBitmapFromScan0)(INT, INT, INT, INT, BYTE*, void**);
typedef int(WINAPI* GetImageGraphicsContext)(void*, void**);
typedef int(WINAPI* SetDrawingMode)(void*, int);
typedef int(WINAPI* GraphicsClear)(void*, DWORD);
typedef int(WINAPI* DrawImageRectI)(void*, void*, INT, INT, INT, INT);
typedef int(WINAPI* DeleteGraphics)(void*);
typedef int(WINAPI* SaveImageToStream)(void*, IStream*, const CLSID*, const EncoderParameters*);
typedef int(WINAPI* DisposeImage)(void*);
enum Function {
    StartupAt,
    ShutdownAt,
    CreateBitmapFromStreamAt,
    GetImageWidthAt,
    GetImageHeightAt,
    CreateBitmapFromScan0At,
    GetImageGraphicsContextAt,
    SetInterpolationModeAt,
    SetPixelOffsetModeAt,
    GraphicsClearAt,
    DrawImageRectIAt,
    DeleteGraphicsAt,
    SaveImageToStreamAt,
    DisposeImageAt,
};
const int PixelFormat24bppRGB = 0x00021808;
const int InterpolationModeHighQualityBicubic = 7;
const int PixelOffsetModeHighQuality = 2;
const ULONG EncoderParameterValueTypeLong = 4;
const CLSID JpegEncoder = {0x557CF401, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
const GUID EncoderQuality = {0x1D5BE4B5, 0xFA4A, 0x452D, {0x9C, 0xDD, 0x5D, 0xB3, 0x51, 0x05, 0xE7, 0xEB}};
const ULONG JpegQuality = 85;

// ole32's memory streams, loaded with GDI+ so that a program that makes no thumbnails never loads
// ole32 for them, once for all its thumbnails.
typedef HRESULT(WINAPI* CreateStreamOnHGlobalCall)(HGLOBAL, BOOL, IStream**);
typedef HRESULT(WINAPI* GetHGlobalFromStreamCall)(IStream*, HGLOBAL*);

// gdiplus.dll as Windows XP has it, a side-by-side part named by the manifest resource
// ThumbnailsGdiplusManifestId of the program; else from the system folder, by its full path.
HMODULE LoadGdiplus()
{
    ACTCTXW context = {};
    context.cbSize = sizeof context;
    context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID | ACTCTX_FLAG_HMODULE_VALID;
    context.hModule = GetModuleHandleW(nullptr);
    context.lpResourceName = MAKEINTRESOURCEW(ThumbnailsGdiplusManifestId);
    HMODULE module = nullptr;
    HANDLE activation = CreateActCtxW(&context);
    if (activation != INVALID_HANDLE_VALUE) {
        ULONG_PTR cookie = 0;
        if (ActivateActCtx(activation, &cookie)) {
            module = LoadLibraryW(L"gdiplus.dll");
            DeactivateActCtx(0, cookie);
        }
        ReleaseActCtx(activation);
    }
    if (module == nullptr) {
        wchar_t path[MAX_PATH] = L"";
        const UINT length = GetSystemDirectoryW(path, MAX_PATH);
        if (length > 0 && length + 13 < MAX_PATH) {
            lstrcatW(path, L"\\gdiplus.dll");
            module = LoadLibraryW(path);
        }
    }
    return module;
}

}  // namespace

bool Thumbnails::Load()
{
    if (tried_) {
        return token_ != 0;
    }
    tried_ = true;
    HMODULE module = LoadGdiplus();
    if (module == nullptr) {
        return false;
    }
    module_ = module;
    for (size_t at = 0; at < ThumbnailGdiplusFunctionCount; ++at) {
        functions_[at] = reinterpret_cast<void*>(GetProcAddress(module, ThumbnailGdiplusFunctions[at]));
        if (functions_[at] == nullptr) {
            return false;
        }
    }
    // ole32's memory streams, which every thumbnail takes.
    createStream_ = reinterpret_cast<void*>(
        SystemFunction<CreateStreamOnHGlobalCall>(L"ole32.dll", "CreateStreamOnHGlobal"));
    streamMemory_ =
        reinterpret_cast<void*>(SystemFunction<GetHGlobalFromStreamCall>(L"ole32.dll", "GetHGlobalFromStream"));
    if (createStream_ == nullptr || streamMemory_ == nullptr) {
        return false;
    }
    StartupInput input;
    ULONG_PTR token = 0;
    if (reinterpret_cast<Startup>(functions_[StartupAt])(&token, &input, nullptr) == 0) {
        token_ = static_cast<unsigned long>(token);
    }
    return token_ != 0;
}

Thumbnails::~Thumbnails()
{
    if (token_ != 0) {
        reinterpret_cast<Shutdown>(functions_[ShutdownAt])(token_);
    }
    if (module_ != nullptr) {
        FreeLibrary(static_cast<HMODULE>(module_));
    }
}

bool Thumbnails::Make(const std::string& imageBytes, int longerSide, std::string& jpeg, int& width, int& height)
{
    jpeg.clear();
    int pictureWidth = 0, pictureHeight = 0;
    if (longerSide <= 0 || !ImageSize(imageBytes, pictureWidth, pictureHeight) || pictureWidth <= 0 ||
        pictureHeight <= 0 || static_cast<long long>(pictureWidth) * pictureHeight > ThumbnailPixelLimit || !Load()) {
        return false;
    }
    const auto createStream = reinterpret_cast<CreateStreamOnHGlobalCall>(createStream_);
    const auto streamMemory = reinterpret_cast<GetHGlobalFromStreamCall>(streamMemory_);
    IStream* source = nullptr;
    IStream* target = nullptr;
    void* picture = nullptr;
    void* thumbnail = nullptr;
    void* graphics = nullptr;
    bool made = false;
    ULONG written = 0;
    LARGE_INTEGER start = {};
    UINT decodedWidth = 0, decodedHeight = 0;
    if (createStream(nullptr, TRUE, &source) == S_OK &&
        source->Write(imageBytes.data(), static_cast<ULONG>(imageBytes.size()), &written) == S_OK &&
        written == imageBytes.size() && source->Seek(start, STREAM_SEEK_SET, nullptr) == S_OK &&
        reinterpret_cast<CreateBitmapFromStream>(functions_[CreateBitmapFromStreamAt])(source, &picture) == 0 &&
        reinterpret_cast<GetImageDimension>(functions_[GetImageWidthAt])(picture, &decodedWidth) == 0 &&
        reinterpret_cast<GetImageDimension>(functions_[GetImageHeightAt])(picture, &decodedHeight) == 0 &&
        decodedWidth > 0 && decodedHeight > 0 &&
        static_cast<long long>(decodedWidth) * decodedHeight <= ThumbnailPixelLimit) {
        // The longer side at most `longerSide`, and never larger than the picture.
        const double scale =
            std::min(1.0, static_cast<double>(longerSide) / static_cast<double>(std::max(decodedWidth, decodedHeight)));
        width = std::max(1, static_cast<int>(decodedWidth * scale + 0.5));
        height = std::max(1, static_cast<int>(decodedHeight * scale + 0.5));
        LONG quality = JpegQuality;
        EncoderParameters parameters = {1, {{EncoderQuality, 1, EncoderParameterValueTypeLong, &quality}}};
        made = reinterpret_cast<CreateBitmapFromScan0>(functions_[CreateBitmapFromScan0At])(
                   width, height, 0, PixelFormat24bppRGB, nullptr, &thumbnail) == 0 &&
            reinterpret_cast<GetImageGraphicsContext>(functions_[GetImageGraphicsContextAt])(thumbnail, &graphics) ==
                0 &&
            reinterpret_cast<SetDrawingMode>(functions_[SetInterpolationModeAt])(
                graphics, InterpolationModeHighQualityBicubic) == 0 &&
            reinterpret_cast<SetDrawingMode>(functions_[SetPixelOffsetModeAt])(graphics, PixelOffsetModeHighQuality) ==
                0 &&
            // A transparent picture stands on white, as the page's background is.
            reinterpret_cast<GraphicsClear>(functions_[GraphicsClearAt])(graphics, 0xFFFFFFFF) == 0 &&
            reinterpret_cast<DrawImageRectI>(functions_[DrawImageRectIAt])(graphics, picture, 0, 0, width, height) ==
                0 &&
            createStream(nullptr, TRUE, &target) == S_OK &&
            reinterpret_cast<SaveImageToStream>(functions_[SaveImageToStreamAt])(thumbnail, target, &JpegEncoder,
                                                                                 &parameters) == 0;
    }
    if (made) {
        ULARGE_INTEGER size = {};
        HGLOBAL memory = nullptr;
        made = target->Seek(start, STREAM_SEEK_CUR, &size) == S_OK && size.QuadPart > 0 &&
            size.QuadPart < 16u * 1024 * 1024 && streamMemory(target, &memory) == S_OK;
        const char* bytes = made ? static_cast<const char*>(GlobalLock(memory)) : nullptr;
        if (bytes != nullptr) {
            jpeg.assign(bytes, static_cast<size_t>(size.QuadPart));
            GlobalUnlock(memory);
        }
        made = !jpeg.empty();
    }
    if (graphics != nullptr) {
        reinterpret_cast<DeleteGraphics>(functions_[DeleteGraphicsAt])(graphics);
    }
    for (void* image : {thumbnail, picture}) {
        if (image != nullptr) {
            reinterpret_cast<DisposeImage>(functions_[DisposeImageAt])(image);
        }
    }
    for (IStream* stream : {target, source}) {
        if (stream != nullptr) {
            stream->Release();
        }
    }
    return made;
}
