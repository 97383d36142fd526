// The benchmark's floor: what any page maker must do at least, as a small program of the same kind
// under the same Wine. It walks the library and, for a first run, reads of each audio file only
// what a tag reader must read of its format, seeking past what it does not need:
//   MP3: the ID3v2 frames, seeking past pictures; the first frame after the tag (its Xing, Info or
//        VBRI header, without which the whole file, whose frames alone give a variable rate's
//        length); the last 4 KB (ID3v1 and an APE tag).
//   FLAC: the blocks' headers, STREAMINFO, the comments and the cue sheet, seeking past pictures,
//        padding and the seek table.
//   Ogg (Vorbis, Opus): the pages that hold the first packets (the stream's header and its
//        comments), and the last 16 KB (the last page's position gives the length).
//   MP4: the top-level atoms' headers, seeking past the audio, and the moov whole (its first
//        cover found in it by the "covr" atom's name).
//   WavPack: the first block's header, and the APE tag from the tail.
//   WMA: the ASF header object whole.
//   DSF: its header chunks, and the ID3v2 frames at its metadata pointer, seeking past pictures.
//   Cue sheets whole; an image file's first 4 KB, which give its size.
// A folder without an image file has its first embedded picture read whole and copied beside the
// page; each page and cover is written through a temporary file created anew, written through to
// the disk, and moved into place. A re-run lists each folder and reads its page whole.
// With LIBRARY_BYTES, a first run is over a library: each folder's cover (its first image file,
// read whole, or the embedded picture copied) is made a small cover through GDI+, as the page maker
// makes it, and written beside the page; at the end a library page of LIBRARY_BYTES is written at
// the top.
// Usage: pages_floor.exe first|rerun|clean PAGE_BYTES FOLDER [LIBRARY_BYTES]
//        pages_floor.exe show PAGE_BYTES FOLDER PAGE
//   first writes "floor.html" (and "floor.html-cover.jpg", "floor.html-small.jpg", and at the top
//   "floor-library.html"), rerun reads "index.html", clean removes what first wrote; show does for
//   FOLDER alone what first does, its page (and cover) at PAGE, as the page maker's --show does.
#include <windows.h>

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AudioFileNames.h"
#include "FolderEntries.h"
#include "LibraryPage.h"
#include "Thumbnails.h"

namespace {

const DWORD WindowBytes = 16 * 1024;

// The name's characters cut to bytes: enough to see an extension, which is ASCII, and cheaper than
// any conversion, as a floor should be.
std::string AsciiBytesOf(const std::wstring& wide)
{
    return std::string(wide.begin(), wide.end());
}

std::string LowerExtension(const std::wstring& name)
{
    const size_t dot = name.rfind(L'.');
    std::string extension = dot == std::wstring::npos ? std::string() : AsciiBytesOf(name.substr(dot + 1));
    for (char& c : extension) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return extension;
}

// One open file read through one reused window: a range within the window is had without a read,
// any other is read with the window's size from its start, so that a tag's small frames cost one
// read together and a picture passed over costs none.
class Reader {
public:
    Reader(HANDLE file, std::vector<char>& buffer)
        : file_(file)
        , buffer_(buffer)
    {
        LARGE_INTEGER size;
        size_ = GetFileSizeEx(file, &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
    }
    uint64_t Size() const { return size_; }

    // The `bytes` at `offset`, null where the file holds fewer.
    const unsigned char* At(uint64_t offset, DWORD bytes)
    {
        if (offset >= windowStart_ && offset + bytes <= windowStart_ + windowBytes_) {
            return Bytes() + (offset - windowStart_);
        }
        const DWORD want = bytes > WindowBytes ? bytes : WindowBytes;
        if (buffer_.size() < want) {
            buffer_.resize(want);
        }
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(offset);
        DWORD read = 0;
        windowStart_ = offset;
        windowBytes_ = 0;
        if (!SetFilePointerEx(file_, at, nullptr, FILE_BEGIN) ||
            !ReadFile(file_, buffer_.data(), want, &read, nullptr)) {
            return nullptr;
        }
        windowBytes_ = read;
        return read >= bytes ? Bytes() : nullptr;
    }

private:
    const unsigned char* Bytes() const { return reinterpret_cast<const unsigned char*>(buffer_.data()); }

    HANDLE file_;
    std::vector<char>& buffer_;
    uint64_t size_ = 0;
    uint64_t windowStart_ = 0;
    DWORD windowBytes_ = 0;
};

uint32_t Big32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
        p[3];
}

uint32_t Synchsafe(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0] & 0x7F) << 21 | (p[1] & 0x7F) << 14 | (p[2] & 0x7F) << 7 | (p[3] & 0x7F);
}

