// tessaline-pages: writes an "index.html" into every album folder of the music folders it is given
// that has none, keeps the pages it made up to date, and never touches a page of the user's.
#include <windows.h>

#include <string>
#include <vector>

#include "ConsoleOfCaller.h"
#include "ExactAnsi.h"
#include "ExtendedLengthPath.h"
#include "FullPath.h"
#include "LibraryWalk.h"
#include "PrivateTempFolder.h"
#include "RememberedFoldersFile.h"
#include "ShownPages.h"
#include "SystemFunction.h"
#include "TagText.h"
#include "TagLibReader.h"
#include "TagReadingThreads.h"
#include "WideText.h"
#include "WindowsFiles.h"

namespace {

const char ProgramName[] = "tessaline-pages";
const char Usage[] =
    "Usage: tessaline-pages [--dry-run] [--remove] [--verbose] [--threads N] FOLDER...\n"
    "       tessaline-pages --show FOLDER PAGE [--notify WINDOW TIMER]\n"
    "\n"
    "Writes an index.html into every album folder below each FOLDER that has none, from the tags of\n"
    "its audio files, and keeps the pages that it made up to date; a page of yours, or one of its own\n"
    "that you have edited, is kept as it is. Over a FOLDER with more than one album folder below it,\n"
    "it also writes tessaline-library.html there: a page of all the albums, with small covers kept in\n"
    "tessaline-thumbnails beside it.\n"
    "\n"
    "  --dry-run   report what would be done, and change nothing\n"
    "  --remove    remove the pages (and cover files, the library page and its small covers) that it\n"
    "              made and nobody edited\n"
    "  --verbose   one line for each album folder\n"
    "  --threads N read N files at once (1 to 8; by default one for each processor, at most 4)\n"
    "\n"
    "Ctrl+C stops after the folder at hand; a second Ctrl+C stops at once.\n"
    "\n"
    "--show writes the album page of FOLDER alone to PAGE, a file tessaline-shown-NAME.html in a folder\n"
    "of yours, for the plug-in to show, and writes nothing into FOLDER; with --notify it then posts\n"
    "WM_TIMER with the id TIMER to the window WINDOW (both numbers). It ends itself after 60 seconds.\n"
    "\n"
    "Exit status: 0 when every folder was handled, 1 when some folder failed or the run was stopped,\n"
    "2 for a usage error or a FOLDER that does not exist.\n";

// The status line is rewritten at most this often.
const DWORD StatusIntervalMs = 250;

// The console's Ctrl+C and Ctrl+Break seen so far.
volatile LONG BreaksSeen = 0;

// The first Ctrl+C or Ctrl+Break stops the run after the folder at hand, as Cancel does in the
// window, with nothing half-written; a second one goes on to the system's handler, which ends the
// process at once (the next run clears what that leaves).
BOOL WINAPI OnConsoleBreak(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
        return FALSE;
    }
    return InterlockedIncrement(&BreaksSeen) == 1 ? TRUE : FALSE;
}

// Where a report line goes: wide text to a console, UTF-8 to a pipe or a file.
class Output {
public:
    explicit Output(DWORD which)
        : handle_(GetStdHandle(which))
    {
        DWORD mode;
        console_ = handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE && GetConsoleMode(handle_, &mode);
    }

    bool IsConsole() const { return console_; }

    void Write(const std::string& utf8)
    {
        if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE || utf8.empty()) {
            return;
        }
        DWORD written;
        if (console_) {
            std::wstring wide = Widen(utf8, CP_UTF8);
            WriteConsoleW(handle_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        } else {
            WriteFile(handle_, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
        }
    }

private:
    HANDLE handle_;
    bool console_ = false;
};

// The console's report: one status line rewritten in place, a line for each album folder with
// --verbose, a line on stderr for each failure.
class ConsoleReport : public WalkEvents {
public:
    ConsoleReport(bool verbose)
        : verbose_(verbose)
        , out_(STD_OUTPUT_HANDLE)
        , errors_(STD_ERROR_HANDLE)
    {
    }

    void FolderDone(const std::wstring& folder, FolderAction action, KeptBecause why, const WalkCounts& counts) override
    {
        if (verbose_ && action != FolderAction::None) {
            const std::string reason = KeptReasonText(why);
            Line(out_,
                 std::string(ActionWord(action)) + "  " + Utf8FromWide(folder) + (reason.empty() ? "" : ": " + reason));
        }
        Status(counts);
    }

    void LibraryDone(const std::wstring& page, LibraryAction action, const WalkCounts& counts) override
    {
        if (verbose_) {
            Line(out_, std::string("library page ") + LibraryActionWord(action) + "  " + Utf8FromWide(page));
        }
        Status(counts);
    }

