#include "FallbackPage.h"

#include <string.h>

#include "GenPlugStructures.h"
#include "PostedPages.h"
#include "PrivateTempFolder.h"
#include "TextConversion.h"
#include "TextRules.h"
#include "UnguessableName.h"

namespace {

const char FallbackPageName[] = "tessaline-fallback.html";
const size_t FallbackPageNameLength = sizeof FallbackPageName - 1;
// Enough for the fallback page and one byte more, by which a longer file tells itself apart.
const size_t FallbackPageBytesSize = 1024;
// Names tried for a temporary file before a write gives up: one that exists was planted, or is
// left from a crash, and the next name is as unguessable as the first.
const int TemporaryNameAttempts = 4;

// The user's own folder for the fallback page and the shown pages, in ANSI, with its length; 0
// while it has not been looked for, or was forgotten after a failed write.
char PrivateFolder[TempFolderSize];
DWORD PrivateFolderLength;

// Copies the user's own folder for the fallback page and the shown pages (a folder of ours below
// the temp folder, for the user alone), which ends in a backslash, into `folder` (TempFolderSize
// bytes) as ANSI text that names exactly that folder, and returns its length; 0 when there is no
// such text: there is no such folder, it does not fit, or neither its name nor its short name has
// an exact form in the code page. The mini-browser's address is ANSI text, so a folder outside the
// code page (a user name in another script) is reached through its short name.
DWORD FindPrivateFolder(char* folder)
{
    wchar_t wideFolder[PrivateTempFolderSize];
    DWORD length = GetPrivateTempFolder(wideFolder);
    if (length == 0) {
        return 0;
    }
    bool lossy;
    int ansiLength = AnsiFromWide(wideFolder, static_cast<int>(length), folder, TempFolderSize, lossy);
    if (!lossy) {
        return static_cast<DWORD>(ansiLength);
    }
    wchar_t shortFolder[TempFolderSize];
    length = GetShortPathNameW(wideFolder, shortFolder, TempFolderSize);
    if (length == 0 || length >= TempFolderSize) {
        return 0;
    }
    ansiLength = AnsiFromWide(shortFolder, static_cast<int>(length), folder, TempFolderSize, lossy);
    return lossy ? 0 : static_cast<DWORD>(ansiLength);
}

}  // namespace

// A disk clean-up may empty the temp folder while the player runs: the folder is looked for again.
DWORD GetPrivateFolder(char* folder)
{
    if (PrivateFolderLength == 0) {
        PrivateFolderLength = FindPrivateFolder(PrivateFolder);
    }
    memcpy(folder, PrivateFolder, PrivateFolderLength + 1);
    return PrivateFolderLength;
}

namespace {

void ForgetPrivateFolder()
{
    PrivateFolderLength = 0;
}

// Whether the file at `path` holds exactly the fallback page's bytes, which never change: then it
// is shown as it is, and a full disk never costs the page that is there.
bool HoldsFallbackPage(const char* path)
{
    HANDLE page = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (page == INVALID_HANDLE_VALUE) {
        return false;
    }
    char bytes[FallbackPageBytesSize];
    DWORD got = 0;
    BOOL read = ReadFile(page, bytes, sizeof bytes, &got, nullptr);
    CloseHandle(page);
    return read && got == FallbackPageLength && memcmp(bytes, FallbackPage, FallbackPageLength) == 0;
}

// Puts the whole fallback page at `path` (`length` bytes): first into a file of its own beside it,
// under a name that nobody can guess and only where nothing of that name exists (CREATE_NEW never
// opens a file or a link that is there), then moved into place, which replaces a link planted
// under the page's name rather than the file that it names. False where no whole page is there.
// Nothing waits: a write that cannot be made now is tried again at the next folder change.
bool WriteFallbackPage(const char* path, size_t length)
{
    char temporary[TempFolderSize + FallbackPageNameLength + TemporarySuffixSize];
    memcpy(temporary, path, length);
    HANDLE page = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < TemporaryNameAttempts && page == INVALID_HANDLE_VALUE; ++attempt) {
        char digits[UnguessableDigitsSize];
        char suffix[TemporarySuffixSize];
        if (!UnguessableDigits(digits)) {
            return false;
        }
        size_t suffixLength = FormatTemporarySuffix(suffix, GetCurrentProcessId(), digits);
        memcpy(temporary + length, suffix, suffixLength + 1);
        page = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (page == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            return false;
        }
    }
    if (page == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    bool whole = WriteFile(page, FallbackPage, static_cast<DWORD>(FallbackPageLength), &written, nullptr) &&
        written == FallbackPageLength;
    CloseHandle(page);
    if (!whole || !MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(temporary);
        return false;
    }
    return true;
}

}  // namespace

// The fallback page lives in the user's own temp folder: a folder that all users share would let
// another user put a page of theirs in its place. Without that folder, or where no whole page can
// be put there (a full disk), nothing is written anywhere and the missing folder page itself is
// posted, so that the mini-browser says the page is missing instead of showing the page of the
// folder before.
bool PostFallbackPage()
{
    // "file:///" and the fallback page's path (the temp folder and the page's name), unescaped.
    char fallbackAddress[AddressPrefixLength + TempFolderSize + FallbackPageNameLength];
    char* fallbackPagePath = fallbackAddress + AddressPrefixLength;
    DWORD privateFolderLength = GetPrivateFolder(fallbackPagePath);
    if (privateFolderLength == 0) {
        return PostFolderPage();
    }
    memcpy(fallbackAddress, AddressPrefix, AddressPrefixLength);
    memcpy(fallbackPagePath + privateFolderLength, FallbackPageName, FallbackPageNameLength + 1);
    size_t pathLength = privateFolderLength + FallbackPageNameLength;
    if (!HoldsFallbackPage(fallbackPagePath) && !WriteFallbackPage(fallbackPagePath, pathLength)) {
        // The folder may have gone since it was checked: it is looked for, and made, once more.
        ForgetPrivateFolder();
        char again[TempFolderSize];
        if (GetPrivateFolder(again) != privateFolderLength ||
            memcmp(again, fallbackPagePath, privateFolderLength) != 0 ||
            !WriteFallbackPage(fallbackPagePath, pathLength)) {
            return PostFolderPage();
        }
    }
    return PostEscapedAddress(fallbackAddress, AddressPrefixLength + pathLength);
}
