#include "RememberedFoldersFile.h"

#include <windows.h>
#include <shlobj.h>

#include "OverlappedFiles.h"
#include "RememberedFolders.h"
#include "SystemFunction.h"
#include "TagReadingThreads.h"
#include "Thumbnails.h"
#include "WindowsFiles.h"

namespace {

const wchar_t RecordFolder[] = L"\\Morvandel Tessaline";
const wchar_t RecordName[] = L"\\pages-folders.txt";
// Far above any real record (a folder a line); a larger file is left as it is, never cut.
const size_t RecordLimit = 16 * 1024 * 1024;

// The user's application data folder as the shell keeps it for the user, "User Shell Folders" (where
// a redirected folder is set too), its variables expanded; "" where it is not there as a path.
std::wstring ApplicationDataFolderOfRegistry()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                      0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return L"";
    }
    wchar_t stored[MAX_PATH] = L"";
    DWORD type = 0, bytes = sizeof stored - sizeof stored[0];
    const bool read =
        RegQueryValueExW(key, L"AppData", nullptr, &type, reinterpret_cast<BYTE*>(stored), &bytes) == ERROR_SUCCESS &&
        (type == REG_EXPAND_SZ || type == REG_SZ);
    RegCloseKey(key);
    if (!read) {
        return L"";
    }
    stored[bytes / sizeof stored[0]] = L'\0';
    wchar_t expanded[MAX_PATH] = L"";
    const DWORD length = ExpandEnvironmentStringsW(stored, expanded, MAX_PATH);
    // A path of a drive or a share, with no variable left that the expansion did not know.
    const std::wstring folder = length > 0 && length <= MAX_PATH ? expanded : L"";
    const bool path = folder.find(L'%') == std::wstring::npos &&
        ((folder.size() >= 3 && folder[1] == L':' && folder[2] == L'\\') || folder.compare(0, 2, L"\\\\") == 0);
    return path ? folder : L"";
}

// The user's application data folder. The shell's own call, which loads shell32 (about 40 ms of a
// run under Wine), only where the user's shell folders do not say it; a run from a console that
// makes no page asks for neither.
std::wstring ApplicationDataFolder()
{
    const std::wstring stored = ApplicationDataFolderOfRegistry();
    if (!stored.empty()) {
        return stored;
    }
    auto folderPath = SystemFunction<decltype(&SHGetFolderPathW)>(L"shell32.dll", "SHGetFolderPathW");
    wchar_t appData[MAX_PATH] = L"";
    if (folderPath == nullptr || folderPath(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData) != S_OK) {
        return L"";
    }
    return appData;
}

bool SameFolderName(const std::wstring& one, const std::wstring& other)
{
    return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, one.c_str(), static_cast<int>(one.size()),
                          other.c_str(), static_cast<int>(other.size())) == CSTR_EQUAL;
}

bool ReadRecord(WindowsFiles& files, const std::wstring& path, std::vector<std::wstring>& folders)
{
    std::string bytes, error;
    folders.clear();
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return true;  // no record yet
    }
    // A reader that shares too little (a scanner) holds it up for a moment, as it does a replace;
    // a record that cannot be read is never written over.
    if (!RetryWhileHeld(path, [&] { return files.Read(path, RecordLimit + 1, bytes, error); }) ||
        bytes.size() > RecordLimit) {
        return false;
    }
    folders = ParseRememberedFolders(bytes);
    return true;
}