// What a folder needs of its files' pictures: none where it has an image file, else the first.
struct PictureWanted {
    bool wanted = false;
    std::string bytes;
};

void TakePicture(Reader& reader, uint64_t at, uint32_t size, PictureWanted& picture)
{
    const unsigned char* bytes = picture.wanted && size <= 16 * 1024 * 1024 ? reader.At(at, size) : nullptr;
    if (bytes != nullptr) {
        picture.bytes.assign(reinterpret_cast<const char*>(bytes), size);
        picture.wanted = false;
    }
}

// The ID3v2 tag at `start`: its frames, each read where it is text and passed over where it is a
// picture; the offset after the tag.
uint64_t ReadId3v2(Reader& reader, uint64_t start, PictureWanted& picture)
{
    const unsigned char* header = reader.At(start, 10);
    if (header == nullptr || memcmp(header, "ID3", 3) != 0) {
        return start;
    }
    const int version = header[3];
    const uint64_t end = start + 10 + Synchsafe(header + 6);
    const DWORD headerBytes = version == 2 ? 6 : 10;
    uint64_t at = start + 10;
    while (at + headerBytes <= end) {
        const unsigned char* frame = reader.At(at, headerBytes);
        if (frame == nullptr || frame[0] == 0) {
            break;  // padding
        }
        const bool isPicture = memcmp(frame, version == 2 ? "PIC" : "APIC", version == 2 ? 3 : 4) == 0;
        const uint32_t size = version == 2 ? (Big32(frame + 2) & 0xFFFFFF)
            : version == 4                 ? Synchsafe(frame + 4)
                                           : Big32(frame + 4);
        if (size > end - at) {
            break;
        }
        if (isPicture) {
            TakePicture(reader, at + headerBytes, size, picture);
        } else {
            reader.At(at + headerBytes, size);
        }
        at += headerBytes + size;
    }
    return end;
}

bool HasLengthHeader(const unsigned char* frame, DWORD bytes)
{
    for (DWORD at = 0; frame != nullptr && at + 4 <= bytes; ++at) {
        if (memcmp(frame + at, "Xing", 4) == 0 || memcmp(frame + at, "Info", 4) == 0 ||
            memcmp(frame + at, "VBRI", 4) == 0) {
            return true;
        }
    }
    return false;
}

void ReadMp3(Reader& reader, PictureWanted& picture)
{
    const uint64_t audio = ReadId3v2(reader, 0, picture);
    // The first frame, and its Xing, Info or VBRI header; without one, the length of a file of
    // variable rate is known only from all its frames, so it is read whole.
    const DWORD firstBytes = 1024;
    if (!HasLengthHeader(reader.At(audio, firstBytes), firstBytes)) {
        for (uint64_t at = audio; at < reader.Size(); at += 64 * 1024) {
            reader.At(at, 64 * 1024);
        }
    }
    if (reader.Size() > 4096) {
        reader.At(reader.Size() - 4096, 4096);  // ID3v1 and an APE tag
    }
}

