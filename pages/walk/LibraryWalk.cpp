#include "LibraryWalk.h"

#include "AudioFileNames.h"
#include "FolderWork.h"
#include "TagText.h"

const RunCount RunCounts[6] = {
    {&WalkCounts::written, "written", FolderAction::Write},
    {&WalkCounts::updated, "updated", FolderAction::Update},
    {&WalkCounts::upToDate, "up to date", FolderAction::UpToDate},
    {&WalkCounts::kept, "kept", FolderAction::Keep},
    {&WalkCounts::removed, "removed", FolderAction::Remove},
    {&WalkCounts::failed, "failed", FolderAction::None},
};

namespace {

void Count(WalkCounts& counts, FolderAction action)
{
    for (const RunCount& kind : RunCounts) {
        if (action != FolderAction::None && kind.action == action) {
            ++(counts.*kind.count);
        }
    }
}

}  // namespace

const char* ActionWord(FolderAction action)
{
    for (const RunCount& kind : RunCounts) {
        if (action != FolderAction::None && kind.action == action) {
            return kind.word;
        }
    }
    return "";
}

std::string SummaryLine(const WalkCounts& counts)
{
    std::string line;
    for (const RunCount& kind : RunCounts) {
        line += (line.empty() ? "" : ", ") + std::to_string(counts.*kind.count) + " " + kind.word;
    }
    return line;
}

void AddCounts(WalkCounts& total, const WalkCounts& more)
{
    total.foldersSeen += more.foldersSeen;
    total.albumFolders += more.albumFolders;
    total.written += more.written;
    total.updated += more.updated;
    total.upToDate += more.upToDate;
    total.kept += more.kept;
    total.removed += more.removed;
    total.failed += more.failed;
}

WalkCounts WalkLibrary(const std::wstring& root, const WalkOptions& options, FileLayer& files, TagReader& tags,
                       WalkEvents& events)
{
    WalkCounts counts;
    // Depth first, in name order, with a stack of its own: a deep library needs no deep recursion.
    struct Pending {
        std::wstring folder, parentName;
    };
    // The music folder's own parent is named as a folder's parent is below it: a run over an album
    // folder alone makes the page that a run over the whole library makes there.
    std::vector<Pending> pending = {{root, LastPart(ParentPath(root))}};
    std::vector<FolderOutcome> outcomes;
    bool cancelled = false;
    while (!pending.empty()) {
        if (events.Cancelled()) {
            cancelled = true;
            break;
        }
        Pending next = pending.back();
        pending.pop_back();
        ++counts.foldersSeen;
        events.FolderStarted(next.folder);
        std::vector<FolderEntry> entries;
        std::string error;
        if (!files.List(next.folder, entries, error)) {
            ++counts.failed;
            outcomes.push_back({next.folder, FolderAction::None, true});
            events.FolderFailed(next.folder, error, counts);
            continue;
        }
        FolderAction action = FolderAction::None;
        FolderWork work(next.folder, next.parentName, options, files, tags);
        FolderLook look;
        bool looked = work.Look(std::move(entries), look, error);
        if (look.state.hasAudio) {
            ++counts.albumFolders;
        }
        std::vector<FolderEntry> subfolders = std::move(look.found.folders);
        if (looked && work.Act(std::move(look), action, error)) {
            Count(counts, action);
            if (action != FolderAction::None) {
                outcomes.push_back({next.folder, action, false});
            }
            events.FolderDone(next.folder, action, counts);
        } else {
            ++counts.failed;
            outcomes.push_back({next.folder, FolderAction::None, true});
            events.FolderFailed(next.folder, error, counts);
        }
        std::wstring name = LastPart(next.folder);
        for (auto sub = subfolders.rbegin(); sub != subfolders.rend(); ++sub) {
            pending.push_back({Join(next.folder, sub->name), name});
        }
    }
    if (!cancelled && !options.dryRun) {
        events.RunFinished(root, outcomes);
    }
    return counts;
}

bool CountAlbumFolders(const std::wstring& root, FileLayer& files, WalkEvents& events, int& albumFolders)
{
    albumFolders = 0;
    std::vector<std::wstring> pending = {root};
    std::vector<FolderEntry> entries;
    std::string error;
    while (!pending.empty()) {
        if (events.Cancelled()) {
            return false;
        }
        std::wstring folder = std::move(pending.back());
        pending.pop_back();
        entries.clear();
        if (!files.List(folder, entries, error)) {
            continue;  // the walk fails it, and counts it as no album folder
        }
        FolderFiles found = SortEntries(std::move(entries));
        if (!found.audio.empty()) {
            ++albumFolders;
        }
        for (const FolderEntry& sub : found.folders) {
            pending.push_back(Join(folder, sub.name));
        }
    }
    return true;
}
