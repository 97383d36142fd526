// Measures what the page maker costs on a library that this program makes (10,000 tagged audio
// files of four minutes in eight formats in 1,000 folders, one folder in ten of files that carry a
// front cover of about 200 KB, hard links to the benchmark's fixtures): its first run and its
// re-run, each beside the floor that any page maker has, measured in the same run in interleaved
// rounds, each run timed as a whole process; and its peak working set there, on a library four
// times the size and on one folder of 40,000 files; and what the window's count of album folders
// adds to a first run and to a re-run, as the count's own program started beside the run, timed
// until both have ended. Prints one "name value" a line.
// Usage: pages_bench.exe BENCH_FIXTURES_FOLDER
#include <windows.h>
#include <psapi.h>

#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "HostFiles.h"
#include "Utf8Text.h"
#include "WideText.h"

namespace {

const int Rounds = 3;
const int FilesPerFolder = 10;
const int Folders = 1000;
const int SinglesFolderFiles = 40000;
// The formats that the library is made of; the first three also with a cover embedded.
const char* const SourceExtensions[] = {"mp3", "flac", "m4a", "ogg", "opus", "wma", "aiff", "wv", "dsf"};
const int CoveredExtensions = 3;
const int CoveredFolderEvery = 10;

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

ProcessRun RunProcess(const std::wstring& commandLine, bool sampleMemory = false)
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
    // else as last seen while it ran (Wine forgets it at the end): with `sampleMemory`, every 20 ms.
    SIZE_T peak = 0;
    while (WaitForSingleObject(process.hProcess, sampleMemory ? 20 : INFINITE) == WAIT_TIMEOUT) {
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

void Link(const std::wstring& source, const std::wstring& link)
{
    if (!CreateHardLinkW(link.c_str(), source.c_str(), nullptr)) {
        CopyFileW(source.c_str(), link.c_str(), FALSE);
    }
}

// `folders` album folders of FilesPerFolder hard links each, in ten folders of artists.
void MakeLibrary(const std::wstring& library, const std::wstring& sources, int folders)
{
    CreateDirectoryW(library.c_str(), nullptr);
    for (int folder = 0; folder < folders; ++folder) {
        std::wstring artist = library + L"\\Artist " + std::to_wstring(folder % 10);
        CreateDirectoryW(artist.c_str(), nullptr);
        std::wstring album = artist + L"\\Album " + std::to_wstring(folder);
        CreateDirectoryW(album.c_str(), nullptr);
        const bool covered = folder % CoveredFolderEvery == 0;
        for (int file = 0; file < FilesPerFolder; ++file) {
            const size_t kinds = covered ? CoveredExtensions : sizeof SourceExtensions / sizeof SourceExtensions[0];
            const std::wstring extension = Widen(SourceExtensions[static_cast<size_t>(folder + file) % kinds], CP_ACP);
            const std::wstring source = sources + (covered ? L"\\covered." : L"\\silence.") + extension;
            Link(source, album + L"\\" + std::to_wstring(file + 1) + L" Track." + extension);
        }
    }
}

// An album folder of three files whose front cover, a scan at full size, is past the bound on a
// cover (21 MB each): the page maker's peak with pictures that it reads but must not copy.
void MakeLargePictureFolder(const std::wstring& folder, const std::wstring& sources)
{
    CreateDirectoryW(folder.c_str(), nullptr);
    for (int file = 0; file < 3; ++file) {
        Link(sources + L"\\large-cover.mp3", folder + L"\\" + std::to_wstring(file + 1) + L" Scan.mp3");
    }
}

// One folder of `files` hard links to one file: a "singles" folder of a whole collection.
void MakeSinglesFolder(const std::wstring& folder, const std::wstring& sources, int files)
{
    CreateDirectoryW(folder.c_str(), nullptr);
    for (int file = 0; file < files; ++file) {
        Link(sources + L"\\silence.wv", folder + L"\\Single " + std::to_wstring(file + 1) + L".wv");
    }
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Print(const char* name, double value)
{
    printf("%s %.3f\n", name, value);
    fflush(stdout);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: pages_bench.exe BENCH_FIXTURES_FOLDER\n");
        return 2;
    }
    const std::wstring sources = argv[1];
    const std::wstring programs = Widen(ProgramFolder(), CP_ACP);
    const std::wstring pages = L"\"" + programs + L"tessaline-pages.exe\" ";
    const std::wstring floor = L"\"" + programs + L"pages_floor.exe\" ";
    const std::wstring count = L"\"" + programs + L"pages_count.exe\"";
    const std::wstring work = Widen(UserTempFolder(), CP_ACP) + L"tessaline-pages-bench";
    DeleteTree(Narrow(work + L"\\", CP_ACP));
    CreateDirectoryW(work.c_str(), nullptr);
    const std::wstring library = work + L"\\library", larger = work + L"\\larger", singles = work + L"\\singles";
    MakeLibrary(library, sources, Folders);
    MakeLibrary(larger, sources, Folders * 4);
    MakeSinglesFolder(singles, sources, SinglesFolderFiles);
    const std::wstring largePictures = work + L"\\large pictures";
    MakeLargePictureFolder(largePictures, sources);
    const std::wstring quoted = L" \"" + library + L"\"";

    // Warm: a walk of the floor's, and one run that learns a page's size, its pages removed again.
    RunProcess(floor + L"rerun 0" + quoted);
    ProcessRun learn = RunProcess(pages + quoted);
    if (learn.status != 0) {
        fprintf(stderr, "the page maker failed with status %lu\n", learn.status);
        return 1;
    }
    size_t pageBytes = ReadFileUtf8(Utf8FromWide(library + L"\\Artist 0\\Album 0\\index.html")).value_or("").size();
    RunProcess(pages + L"--remove" + quoted);

    std::vector<double> first, firstFloor, rerun, rerunFloor, firstCounted, rerunCounted, countAlone;
    for (int round = 0; round < Rounds; ++round) {
        firstFloor.push_back(RunProcess(floor + L"first " + std::to_wstring(pageBytes) + quoted).seconds);
        first.push_back(RunProcess(pages + quoted).seconds);
        rerun.push_back(RunProcess(pages + quoted).seconds);
        rerunFloor.push_back(RunProcess(floor + L"rerun 0" + quoted).seconds);
        RunProcess(pages + L"--remove" + quoted);
        // The same two runs with the window's count beside them.
        firstCounted.push_back(RunTogether(pages + quoted, count + quoted));
        rerunCounted.push_back(RunTogether(pages + quoted, count + quoted));
        countAlone.push_back(RunProcess(count + quoted).seconds);
        RunProcess(pages + L"--remove" + quoted);
    }
    ProcessRun peak = RunProcess(pages + quoted, true);
    ProcessRun peakLarger = RunProcess(pages + L" \"" + larger + L"\"", true);
    ProcessRun peakSingles = RunProcess(pages + L" \"" + singles + L"\"", true);
    ProcessRun peakLargePictures = RunProcess(pages + L" \"" + largePictures + L"\"", true);

    Print("pages_first_run_ratio", Median(first) / Median(firstFloor));
    Print("pages_rerun_ratio", Median(rerun) / Median(rerunFloor));
    Print("pages_peak_memory_mb",
          std::max(std::max(peak.peakMegabytes, peakLarger.peakMegabytes), peakSingles.peakMegabytes));
    Print("pages_peak_memory_growth", peak.peakMegabytes > 0 ? peakLarger.peakMegabytes / peak.peakMegabytes : 0);
    Print("pages_first_run_s", Median(first));
    Print("pages_first_run_floor_s", Median(firstFloor));
    Print("pages_rerun_s", Median(rerun));
    Print("pages_rerun_floor_s", Median(rerunFloor));
    Print("pages_count_adds_to_first_run_pct", 100.0 * (Median(firstCounted) / Median(first) - 1.0));
    Print("pages_count_adds_to_rerun_pct", 100.0 * (Median(rerunCounted) / Median(rerun) - 1.0));
    Print("pages_count_alone_s", Median(countAlone));
    Print("pages_peak_memory_1000_folders_mb", peak.peakMegabytes);
    Print("pages_peak_memory_4000_folders_mb", peakLarger.peakMegabytes);
    Print("pages_peak_memory_40000_files_folder_mb", peakSingles.peakMegabytes);
    Print("pages_peak_memory_large_pictures_mb", peakLargePictures.peakMegabytes);
    printf("page_bytes %zu\n", pageBytes);
    DeleteTree(Narrow(work + L"\\", CP_ACP));
    return 0;
}