// Puts `folder` first, or takes it and the recorded folders below it out with `forget`, under the
// record folder's lock.
void ChangeRecord(const std::wstring& folder, bool forget)
{
    std::wstring recordFolder = ApplicationDataFolder();
    if (recordFolder.empty()) {
        return;
    }
    recordFolder += RecordFolder;
    CreateDirectoryW(recordFolder.c_str(), nullptr);
    WindowsFiles files;
    std::string error;
    if (!files.Hold(recordFolder, error)) {
        return;
    }
    const std::wstring path = recordFolder + RecordName;
    std::vector<std::wstring> folders, kept;
    if (!ReadRecord(files, path, folders)) {
        return;
    }
    if (!forget) {
        kept.push_back(folder);
    }
    for (const std::wstring& known : folders) {
        bool goes = forget ? IsSameOrBelow(known, folder, SameFolderName) : SameFolderName(known, folder);
        if (!goes) {
            kept.push_back(known);
        }
    }
    // A reader that has the record open (the uninstaller) keeps it from being replaced for that
    // moment: the write tries again for a while, as every replace does, the folder still held.
    if (kept != folders) {
        files.Put(path, RememberedFoldersBytes(kept), true, error);
    }
}

}  // namespace

std::vector<std::wstring> ReadRememberedFolders()
{
    std::vector<std::wstring> folders;
    std::wstring folder = ApplicationDataFolder();
    WindowsFiles files;
    if (!folder.empty()) {
        ReadRecord(files, folder + RecordFolder + RecordName, folders);
    }
    return folders;
}

namespace {

// The walk's events as the caller gives them, with what the record needs taken on the way: the
// first page of ours that the run makes or finds.
class RecordingEvents : public WalkEvents {
public:
    RecordingEvents(const std::wstring& root, const WalkOptions& options, WalkEvents& events)
        : root_(root)
        , options_(options)
        , events_(events)
    {
    }

    void FolderStarted(const std::wstring& folder) override { events_.FolderStarted(folder); }
    void FolderDone(const std::wstring& folder, FolderAction action, KeptBecause why, const WalkCounts& counts) override
    {
        const bool pageOfOurs =
            action == FolderAction::Write || action == FolderAction::Update || action == FolderAction::UpToDate;
        if (!recorded_ && !options_.dryRun && !options_.removing && pageOfOurs) {
            recorded_ = true;
            ChangeRecord(root_, false);
        }
        events_.FolderDone(folder, action, why, counts);
    }
    void FolderFailed(const std::wstring& folder, const std::string& error, const WalkCounts& counts) override
    {
        events_.FolderFailed(folder, error, counts);
    }
    void LibraryDone(const std::wstring& page, LibraryAction action, const WalkCounts& counts) override
    {
        events_.LibraryDone(page, action, counts);
    }
    bool Cancelled() override { return events_.Cancelled(); }
    void RunFinished(const std::wstring& root, const std::vector<FolderOutcome>& outcomes) override
    {
        events_.RunFinished(root, outcomes);
    }

private:
    const std::wstring& root_;
    const WalkOptions& options_;
    WalkEvents& events_;
    bool recorded_ = false;
};

}  // namespace

WalkCounts WalkAndRecord(const std::wstring& root, const WalkOptions& options, int threads, WalkEvents& events)
{
    WindowsFiles windowsFiles;
    // With one thread, every folder is listed when the walk comes to it.
    OverlappedFiles files(windowsFiles, threads > 1 ? threads : 0);
    std::unique_ptr<TagReader> tags = MakeWalkTagReader(threads);
    RecordingEvents recording(root, options, events);
    // GDI+ is loaded only where the library page needs a small cover made.
    Thumbnails thumbnails;
    WalkOptions withAddresses = options;
    withAddresses.addressOf = AnsiAddressOf;  // the library page links a page whose path is not plain so
    withAddresses.thumbnails = &thumbnails;
    WalkCounts counts = WalkLibrary(root, withAddresses, files, *tags, recording);
    if (options.removing && !options.dryRun && !events.Cancelled() && counts.failed == 0) {
        ChangeRecord(root, true);
    }
    return counts;
}

LibraryLink RecordedLibraryLink(const std::wstring& folder, FileLayer& files)
{
    return ShownLibraryLink(folder, ReadRememberedFolders, files, AnsiAddressOf, SameFolderName, IsOwnedByTheUser);
}
