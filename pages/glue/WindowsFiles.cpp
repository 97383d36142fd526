#include "WindowsFiles.h"

#include <windows.h>
#include <aclapi.h>

#include <algorithm>
#include <vector>

#include "ExactAnsi.h"
#include "ExtendedLengthPath.h"
#include "FolderEntries.h"
#include "OwnFiles.h"
#include "ShownPages.h"
#include "SystemFunction.h"
#include "WideText.h"
#include "TagText.h"
#include "UnguessableName.h"

namespace {

uint64_t FileTimeValue(const FILETIME& time)
{
    return static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

// Every read shares reading, writing and deletion, so that it never keeps another program, or
// another run, from replacing or removing the file.
const DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// How long a run waits for another run's hold on a folder: longer than any folder takes.
const DWORD HoldWaitMs = 60000;
const DWORD HoldPollMs = 50;
// Refusals to create the lock where none is there before a folder counts as one that refuses every
// new file.
const int RefusalsOfAFolderWithoutLock = 3;

// Names tried for a write's temporary file before it fails: one that exists was planted, or is
// another write's, and the next name is as unguessable as the first.
const int TemporaryNameAttempts = 4;

// How long a move, replace or delete is tried again while a passing reader (a scanner, the
// indexer, a sync client, another run reading a page) holds the file, and the longest pause.
const DWORD PassingReaderWaitMs = 2000;
const DWORD PassingReaderPauseLimitMs = 100;

// Creates the temporary file beside `path` that a write goes to first, under a name of its own
// that nobody could guess, and only where no file or link of that name exists (CREATE_NEW never
// opens what is there): its handle, with its extended-length path in `temporary`.
HANDLE CreateTemporaryBeside(const std::wstring& path, std::wstring& temporary)
{
    for (int attempt = 0; attempt < TemporaryNameAttempts; ++attempt) {
        char digits[UnguessableDigitsSize];
        if (!UnguessableDigits(digits)) {
            return INVALID_HANDLE_VALUE;
        }
        temporary = ExtendedLengthPath(path + Widen(OwnTemporarySuffix(GetCurrentProcessId(), digits), CP_UTF8));
        // Written through to the disk before it is put in place: after a power loss the page is
        // either the old one or the whole new one, never a new name over bytes that never reached
        // the disk.
        HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
        if (file != INVALID_HANDLE_VALUE ||
            (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)) {
            return file;
        }
    }
    return INVALID_HANDLE_VALUE;
}

// Whether a failure of a move, replace or delete onto `target` is one that a passing reader
// causes and that ends by itself: a file open without delete sharing, a locked range, or access
// refused to a file that is neither read-only nor a folder (as a file on its way out refuses it).
bool IsPassingHold(DWORD failure, const std::wstring& target)
{
    if (failure == ERROR_SHARING_VIOLATION || failure == ERROR_LOCK_VIOLATION) {
        return true;
    }
    if (failure != ERROR_ACCESS_DENIED) {
        return false;
    }
    DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return GetLastError() == ERROR_ACCESS_DENIED;  // deleted, its last handle still open
    }
    return (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) == 0;
}

// Whether the file at `path` (extended-length) is reached through a link that names a file of
// another name: Wine shows a Unix link as a plain file, and deletes the file that it names rather
// than the link, so a planted link is never deleted. Windows XP lacks the call, and shows its
// links as reparse points, which a listing tells apart.
bool NamesAnotherFile(const std::wstring& path)
{
    using FinalPathName = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
    static const FinalPathName finalPathName =
        SystemFunction<FinalPathName>(L"kernel32.dll", "GetFinalPathNameByHandleW");
    if (finalPathName == nullptr) {
        return false;
    }
    HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    std::wstring reached(32768, L'\0');
    DWORD length = finalPathName(file, &reached[0], static_cast<DWORD>(reached.size()), 0);
    CloseHandle(file);
    if (length == 0 || length >= reached.size()) {
        return false;
    }
    reached.resize(length);
    // The names alone: a mapped drive or a share may reach the same file by another folder's name.
    const std::wstring reachedName = reached.substr(reached.rfind(L'\\') + 1);
    const std::wstring givenName = path.substr(path.rfind(L'\\') + 1);
    return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, reachedName.c_str(), static_cast<int>(reachedName.size()),
                          givenName.c_str(), static_cast<int>(givenName.size())) != CSTR_EQUAL;
}

}  // namespace

bool RetryWhileHeld(const std::wstring& target, const std::function<bool()>& act)
{
    const DWORD start = GetTickCount();
    DWORD pause = 5;
    for (;;) {
        if (act()) {
            return true;
        }
        DWORD failure = GetLastError();
        if (!IsPassingHold(failure, target) || GetTickCount() - start >= PassingReaderWaitMs) {
            SetLastError(failure);
            return false;
        }
        Sleep(pause);
        pause = std::min(pause * 2, PassingReaderPauseLimitMs);
    }
}

