#include "PrivateTempFolder.h"

#include <aclapi.h>
#include <sddl.h>

const wchar_t PrivateTempFolderPrefix[] = L"tessaline-";

namespace {

// The longest temp folder taken, and its NUL.
const DWORD TempPathSize = 1024;

// The folder's access list: full control for SYSTEM, the Administrators and the user (whose SID
// goes between the two parts), for the folder and all that is made in it, and nothing inherited
// from the temp folder above it.
const wchar_t AccessListStart[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;";
const wchar_t AccessListEnd[] = L")";
const DWORD AccessListSize = 64 + 200;

// The names that earlier versions wrote at the top of the temp folder: the fallback page, and the
// shown pages, their covers and the temporary files of their writes.
const wchar_t EarlierFallbackPageName[] = L"tessaline-fallback.html";
const wchar_t EarlierShownPrefix[] = L"tessaline-shown-";
const wchar_t* const EarlierShownExtensions[] = {L".html", L".jpg", L".png", L".gif", L".bmp", L".tmp"};

// A SID of the process's token, with room for the largest SID there is.
union TokenSid {
    TOKEN_USER user;
    TOKEN_OWNER owner;
    BYTE bytes[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
};

// Appends the NUL-terminated `text` to the `length` characters of `path` where it fits `size`
// characters with its NUL; false, the path unchanged, where it does not.
bool Append(wchar_t* path, DWORD size, DWORD& length, const wchar_t* text)
{
    DWORD textLength = static_cast<DWORD>(lstrlenW(text));
    if (textLength >= size - length) {
        return false;
    }
    for (DWORD at = 0; at <= textLength; ++at) {
        path[length + at] = text[at];
    }
    length += textLength;
    return true;
}

// The user whom the process runs as, and the owner that its new files get (on Windows XP an
// administrator's new files belong to the Administrators group).
bool ReadTokenSids(TokenSid& user, TokenSid& owner)
{
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return false;
    }
    DWORD got;
    bool read = GetTokenInformation(token, TokenUser, &user, sizeof user, &got) &&
        GetTokenInformation(token, TokenOwner, &owner, sizeof owner, &got);
    CloseHandle(token);
    return read;
}

bool IsTheWindowsFolder(const wchar_t* tempFolder, DWORD length)
{
    wchar_t windows[MAX_PATH + 2];
    UINT windowsLength = GetWindowsDirectoryW(windows, MAX_PATH);
    if (windowsLength == 0 || windowsLength >= MAX_PATH) {
        return false;
    }
    if (windows[windowsLength - 1] != L'\\') {
        windows[windowsLength++] = L'\\';
        windows[windowsLength] = L'\0';
    }
    return length == windowsLength &&
        CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, tempFolder, static_cast<int>(length), windows,
                       static_cast<int>(windowsLength)) == CSTR_EQUAL;
}

bool EndsWith(const wchar_t* name, DWORD length, const wchar_t* ending)
{
    DWORD endingLength = static_cast<DWORD>(lstrlenW(ending));
    return length >= endingLength && lstrcmpiW(name + length - endingLength, ending) == 0;
}

// Whether `name` is one that an earlier version wrote at the top of the temp folder: the fallback
// page, or "tessaline-shown-" and letters, digits, dots and dashes with one of its extensions.
bool IsEarlierVersionsName(const wchar_t* name)
{
    if (lstrcmpiW(name, EarlierFallbackPageName) == 0) {
        return true;
    }
    const DWORD prefixLength = ARRAYSIZE(EarlierShownPrefix) - 1;
    DWORD length = static_cast<DWORD>(lstrlenW(name));
    if (length <= prefixLength ||
        CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, name, static_cast<int>(prefixLength), EarlierShownPrefix,
                       static_cast<int>(prefixLength)) != CSTR_EQUAL) {
        return false;
    }
    for (DWORD at = prefixLength; at < length; ++at) {
        wchar_t c = name[at];
        bool plain =
            (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'.' || c == L'-';
        if (!plain) {
            return false;
        }
    }
    for (const wchar_t* extension : EarlierShownExtensions) {
        if (EndsWith(name, length, extension)) {
            return true;
        }
    }
    return false;
}

// Removes, once, the pages that earlier versions left at the top of the temp folder (`length`
// characters of `tempFolder`, which ends in a backslash): files alone, by the tool's own names.
void RemoveEarlierVersionsPages(const wchar_t* tempFolder, DWORD length)
{
    wchar_t path[PrivateTempFolderSize + MAX_PATH];
    DWORD pathLength = 0;
    if (!Append(path, ARRAYSIZE(path), pathLength, tempFolder) ||
        !Append(path, ARRAYSIZE(path), pathLength, L"tessaline-*")) {
        return;
    }
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(path, &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
            IsEarlierVersionsName(found.cFileName)) {
            pathLength = length;
            path[pathLength] = L'\0';
            if (Append(path, ARRAYSIZE(path), pathLength, found.cFileName)) {
                DeleteFileW(path);
            }
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// Makes the folder `path` for the user alone (`userSid` as text); false where it could not be made.
bool MakeFolderForTheUserAlone(const wchar_t* path, const wchar_t* userSid)
{
    wchar_t accessList[AccessListSize];
    DWORD length = 0;
    if (!Append(accessList, AccessListSize, length, AccessListStart) ||
        !Append(accessList, AccessListSize, length, userSid) ||
        !Append(accessList, AccessListSize, length, AccessListEnd)) {
        return false;
    }
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(accessList, SDDL_REVISION_1, &descriptor, nullptr)) {
        return false;
    }
    SECURITY_ATTRIBUTES security = {sizeof security, descriptor, FALSE};
    BOOL made = CreateDirectoryW(path, &security);
    LocalFree(descriptor);
    return made != FALSE;
}

// Whether the folder `path` that was there is one to use: a folder, no link of any kind, that
// belongs to the user.
bool IsTheUsersOwnFolder(const wchar_t* path, PSID user, PSID owner)
{
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return false;
    }
    HANDLE folder =
        CreateFileW(path, READ_CONTROL | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information;
    PSID folderOwner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    bool ours = GetFileInformationByHandle(folder, &information) &&
        (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
        GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &folderOwner, nullptr, nullptr, nullptr,
                        &descriptor) == ERROR_SUCCESS &&
        folderOwner != nullptr && (EqualSid(folderOwner, user) || EqualSid(folderOwner, owner));
    if (descriptor != nullptr) {
        LocalFree(descriptor);
    }
    CloseHandle(folder);
    return ours;
}

}  // namespace

DWORD GetPrivateTempFolder(wchar_t (&folder)[PrivateTempFolderSize])
{
    folder[0] = L'\0';
    wchar_t tempFolder[TempPathSize];
    DWORD tempLength = GetTempPathW(ARRAYSIZE(tempFolder), tempFolder);
    if (tempLength == 0 || tempLength >= ARRAYSIZE(tempFolder) || tempFolder[tempLength - 1] != L'\\' ||
        IsTheWindowsFolder(tempFolder, tempLength)) {
        return 0;
    }
    TokenSid user, owner;
    if (!ReadTokenSids(user, owner)) {
        return 0;
    }
    wchar_t* userSid = nullptr;
    if (!ConvertSidToStringSidW(user.user.User.Sid, &userSid)) {
        return 0;
    }
    DWORD length = 0;
    bool fits = Append(folder, PrivateTempFolderSize, length, tempFolder) &&
        Append(folder, PrivateTempFolderSize, length, PrivateTempFolderPrefix) &&
        Append(folder, PrivateTempFolderSize, length, userSid) && length + 1 < PrivateTempFolderSize;
    bool usable = false;
    if (fits) {
        if (MakeFolderForTheUserAlone(folder, userSid)) {
            usable = true;
            RemoveEarlierVersionsPages(tempFolder, tempLength);
        } else {
            usable = GetLastError() == ERROR_ALREADY_EXISTS &&
                IsTheUsersOwnFolder(folder, user.user.User.Sid, owner.owner.Owner);
        }
    }
    LocalFree(userSid);
    if (!usable) {
        folder[0] = L'\0';
        return 0;
    }
    folder[length++] = L'\\';
    folder[length] = L'\0';
    return length;
}