    void FolderFailed(const std::wstring& folder, const std::string& error, const WalkCounts& counts) override
    {
        Line(errors_, std::string(ProgramName) + ": " + Utf8FromWide(folder) + ": " + error);
        Status(counts);
    }

    bool Cancelled() override { return BreaksSeen > 0; }

    void Finish(const WalkCounts& counts)
    {
        ClearStatus();
        out_.Write(SummaryLine(counts) + "\n");
    }

private:
    void Line(Output& output, const std::string& line)
    {
        ClearStatus();
        output.Write(line + "\n");
    }

    void Status(const WalkCounts& counts)
    {
        if (!out_.IsConsole()) {
            return;
        }
        DWORD now = GetTickCount();
        if (statusShown_ && now - lastStatus_ < StatusIntervalMs) {
            return;
        }
        lastStatus_ = now;
        const int pagesWritten = counts.written + counts.updated;
        std::string status = std::to_string(counts.foldersSeen) + " " + NounFor(counts.foldersSeen, FolderNoun) +
            " seen, " + std::to_string(pagesWritten) + " " + NounFor(pagesWritten, PageNoun) + " written";
        ClearStatus();
        out_.Write(status);
        statusLength_ = status.size();
        statusShown_ = true;
    }

    void ClearStatus()
    {
        if (statusShown_) {
            out_.Write("\r" + std::string(statusLength_, ' ') + "\r");
            statusShown_ = false;
        }
    }

    bool verbose_;
    Output out_, errors_;
    bool statusShown_ = false;
    size_t statusLength_ = 0;
    DWORD lastStatus_ = 0;
};

// A double click on the console program: the window program beside it takes over, and this one ends
// with the console that was made for it alone.
int StartWindowProgram()
{
    wchar_t self[MAX_PATH] = L"";
    DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return 1;
    }
    std::wstring program(self, length);
    program = program.substr(0, program.find_last_of(L'\\') + 1) + L"tessaline-pages-window.exe";
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started)) {
        return 1;
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return 0;
}

// How long a --show run may take: one that a quitting player left, stalled on a lost share, ends.
const DWORD ShowTimeLimitMs = 60000;

DWORD WINAPI EndAfterTimeLimit(void*)
{
    Sleep(ShowTimeLimitMs);
    TerminateProcess(GetCurrentProcess(), 1);
    return 0;
}

// Tells the plug-in's window that the page is there: its own timer message, so that its tick runs
// at once (lParam 0, since a timer message with one is called as a procedure). User32 is loaded
// only here.
void Notify(HWND window, UINT_PTR timer)
{
    auto post = SystemFunction<decltype(&PostMessageW)>(L"user32.dll", "PostMessageW");
    if (post != nullptr) {
        post(window, WM_TIMER, timer, 0);
    }
}

// A whole decimal number, as a window handle or a timer id is given; false for anything else.
bool ParseNumber(const std::wstring& text, uint64_t& number)
{
    number = 0;
    if (text.empty() || text.size() > 19) {
        return false;
    }
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') {
            return false;
        }
        number = number * 10 + static_cast<uint64_t>(c - L'0');
    }
    return true;
}