namespace {

// The system's own text for an error code, in UTF-8, without its line end.
std::string SystemErrorText(unsigned long error)
{
    wchar_t text[512] = L"";
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                  sizeof text / sizeof text[0], nullptr);
    while (length > 0 &&
           (text[length - 1] == L'\r' || text[length - 1] == L'\n' || text[length - 1] == L' ' ||
            text[length - 1] == L'.')) {
        --length;
    }
    if (length == 0) {
        return "error " + std::to_string(error);
    }
    return Utf8FromWide(std::wstring(text, length));
}

bool Fail(std::string& error)
{
    error = SystemErrorText(GetLastError());
    return false;
}

}  // namespace

bool IsExistingFolder(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(ExtendedLengthPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

namespace {

// An entry as a listing finds it.
FolderEntry EntryOfFound(const std::wstring& name, const WIN32_FIND_DATAW& found)
{
    FolderEntry entry;
    entry.name = name;
    // The reparse tag stands in dwReserved0 where the entry is a reparse point.
    ClassifyEntry(found.dwFileAttributes, found.dwReserved0, entry);
    entry.size = static_cast<uint64_t>(found.nFileSizeHigh) << 32 | found.nFileSizeLow;
    entry.writeTime = FileTimeValue(found.ftLastWriteTime);
    return entry;
}

}  // namespace

bool WindowsFiles::List(const std::wstring& folder, std::vector<FolderEntry>& entries, std::string& error)
{
    bool listed =
        ForEachFolderEntry(ExtendedLengthPath(folder), [&](const std::wstring& name, const WIN32_FIND_DATAW& found) {
            entries.push_back(EntryOfFound(name, found));
        });
    return listed || Fail(error);
}

bool WindowsFiles::Find(const std::wstring& path, FolderEntry& entry, bool& exists, std::string& error)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(ExtendedLengthPath(path).c_str(), &found);
    exists = search != INVALID_HANDLE_VALUE;
    if (!exists) {
        const DWORD failure = GetLastError();
        return failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND || Fail(error);
    }
    FindClose(search);
    entry = EntryOfFound(found.cFileName, found);
    // A folder that reaches another by its name is a link too, where the system shows it as no
    // reparse point (a Unix link under Wine): a folder looked at by its name alone is one that a
    // run may write into.
    if (entry.isFolder && !entry.isLink && NamesAnotherFile(ExtendedLengthPath(path))) {
        entry.isLink = true;
    }
    return true;
}

bool WindowsFiles::ReadAt(const std::wstring& path, uint64_t offset, size_t limit, std::string& bytes,
                          std::string& error)
{
    // Shared for deletion too: a read never keeps another run, or the user, from replacing the file.
    HANDLE file = CreateFileW(ExtendedLengthPath(path).c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return Fail(error);
    }
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    if (offset > 0 && !SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) {
        CloseHandle(file);
        return Fail(error);
    }
    bytes.clear();
    char chunk[65536];
    DWORD got = 0;
    bool read = true;
    while (bytes.size() < limit) {
        DWORD wanted = static_cast<DWORD>(std::min<size_t>(sizeof chunk, limit - bytes.size()));
        if (!ReadFile(file, chunk, wanted, &got, nullptr)) {
            read = Fail(error);
            break;
        }
        if (got == 0) {
            break;
        }
        bytes.append(chunk, got);
    }
    CloseHandle(file);
    return read;
}

bool WindowsFiles::Put(const std::wstring& path, const std::string& bytes, bool replace, std::string& error)
{
    const std::wstring target = ExtendedLengthPath(path);
    std::wstring temporary;
    HANDLE file = CreateTemporaryBeside(path, temporary);
    if (file == INVALID_HANDLE_VALUE) {
        return Fail(error);
    }
    DWORD written = 0;
    bool wrote =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
    DWORD writeError = GetLastError();
    CloseHandle(file);
    // Without MOVEFILE_REPLACE_EXISTING the move fails where a file of that name exists at that
    // moment: a page that the user saved meanwhile is never overwritten.
    // A move onto a link replaces the link itself, never the file that it names.
    if (!wrote || !RetryWhileHeld(target, [&] {
            return MoveFileExW(temporary.c_str(), target.c_str(), (replace ? MOVEFILE_REPLACE_EXISTING : 0)) != FALSE;
        })) {
        if (wrote) {
            writeError = GetLastError();
        }
        DeleteFileW(temporary.c_str());
        SetLastError(writeError);
        return Fail(error);
    }
    return true;
}

bool WindowsFiles::Remove(const std::wstring& path, std::string& error)
{
    const std::wstring target = ExtendedLengthPath(path);
    if (NamesAnotherFile(target)) {
        error = "a link to another file, left as it is";
        return false;
    }
    return RetryWhileHeld(target, [&] { return DeleteFileW(target.c_str()) != FALSE; }) || Fail(error);
}

bool WindowsFiles::MakeFolder(const std::wstring& path, std::string& error)
{
    return CreateDirectoryW(ExtendedLengthPath(path).c_str(), nullptr) != FALSE || Fail(error);
}

bool WindowsFiles::RemoveFolder(const std::wstring& path, std::string& error)
{
    const std::wstring target = ExtendedLengthPath(path);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        error = "a link to another folder, left as it is";
        return false;
    }
    // The system removes only an empty folder.
    return RetryWhileHeld(target, [&] { return RemoveDirectoryW(target.c_str()) != FALSE; }) || Fail(error);
}

