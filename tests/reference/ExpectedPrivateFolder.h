// The user's own folder below a temp folder, where the fallback page and the shown pages go:
// "tessaline-" and the SID of the user whom the tests run as.
#pragma once

#include <windows.h>
#include <sddl.h>

#include <string>

inline std::string UserSidText()
{
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return "";
    }
    union {
        TOKEN_USER user;
        BYTE bytes[512];
    } user;
    DWORD got;
    std::string text;
    char* sid = nullptr;
    if (GetTokenInformation(token, TokenUser, &user, sizeof user, &got) &&
        ConvertSidToStringSidA(user.user.User.Sid, &sid)) {
        text = sid;
        LocalFree(sid);
    }
    CloseHandle(token);
    return text;
}

// The folder's name alone.
inline std::string PrivateFolderName()
{
    return "tessaline-" + UserSidText();
}

// The folder below `tempFolder` (which ends in a backslash), with a backslash at its end.
inline std::string ExpectedPrivateFolder(const std::string& tempFolder)
{
    return tempFolder + PrivateFolderName() + "\\";
}
