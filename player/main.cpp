// tessaline-player: a stand-in for the media player that hosts one general-purpose plug-in DLL,
// plays a folder or a playlist entry by entry and logs what the plug-in asks of it, one line per
// event, so that people and scripts can watch the plug-in work.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "ConsoleOfCaller.h"
#include "FullPath.h"
#include "LoadedPlugin.h"
#include "PlayerCore.h"
#include "Playlist.h"
#include "WideText.h"

namespace {

const char ProgramName[] = "tessaline-player";
const UINT_PTR EntryTimerId = 1;

const char Usage[] = "Usage: tessaline-player.exe [options] PLUGIN.dll (FOLDER | PLAYLIST.m3u | PLAYLIST.m3u8)\n"
                     "\n"
                     "Hosts PLUGIN.dll as the media player does and plays the audio files of FOLDER (searched\n"
                     "recursively, sorted by path) or the entries of the playlist, moving to the next entry every few\n"
                     "seconds, then quits the plug-in and unloads it. Nothing is played aloud.\n"
                     "\n"
                     "Options:\n"
                     "  --seconds-per-entry S     seconds on each entry (default 3; fractions allowed)\n"
                     "  --entries N               stop after N entries (default: all)\n"
                     "  --mini-browser shown|hidden  the mini-browser window at start (default shown)\n"
                     "  --config                  run the plug-in's configuration once, at start\n"
                     "  --help                    show this text\n"
                     "\n"
                     "Log on stdout, one event a line: entry N NAME, open, show ADDRESS, page exists TITLE,\n"
                     "page missing, mini-browser shown, mini-browser hidden, config, quit, unload, crash CODE.\n"
                     "Exit status: 0 after a normal run, 1 when the plug-in handed over an address that is empty or\n"
                     "not file:/// and a path, or crashed the player, 2 for a usage error, a plug-in that cannot be\n"
                     "loaded, or a playlist or folder without entries.\n";

struct Options {
    double secondsPerEntry = 3;
    long entryLimit = 0;  // 0: all
    bool miniBrowserShown = true;
    bool config = false;
    std::string pluginPath, source;
};

void Log(const std::string& line)
{
    std::string text = line + "\n";
    fwrite(text.data(), 1, text.size(), stdout);
    fflush(stdout);
}

// A message box for somebody who started the program without a console of theirs; a console that
// was made for this process alone goes first, so that no empty window stays behind the box.
void ShowMessageBox(const std::string& text, UINT icon)
{
    FreeConsole();
    MessageBoxA(nullptr, text.c_str(), ProgramName, MB_OK | icon);
}

// One line on stderr, or, where nobody would read it, in a message box with the usage below it.
int ReportError(const std::string& line, bool withUsage)
{
    if (HasNoConsoleOfItsCaller()) {
        ShowMessageBox(line + (withUsage ? std::string("\n\n") + Usage : std::string()), MB_ICONERROR);
    } else {
        fprintf(stderr, "%s\n", line.c_str());
    }
    return 2;
}

int UsageError(const std::string& problem)
{
    return ReportError(std::string(ProgramName) + ": " + problem + " (see --help)", true);
}

int Failure(const std::string& problem)
{
    return ReportError(std::string(ProgramName) + ": " + problem, false);
}

// "error N: the system's text for N".
std::string SystemError(DWORD error)
{
    char text[512] = "";
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                  sizeof text, nullptr);
    while (
        length > 0 &&
        (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' ' || text[length - 1] == '.')) {
        text[--length] = '\0';
    }
    return "error " + std::to_string(error) + (length > 0 ? std::string(": ") + text : std::string());
}

// Parses the command line into `options`; returns -1 to go on, or the exit status to end with.
int ParseArguments(int argc, char** argv, Options& options)
{
    int positional = 0;
    for (int at = 1; at < argc; ++at) {
        std::string argument = argv[at];
        auto value = [&](std::string& text) {
            if (at + 1 >= argc) {
                return false;
            }
            text = argv[++at];
            return true;
        };
        std::string text;
        if (argument == "--help" || argument == "-h") {
            fputs(Usage, stdout);
            return 0;
        } else if (argument == "--seconds-per-entry") {
            if (!value(text)) {
                return UsageError("--seconds-per-entry needs a number of seconds");
            }
            char* end = nullptr;
            double seconds = strtod(text.c_str(), &end);
            if (text.empty() || *end != '\0' || !(seconds >= 0.1 && seconds <= 3600)) {
                return UsageError("--seconds-per-entry wants seconds from 0.1 to 3600, not '" + text + "'");
            }
            options.secondsPerEntry = seconds;
        } else if (argument == "--entries") {
            if (!value(text)) {
                return UsageError("--entries needs a count");
            }
            char* end = nullptr;
            long count = strtol(text.c_str(), &end, 10);
            if (text.empty() || *end != '\0' || count < 1 || count > 1000000) {
                return UsageError("--entries wants a count from 1 to 1000000, not '" + text + "'");
            }
            options.entryLimit = count;
        } else if (argument == "--mini-browser") {
            if (!value(text) || (text != "shown" && text != "hidden")) {
                return UsageError("--mini-browser wants 'shown' or 'hidden'");
            }
            options.miniBrowserShown = text == "shown";
        } else if (argument == "--config") {
            options.config = true;
        } else if (argument.size() > 1 && argument[0] == '-') {
            return UsageError("unknown option " + argument);
        } else if (positional == 0) {
            options.pluginPath = argument;
            ++positional;
        } else if (positional == 1) {
            options.source = argument;
            ++positional;
        } else {
            return UsageError("too many arguments: " + argument);
        }
    }
    if (positional < 2) {
        return UsageError(positional == 0 ? "no plug-in DLL and no folder or playlist given"
                                          : "no folder or playlist given");
    }
    return -1;
}