bool WindowsFiles::Hold(const std::wstring& folder, std::string& error)
{
    std::wstring lock = folder;
    if (!lock.empty() && lock.back() != L'\\') {
        lock += L'\\';
    }
    lock = ExtendedLengthPath(lock + Widen(OwnLockName, CP_UTF8));
    // The lock goes when its handle closes, whatever ends the run: a kill, a crash, a lost
    // connection to the share. Opened without sharing, it cannot be deleted while held.
    const DWORD start = GetTickCount();
    int refusedWithoutLock = 0;
    for (;;) {
        HANDLE file = CreateFileW(lock.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            held_ = file;
            return true;
        }
        DWORD failure = GetLastError();
        if (failure == ERROR_FILE_EXISTS || failure == ERROR_ALREADY_EXISTS) {
            // One that a power loss left holds no handle, and goes; a held one refuses. A link of
            // that name is no lock of ours, and is never deleted.
            if (NamesAnotherFile(lock)) {
                error = "a link named " + std::string(OwnLockName) + " is in this folder";
                return false;
            }
            if (DeleteFileW(lock.c_str())) {
                continue;
            }
        } else if (failure == ERROR_ACCESS_DENIED) {
            // A lock on its way out, which may be gone by the time it is looked at, or a folder
            // that refuses every new file, which keeps refusing.
            if (GetFileAttributesW(lock.c_str()) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND &&
                ++refusedWithoutLock >= RefusalsOfAFolderWithoutLock) {
                SetLastError(failure);
                return Fail(error);
            }
        } else if (failure != ERROR_SHARING_VIOLATION) {
            SetLastError(failure);
            return Fail(error);
        }
        if (GetTickCount() - start >= HoldWaitMs) {
            error = "another run of tessaline-pages is working in this folder";
            return false;
        }
        Sleep(HoldPollMs);
    }
}

void WindowsFiles::Release()
{
    if (held_ != nullptr) {
        CloseHandle(held_);
        held_ = nullptr;
    }
}

bool WindowsFiles::Touch(const std::wstring& path, std::string& error)
{
    HANDLE file = CreateFileW(ExtendedLengthPath(path).c_str(), FILE_WRITE_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return Fail(error);
    }
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    bool touched = SetFileTime(file, nullptr, nullptr, &now) != FALSE;
    if (!touched) {
        Fail(error);
    }
    CloseHandle(file);
    return touched;
}

// The address by which the mini-browser's engine opens `path`: its bytes in the ANSI code page,
// escaped; "" where the code page has no exact form of it (a character it lacks would become a
// look-alike, naming another file).
std::string AnsiAddressOf(const std::wstring& path)
{
    const size_t LongestPathLength = 32767;  // the longest path that Windows takes, in characters
    if (path.empty() || path.size() > LongestPathLength) {
        return "";
    }
    std::vector<char> ansi(static_cast<size_t>(AnsiSizeFor(static_cast<int>(path.size()))));
    bool lossy = false;
    int length =
        AnsiFromWide(path.data(), static_cast<int>(path.size()), ansi.data(), static_cast<int>(ansi.size()), lossy);
    if (length <= 0 || lossy) {
        return "";
    }
    return FileAddress(std::string(ansi.data(), static_cast<size_t>(length)));
}

bool IsOwnedByTheUser(const std::wstring& path)
{
    HANDLE file = CreateFileW(ExtendedLengthPath(path).c_str(), READ_CONTROL, ShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const bool told = GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                                      nullptr, &descriptor) == ERROR_SUCCESS;
    CloseHandle(file);
    HANDLE token = nullptr;
    bool owned = false;
    if (told && owner != nullptr && IsValidSid(owner) && OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        // The token's user, and the owner that it gives what it makes (an elevated administrator's
        // is the Administrators group): either is the user's own.
        union {
            TOKEN_USER user;
            TOKEN_OWNER owner;
            BYTE bytes[256];
        } information;
        DWORD size = 0;
        owned = (GetTokenInformation(token, TokenUser, &information, sizeof information, &size) &&
                 EqualSid(owner, information.user.User.Sid)) ||
            (GetTokenInformation(token, TokenOwner, &information, sizeof information, &size) &&
             EqualSid(owner, information.owner.Owner));
        CloseHandle(token);
    }
    if (descriptor != nullptr) {
        LocalFree(descriptor);
    }
    return owned;
}
