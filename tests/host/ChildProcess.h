// Runs the other programs that the build makes (the stand-in player, the installer) to their end.
#pragma once

#include <windows.h>

#include <string>

const DWORD ChildDidNotEnd = 0xFFFFFFFF;

// Runs `commandLine` with stdout and stderr going to the two files (created anew), on `desktop`
// when it is not null; returns its exit status, or ChildDidNotEnd when it could not be started or
// was still running after `timeoutMs` (it is then ended).
DWORD RunChild(const std::string& commandLine, const std::string& outPath, const std::string& errPath,
               const char* desktop, DWORD timeoutMs);

// Starts `commandLine` as RunChild does, and returns at once: the caller waits for it with
// WaitForChild, and may end it before.
bool StartChild(const std::string& commandLine, const std::string& outPath, const std::string& errPath,
                const char* desktop, DWORD creationFlags, PROCESS_INFORMATION& process);
// Its exit status, as RunChild gives it; the handles are closed.
DWORD WaitForChild(PROCESS_INFORMATION& process, DWORD timeoutMs);

// A program that runs beside the test, started on `desktop`, with no standard handles; it is ended
// when this goes away.
class BackgroundChild {
public:
    BackgroundChild(const std::string& commandLine, const char* desktop);
    ~BackgroundChild();
    BackgroundChild(const BackgroundChild&) = delete;
    BackgroundChild& operator=(const BackgroundChild&) = delete;

    bool Started() const { return process_.hProcess != nullptr; }
    DWORD ProcessId() const { return process_.dwProcessId; }

private:
    PROCESS_INFORMATION process_ = {};
};

// The name of the desktop that the calling thread runs on.
std::string ThreadDesktopName();
