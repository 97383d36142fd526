// Times the page maker and its floor for the benchmark's driver (bench/pages_bench.py), inside Wine
// so that no Wine start is timed: it reads one request a line from its input and answers each with
// one line, so that the driver can empty the machine's cache between two runs.
//   run COMMAND             "SECONDS PEAK_MB STATUS" of one process, its peak working set sampled
//   memory COMMAND          the same, its peak sampled every 2 ms (for runs too short for 20 ms)
//   together COMMAND|COMMAND "SECONDS" until both of two processes started together have ended
//   private                 the user's own temp folder, where shown pages go, as Windows names it
// Usage: pages_bench.exe < REQUESTS
#include <windows.h>
#include <psapi.h>

#include <stdio.h>

#include <algorithm>
#include <string>

#include "PrivateTempFolder.h"
#include "WideText.h"

namespace {

struct ProcessRun {
    double seconds = 0;
    double peakMegabytes = 0;
    DWORD status = 0;
};

PROCESS_INFORMATION StartProcess(const std::wstring& commandLine, HANDLE output)
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = output;
    PROCESS_INFORMATION process = {};
    std::wstring command = commandLine;
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        fprintf(stderr, "cannot start %ls\n", commandLine.c_str());
        exit(1);
    }
    return process;
}

double Seconds(const LARGE_INTEGER& start)
{
    LARGE_INTEGER frequency, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&end);
    return static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Two programs started together, as the window starts its walk and its count: the seconds until
// both have ended.
double RunTogether(const std::wstring& one, const std::wstring& other)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 OPEN_EXISTING, 0, nullptr);
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    PROCESS_INFORMATION first = StartProcess(one, nothing), second = StartProcess(other, nothing);
    HANDLE both[2] = {first.hProcess, second.hProcess};
    WaitForMultipleObjects(2, both, TRUE, INFINITE);
    double seconds = Seconds(start);
    for (PROCESS_INFORMATION* process : {&first, &second}) {
        CloseHandle(process->hProcess);
        CloseHandle(process->hThread);
    }
    CloseHandle(nothing);
    return seconds;
}

ProcessRun RunProcess(const std::wstring& commandLine, DWORD sampleMs)
{
    ProcessRun run;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 OPEN_EXISTING, 0, nullptr);
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nothing;
    PROCESS_INFORMATION process = {};
    std::wstring command = commandLine;
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        fprintf(stderr, "cannot start %ls\n", commandLine.c_str());
        exit(1);
    }
    // The peak working set, read once the process has ended where the system keeps it (Windows),
    // else as last seen while it ran (Wine forgets it at the end): every `sampleMs`.
    SIZE_T peak = 0;
    while (WaitForSingleObject(process.hProcess, sampleMs) == WAIT_TIMEOUT) {
        PROCESS_MEMORY_COUNTERS memory = {};
        memory.cb = sizeof memory;
        if (GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory)) {
            peak = std::max(peak, memory.PeakWorkingSetSize);
        }
    }
    QueryPerformanceCounter(&end);
    run.seconds = static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
    GetExitCodeProcess(process.hProcess, &run.status);
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    if (GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory)) {
        peak = std::max(peak, memory.PeakWorkingSetSize);
    }
    run.peakMegabytes = static_cast<double>(peak) / (1024.0 * 1024.0);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(nothing);
    return run;
}

}  // namespace

int wmain()
{
    char line[8192];
    while (fgets(line, sizeof line, stdin) != nullptr) {
        std::string request = line;
        while (!request.empty() && (request.back() == '\n' || request.back() == '\r')) {
            request.pop_back();
        }
        const size_t space = request.find(' ');
        const std::string verb = request.substr(0, space);
        const std::wstring command = Widen(space == std::string::npos ? "" : request.substr(space + 1), CP_UTF8);
        if (verb == "run" || verb == "memory") {
            ProcessRun run = RunProcess(command, verb == "run" ? 20 : 2);
            printf("%.4f %.2f %lu\n", run.seconds, run.peakMegabytes, run.status);
        } else if (verb == "private") {
            wchar_t folder[PrivateTempFolderSize];
            printf("%s\n", GetPrivateTempFolder(folder) > 0 ? Narrow(folder, CP_UTF8).c_str() : "");
        } else if (verb == "together") {
            const size_t bar = command.find(L'|');
            printf("%.4f\n", RunTogether(command.substr(0, bar), command.substr(bar + 1)));
        } else {
            printf("unknown\n");
        }
        fflush(stdout);
    }
    return 0;
}
