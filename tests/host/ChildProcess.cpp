#include "ChildProcess.h"

bool StartChild(const std::string& commandLine, const std::string& outPath, const std::string& errPath,
                const char* desktop, DWORD creationFlags, PROCESS_INFORMATION& process)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    HANDLE err = CreateFileA(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    std::string desktopName = desktop != nullptr ? desktop : "";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = INVALID_HANDLE_VALUE;
    startup.hStdOutput = out;
    startup.hStdError = err;
    startup.lpDesktop = desktop != nullptr ? &desktopName[0] : nullptr;
    process = {};
    std::string command = commandLine;
    BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, creationFlags, nullptr, nullptr,
                                  &startup, &process);
    CloseHandle(out);
    CloseHandle(err);
    return started != FALSE;
}

DWORD WaitForChild(PROCESS_INFORMATION& process, DWORD timeoutMs)
{
    DWORD status = ChildDidNotEnd;
    if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process.hProcess, &status);
    } else {
        TerminateProcess(process.hProcess, ChildDidNotEnd);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    process = {};
    return status;
}

DWORD RunChild(const std::string& commandLine, const std::string& outPath, const std::string& errPath,
               const char* desktop, DWORD timeoutMs)
{
    PROCESS_INFORMATION process;
    if (!StartChild(commandLine, outPath, errPath, desktop, 0, process)) {
        return ChildDidNotEnd;
    }
    return WaitForChild(process, timeoutMs);
}

BackgroundChild::BackgroundChild(const std::string& commandLine, const char* desktop)
{
    std::string desktopName = desktop != nullptr ? desktop : "";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.lpDesktop = desktop != nullptr ? &desktopName[0] : nullptr;
    std::string command = commandLine;
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process_)) {
        process_ = {};
    }
}

BackgroundChild::~BackgroundChild()
{
    if (Started()) {
        TerminateProcess(process_.hProcess, 0);
        WaitForSingleObject(process_.hProcess, INFINITE);
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
    }
}

std::string ThreadDesktopName()
{
    char name[256] = {};
    DWORD needed = 0;
    GetUserObjectInformationA(GetThreadDesktop(GetCurrentThreadId()), UOI_NAME, name, sizeof name - 1, &needed);
    return name;
}