// Whether the folders `one` and `other` are the same folder, whatever names reach it (a short
// name, another letter case).
bool IsSameFolder(const std::wstring& one, const std::wstring& other)
{
    BY_HANDLE_FILE_INFORMATION information[2];
    const std::wstring* paths[2] = {&one, &other};
    for (int at = 0; at < 2; ++at) {
        HANDLE folder = CreateFileW(ExtendedLengthPath(*paths[at]).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (folder == INVALID_HANDLE_VALUE) {
            return false;
        }
        bool known = GetFileInformationByHandle(folder, &information[at]) != FALSE;
        CloseHandle(folder);
        if (!known) {
            return false;
        }
    }
    return information[0].dwVolumeSerialNumber == information[1].dwVolumeSerialNumber &&
        information[0].nFileIndexHigh == information[1].nFileIndexHigh &&
        information[0].nFileIndexLow == information[1].nFileIndexLow;
}

// Whether `page` lies in the user's own folder for shown pages, which is made where it is missing:
// a shown page goes nowhere else, since a folder that others can write lets them replace the page
// between its write and its load.
bool LiesInTheUsersOwnFolder(const std::wstring& page)
{
    wchar_t own[PrivateTempFolderSize];
    return GetPrivateTempFolder(own) != 0 && IsSameFolder(page.substr(0, page.rfind(L'\\') + 1), own);
}

int UsageError(const std::string& problem);

// --show FOLDER PAGE [--notify WINDOW TIMER]
int Show(int argc, wchar_t** argv)
{
    CloseHandle(CreateThread(nullptr, 0, EndAfterTimeLimit, nullptr, 0, nullptr));
    if (argc != 4 && argc != 7) {
        return UsageError("--show takes FOLDER and PAGE, and --notify WINDOW TIMER after them");
    }
    uint64_t window = 0, timer = 0;
    if (argc == 7 && (std::wstring(argv[4]) != L"--notify" || !ParseNumber(argv[5], window) ||
                      !ParseNumber(argv[6], timer))) {
        return UsageError("--notify takes a window and a timer id, as numbers");
    }
    const std::wstring folder = FullPath(argv[2]), page = FullPath(argv[3]);
    if (!IsExistingFolder(folder)) {
        Output(STD_ERROR_HANDLE)
            .Write(std::string(ProgramName) + ": " + Utf8FromWide(folder) + ": no such folder; nothing done\n");
        return 2;
    }
    if (!LiesInTheUsersOwnFolder(page)) {
        Output(STD_ERROR_HANDLE)
            .Write(std::string(ProgramName) + ": " + Utf8FromWide(page) +
                   ": not in your own folder for shown pages below the temp folder; nothing done\n");
        return 1;
    }
    WindowsFiles files;
    TagLibReader tags;
    std::string error;
    if (ShowAlbumPage(folder, page, files, tags, AnsiAddressOf, RecordedLibraryLink(folder, files), error) ==
        ShowResult::Failed) {
        Output(STD_ERROR_HANDLE).Write(std::string(ProgramName) + ": " + Utf8FromWide(folder) + ": " + error + "\n");
        return 1;
    }
    if (argc == 7) {
        Notify(reinterpret_cast<HWND>(static_cast<uintptr_t>(window)), static_cast<UINT_PTR>(timer));
    }
    return 0;
}

int UsageError(const std::string& problem)
{
    Output errors(STD_ERROR_HANDLE);
    errors.Write(std::string(ProgramName) + ": " + problem + " (see --help)\n");
    return 2;
}

int Run(int argc, wchar_t** argv)
{
    if (argc >= 2 && std::wstring(argv[1]) == L"--show") {
        return Show(argc, argv);
    }
    WalkOptions options;
    bool verbose = false;
    int threads = DefaultReadingThreads();
    std::vector<std::wstring> folders;
    for (int at = 1; at < argc; ++at) {
        std::wstring argument = argv[at];
        if (argument == L"--dry-run") {
            options.dryRun = true;
        } else if (argument == L"--remove") {
            options.removing = true;
        } else if (argument == L"--verbose") {
            verbose = true;
        } else if (argument == L"--threads") {
            uint64_t count = 0;
            if (at + 1 >= argc || !ParseNumber(argv[at + 1], count) || count < 1 || count > 8) {
                return UsageError("--threads takes a number from 1 to 8");
            }
            threads = static_cast<int>(count);
            ++at;
        } else if (argument == L"--help") {
            Output(STD_OUTPUT_HANDLE).Write(Usage);
            return 0;
        } else if (argument.compare(0, 2, L"--") == 0) {
            return UsageError("unknown option " + Utf8FromWide(argument));
        } else {
            folders.push_back(argument);
        }
    }
    if (argc <= 1) {
        if (HasNoConsoleOfItsCaller()) {
            return StartWindowProgram();
        }
        Output(STD_ERROR_HANDLE).Write(Usage);
        return 2;
    }
    if (folders.empty()) {
        return UsageError("no music folder given");
    }
    for (std::wstring& folder : folders) {
        folder = FullPath(folder);
        if (!IsExistingFolder(folder)) {
            Output(STD_ERROR_HANDLE)
                .Write(std::string(ProgramName) + ": " + Utf8FromWide(folder) + ": no such folder; nothing done\n");
            return 2;
        }
    }

    SetConsoleCtrlHandler(OnConsoleBreak, TRUE);
    ConsoleReport report(verbose);
    WalkCounts total;
    for (const std::wstring& folder : folders) {
        if (report.Cancelled()) {
            break;
        }
        WalkCounts counts = WalkAndRecord(folder, options, threads, report);
        AddCounts(total, counts);
    }
    report.Finish(total);
    if (report.Cancelled()) {
        Output(STD_ERROR_HANDLE).Write(std::string(ProgramName) + ": stopped before the end\n");
        return 1;
    }
    return total.failed > 0 ? 1 : 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    // An ejected disc or a lost network drive is a failure line of the folder, not a system dialog
    // that waits for someone to click it.
    SetErrorMode(SEM_FAILCRITICALERRORS);
    try {
        return Run(argc, argv);
    } catch (const std::exception& failure) {
        Output(STD_ERROR_HANDLE).Write(std::string(ProgramName) + ": " + failure.what() + "\n");
        return 1;
    }
}