// The player's side of the run: it logs what the plug-in asks and moves through the playlist.
class StandInPlayer : public PlayerEvents {
public:
    StandInPlayer(const Options& options, const Playlist& playlist)
        : options_(options)
        , core_(*this)
    {
        std::vector<std::optional<std::string>> entries(playlist.entries.begin(), playlist.entries.end());
        lastEntry_ = static_cast<long>(entries.size()) - 1;
        if (options.entryLimit > 0 && options.entryLimit - 1 < lastEntry_) {
            lastEntry_ = options.entryLimit - 1;
        }
        core_.SetPlaylist(std::move(entries), 0);
        core_.AddViewMenu();
        core_.ShowMainWindow();
        core_.ShowMiniBrowser(options.miniBrowserShown);
        started_ = true;  // the state it starts in is no change
    }

    PlayerCore& Core() { return core_; }
    bool Finished() const { return finished_; }
    bool SawBadAddress() const { return sawBadAddress_; }

    void LogEntry()
    {
        int position = core_.Position();
        std::string name = core_.EntryName(position);
        Log("entry " + std::to_string(position) + " " + name);
        // The title is wide text, as a Unicode player's is: it shows the name intact only while
        // the window stays a Unicode window with the plug-in in it.
        std::wstring title = Widen(name.substr(name.find_last_of('\\') + 1), CP_ACP) + L" - Stand-in player";
        SetWindowTextW(core_.MainWindow(), title.c_str());
    }

    void StartPlaying()
    {
        UINT period = static_cast<UINT>(lround(options_.secondsPerEntry * 1000));
        SetTimer(core_.MainWindow(), EntryTimerId, period, nullptr);
    }

    void OpenRequested() override { Log("open"); }

    void MiniBrowserShown(bool visible) override
    {
        if (started_) {
            Log(visible ? "mini-browser shown" : "mini-browser hidden");
        }
    }

    void AddressShown(const std::string& address, const PageFound& page) override
    {
        Log("show " + address);
        if (!page.isFileAddress) {
            sawBadAddress_ = true;
            fprintf(stderr, "%s: the plug-in asked to show '%s', which is not file:/// and a path\n", ProgramName,
                    address.c_str());
        }
        Log(page.exists ? (page.title.empty() ? std::string("page exists") : "page exists " + page.title)
                        : std::string("page missing"));
    }

    // Closing the player's window ends the run as its last entry would.
    void CloseRequested() override
    {
        KillTimer(core_.MainWindow(), EntryTimerId);
        finished_ = true;
    }

    void TimerReached(UINT_PTR id) override
    {
        if (id != EntryTimerId || finished_) {
            return;
        }
        if (core_.Position() >= lastEntry_) {
            KillTimer(core_.MainWindow(), EntryTimerId);
            finished_ = true;
            return;
        }
        core_.SetPosition(core_.Position() + 1);
        LogEntry();
    }

private:
    const Options& options_;
    PlayerCore core_;
    long lastEntry_ = 0;
    bool finished_ = false;
    bool sawBadAddress_ = false;
    bool started_ = false;
};

LONG WINAPI LogCrash(EXCEPTION_POINTERS* exception)
{
    char line[32];
    snprintf(line, sizeof line, "crash 0x%08lX", exception->ExceptionRecord->ExceptionCode);
    Log(line);
    TerminateProcess(GetCurrentProcess(), 1);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

int main(int argc, char** argv)
{
    // The log is read by scripts: plain "\n" line ends on every system.
    _setmode(_fileno(stdout), _O_BINARY);
    if (argc <= 1 && HasNoConsoleOfItsCaller()) {
        // Double-clicked: say in a line what to do instead of the whole usage.
        ShowMessageBox("Run tessaline-player from a console: tessaline-player PLUGIN.dll FOLDER, or --help for more.",
                       MB_ICONINFORMATION);
        return 2;
    }
    Options options;
    int status = ParseArguments(argc, argv, options);
    if (status >= 0) {
        return status;
    }

    Playlist playlist;
    std::string error;
    if (!LoadPlaylist(options.source, playlist, error)) {
        return Failure(error);
    }
    for (const std::string& name : playlist.skipped) {
        fprintf(stderr, "%s: skipped %s: the ANSI code page cannot hold its name\n", ProgramName, name.c_str());
    }
    if (playlist.entries.empty()) {
        DWORD attributes = GetFileAttributesA(options.source.c_str());
        bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        return Failure(folder ? "the folder " + options.source + " has no audio files"
                              : "the playlist " + options.source + " has no entries");
    }

    LoadedPlugin plugin;
    switch (plugin.Load(FullPath(Widen(options.pluginPath, CP_ACP)))) {
    case PluginLoadError::CannotLoad:
        return Failure("cannot load " + options.pluginPath + " (" + SystemError(plugin.SystemError()) + ")");
    case PluginLoadError::NoEntry:
        return Failure(options.pluginPath + " is no general-purpose plug-in: it has no " + PluginEntryName);
    case PluginLoadError::None:
        break;
    }

    SetUnhandledExceptionFilter(LogCrash);
    StandInPlayer player(options, playlist);
    player.LogEntry();

    plugin.Start(player.Core().MainWindow());
    if (options.config) {
        Log("config");
        plugin.Configure();
    }
    player.StartPlaying();
    player.Core().RunMessageLoopUntil([&] { return player.Finished(); }, INFINITE);

    // Whatever the plug-in posted before the end is shown first: its text lives only until unload.
    player.Core().HandlePostedMessages();
    Log("quit");
    plugin.Stop();
    Log("unload");
    plugin.Unload();
    return player.SawBadAddress() ? 1 : 0;
}