void ReadFlac(Reader& reader, PictureWanted& picture)
{
    uint64_t at = 4;
    for (int blocks = 0; blocks < 1000 && at + 4 <= reader.Size(); ++blocks) {
        const unsigned char* header = reader.At(at, 4);
        if (header == nullptr) {
            return;
        }
        const unsigned char kind = header[0] & 0x7F;
        const bool last = (header[0] & 0x80) != 0;
        const uint32_t size = Big32(header) & 0xFFFFFF;
        if (kind == 0 || kind == 4 || kind == 5) {  // STREAMINFO, VORBIS_COMMENT, CUESHEET
            reader.At(at + 4, size);
        } else if (kind == 6 && picture.wanted) {
            // A PICTURE block: its type, its MIME type and description, four numbers, then the data.
            const unsigned char* fields = reader.At(at + 4, 8);
            const uint32_t mimeLength = fields != nullptr ? Big32(fields + 4) : 0;
            const unsigned char* description = fields != nullptr ? reader.At(at + 12 + mimeLength, 4) : nullptr;
            const uint64_t lengthAt = description != nullptr ? at + 16 + mimeLength + Big32(description) + 16 : 0;
            const unsigned char* length = description != nullptr ? reader.At(lengthAt, 4) : nullptr;
            if (length != nullptr) {
                TakePicture(reader, lengthAt + 4, Big32(length), picture);
            }
        }
        at += 4 + size;
        if (last) {
            return;
        }
    }
}

void ReadOgg(Reader& reader, int headerPackets)
{
    // Pages from the start until the header packets are whole: a packet ends at a lacing value
    // below 255.
    uint64_t at = 0;
    int packets = 0;
    for (int pages = 0; pages < 64 && packets < headerPackets; ++pages) {
        const unsigned char* header = reader.At(at, 27);
        if (header == nullptr || memcmp(header, "OggS", 4) != 0) {
            return;
        }
        const DWORD segments = header[26];
        const unsigned char* lacing = reader.At(at + 27, segments);
        if (lacing == nullptr) {
            return;
        }
        uint32_t body = 0;
        for (DWORD segment = 0; segment < segments; ++segment) {
            body += lacing[segment];
            packets += lacing[segment] < 255 ? 1 : 0;
        }
        reader.At(at + 27 + segments, body);
        at += 27 + segments + body;
    }
    if (reader.Size() > WindowBytes) {
        reader.At(reader.Size() - WindowBytes, WindowBytes);  // the last page, with the length
    }
}

void ReadMp4(Reader& reader, PictureWanted& picture)
{
    uint64_t at = 0;
    for (int atoms = 0; atoms < 1000 && at + 8 <= reader.Size(); ++atoms) {
        const unsigned char* header = reader.At(at, 16);
        if (header == nullptr) {
            return;
        }
        uint64_t size = Big32(header);
        if (size == 1) {
            size = static_cast<uint64_t>(Big32(header + 8)) << 32 | Big32(header + 12);
        } else if (size == 0) {
            size = reader.Size() - at;
        }
        if (size < 8) {
            return;
        }
        if (memcmp(header + 4, "moov", 4) == 0 && size <= 64 * 1024 * 1024) {
            const unsigned char* moov = reader.At(at, static_cast<DWORD>(size));
            // Its first cover: the data atom inside "covr", past that atom's 16 bytes of header.
            const unsigned char* end = moov != nullptr ? moov + size : nullptr;
            for (const unsigned char* covr = moov; picture.wanted && covr != nullptr && covr + 24 <= end; ++covr) {
                if (memcmp(covr, "covr", 4) == 0 && memcmp(covr + 8, "data", 4) == 0) {
                    const uint32_t dataSize = Big32(covr + 4);
                    if (dataSize > 16 && covr + 4 + dataSize <= end) {
                        picture.bytes.assign(reinterpret_cast<const char*>(covr + 20), dataSize - 16);
                        picture.wanted = false;
                    }
                    break;
                }
            }
        }
        at += size;
    }
}

void ReadApeFromTail(Reader& reader, uint64_t end)
{
    const unsigned char* footer = end >= 32 ? reader.At(end - 32, 32) : nullptr;
    if (footer == nullptr || memcmp(footer, "APETAGEX", 8) != 0) {
        return;
    }
    const uint32_t size = static_cast<uint32_t>(footer[12]) | footer[13] << 8 | footer[14] << 16 |
        static_cast<uint32_t>(footer[15]) << 24;
    if (size <= end) {
        reader.At(end - size, size);
    }
}

void ReadWavPack(Reader& reader)
{
    reader.At(0, 32);  // the first block's header: its rate, its samples
    ReadApeFromTail(reader, reader.Size());
}

void ReadAsf(Reader& reader)
{
    const unsigned char* header = reader.At(0, 30);
    uint64_t size = 0;
    if (header != nullptr) {
        memcpy(&size, header + 16, 8);
    }
    if (size > 0 && size <= 64 * 1024 * 1024) {
        reader.At(0, static_cast<DWORD>(size));
    }
}

void ReadDsf(Reader& reader, PictureWanted& picture)
{
    const unsigned char* header = reader.At(0, 92);
    if (header == nullptr || memcmp(header, "DSD ", 4) != 0) {
        return;
    }
    uint64_t metadata = 0;
    memcpy(&metadata, header + 20, 8);
    if (metadata != 0) {
        ReadId3v2(reader, metadata, picture);
    }
}

void ReadAudio(const std::wstring& path, const std::string& extension, std::vector<char>& buffer,
               PictureWanted& picture)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    Reader reader(file, buffer);
    if (extension == "mp3") {
        ReadMp3(reader, picture);
    } else if (extension == "flac") {
        ReadFlac(reader, picture);
    } else if (extension == "ogg" || extension == "oga") {
        ReadOgg(reader, 3);
    } else if (extension == "opus") {
        ReadOgg(reader, 2);
    } else if (extension == "m4a" || extension == "mp4" || extension == "aac") {
        ReadMp4(reader, picture);
    } else if (extension == "wv") {
        ReadWavPack(reader);
    } else if (extension == "wma" || extension == "asf") {
        ReadAsf(reader);
    } else if (extension == "dsf") {
        ReadDsf(reader, picture);
    } else {
        reader.At(0, WindowBytes);
    }
    CloseHandle(file);
}

void ReadWhole(const std::wstring& path, std::vector<char>& buffer, DWORD limit)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        Reader reader(file, buffer);
        reader.At(0, static_cast<DWORD>(reader.Size() < limit ? reader.Size() : limit));  // the whole, or its start
        CloseHandle(file);
    }
}

// `bytes` into `path` through a temporary file beside it, as a page maker that never leaves half a
// file must write.
void PutThroughTemporary(const std::wstring& path, const char* bytes, size_t size)
{
    const std::wstring temporary = path + L".floor-tmp";
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD done = 0;
    WriteFile(file, bytes, static_cast<DWORD>(size), &done, nullptr);
    CloseHandle(file);
    MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

enum class Mode { First, Rerun, Clean };

// The picture itself within `bytes`: an embedded picture is copied with its tag's fields before it
// (its kind, its type's name, its description), which a page maker skips by them; the floor finds
// the JPEG's or the PNG's signature instead.
std::string PictureWithin(const std::string& bytes)
{
    const size_t jpeg = bytes.find("\xFF\xD8\xFF"), png = bytes.find("\x89PNG");
    const size_t at = std::min(jpeg, png);
    return at == std::string::npos ? bytes : bytes.substr(at);
}

// The whole file into `bytes`, at most 16 MB, as a cover is read to be made small.
void ReadWholeInto(const std::wstring& path, std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    LARGE_INTEGER size = {};
    DWORD read = 0;
    if (GetFileSizeEx(file, &size) && size.QuadPart <= 16 * 1024 * 1024) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        if (!bytes.empty() && !ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr)) {
            read = 0;
        }
        bytes.resize(read);
    }
    CloseHandle(file);
}

void Walk(const std::wstring& folder, Mode mode, const std::string& page, std::vector<char>& buffer,
          const std::wstring& shownPage = std::wstring(), Thumbnails* smallCovers = nullptr)
{
    std::vector<std::wstring> folders, audio, images, sheets;
    ForEachFolderEntry(folder, [&](const std::wstring& name, const WIN32_FIND_DATAW& entry) {
        const std::wstring path = folder + L"\\" + name;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            folders.push_back(path);
            return;
        }
        const std::string extension = LowerExtension(name);
        if (IsAudioFileName(AsciiBytesOf(name))) {
            audio.push_back(path);
        } else if (extension == "jpg" || extension == "jpeg" || extension == "png") {
            if (name.compare(0, 5, L"floor") != 0) {
                images.push_back(path);
            }
        } else if (extension == "cue") {
            sheets.push_back(path);
        }
    });
    if (!audio.empty()) {
        if (mode == Mode::First) {
            PictureWanted picture;
            picture.wanted = images.empty();
            for (const std::wstring& path : audio) {
                ReadAudio(path, LowerExtension(path), buffer, picture);
            }
            for (const std::wstring& path : sheets) {
                ReadWhole(path, buffer, 1024 * 1024);
            }
            std::string image;
            if (!images.empty()) {
                if (smallCovers != nullptr) {
                    ReadWholeInto(images[0], image);
                } else {
                    ReadWhole(images[0], buffer, 4096);
                }
            }
            const std::wstring pagePath = shownPage.empty() ? folder + L"\\floor.html" : shownPage;
            if (!picture.bytes.empty()) {
                PutThroughTemporary(pagePath + L"-cover.jpg", picture.bytes.data(), picture.bytes.size());
            }
            PutThroughTemporary(pagePath, page.data(), page.size());
            std::string small;
            int width = 0, height = 0;
            if (smallCovers != nullptr &&
                smallCovers->Make(PictureWithin(image.empty() ? picture.bytes : image), ThumbnailSide, small, width,
                                  height)) {
                PutThroughTemporary(pagePath + L"-small.jpg", small.data(), small.size());
            }
        } else if (mode == Mode::Rerun) {
            ReadWhole(folder + L"\\index.html", buffer, 4 * 1024 * 1024);
        } else {
            DeleteFileW((folder + L"\\floor.html").c_str());
            DeleteFileW((folder + L"\\floor.html-cover.jpg").c_str());
            DeleteFileW((folder + L"\\floor.html-small.jpg").c_str());
        }
    }
    if (!shownPage.empty()) {
        return;  // a shown page is of one folder alone
    }
    for (const std::wstring& sub : folders) {
        Walk(sub, mode, page, buffer, std::wstring(), smallCovers);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    const bool library = mode == L"first" && argc == 5;
    if (argc != (mode == L"show" ? 5 : 4) && !library) {
        return 2;
    }
    std::string page(static_cast<size_t>(_wtoi(argv[2])), 'x');
    std::vector<char> buffer(WindowBytes);
    if (mode == L"show") {
        Walk(argv[3], Mode::First, page, buffer, argv[4]);
        return 0;
    }
    const std::wstring top = argv[3];
    if (library) {
        Thumbnails smallCovers;
        Walk(top, Mode::First, page, buffer, std::wstring(), &smallCovers);
        const std::string libraryPage(static_cast<size_t>(_wtoi(argv[4])), 'x');
        PutThroughTemporary(top + L"\\floor-library.html", libraryPage.data(), libraryPage.size());
        return 0;
    }
    Walk(top, mode == L"first" ? Mode::First : mode == L"rerun" ? Mode::Rerun : Mode::Clean, page, buffer);
    if (mode != L"first" && mode != L"rerun") {
        DeleteFileW((top + L"\\floor-library.html").c_str());
    }
    return 0;
}
