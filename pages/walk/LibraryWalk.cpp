#include "LibraryWalk.h"

#include "LibraryWork.h"

#include <map>
#include <memory>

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

// How many of the folders that come next the file layer is told of (FileLayer::ListSoon).
const size_t FoldersListedAhead = 8;

void Count(WalkCounts& counts, FolderAction action, int by = 1)
{
    for (const RunCount& kind : RunCounts) {
        if (action != FolderAction::None && kind.action == action) {
            counts.*kind.count += by;
        }
    }
}

// Makes the page of `outcome`'s folder anew through `work` after the walk has ended it, and counts
// that: a page counted as current that is made anew is an updated one; a page written or updated
// by this run already is counted once; a failure takes its page's count back.
void RemakeAndCount(FolderWork& work, FolderOutcome& outcome, WalkCounts& counts, WalkEvents& events)
{
    FolderAction action = FolderAction::None;
    std::string error;
    if (!work.Remake(action, error)) {
        Count(counts, outcome.action, -1);
        ++counts.failed;
        outcome = {outcome.folder, FolderAction::None, true, false, AlbumSummary(), false};
        events.FolderFailed(outcome.folder, error, counts);
    } else if (outcome.action == FolderAction::UpToDate &&
               (action == FolderAction::Update || action == FolderAction::Write)) {
        Count(counts, FolderAction::UpToDate, -1);
        Count(counts, FolderAction::Update);
        outcome.action = FolderAction::Update;
        events.FolderDone(outcome.folder, FolderAction::Update, KeptBecause::NotKept, counts);
    }
}

// A page of a folder's child, as the walk found it or made it, which a folder beside it may decide.
struct ChildPage {
    std::wstring folder, parentName;
    AlbumSummary summary;
    size_t outcome = 0;  // its place among the run's outcomes
};

// Once every child of a folder is done: a page whose disc is open, made otherwise than its folder's
// siblings now say (one beside it holds another disc of its album, or none does any more), is made
// anew. Only such pages, and only when that changed: a run over a library as it was reads no tag.
void DecideOpenDiscs(const std::vector<ChildPage>& children, const WalkOptions& options, FileLayer& files,
                     TagReader& tags, WalkEvents& events, WalkCounts& counts, std::vector<FolderOutcome>& outcomes)
{
    // By album title and album artist: the first disc seen, and whether another is beside it. A
    // library's folder of thousands of albums is gone over once.
    std::map<std::pair<std::string, std::string>, std::pair<int, bool>> albums;
    for (const ChildPage& child : children) {
        auto found = albums.emplace(std::make_pair(child.summary.title, child.summary.artist),
                                    std::make_pair(child.summary.disc, false));
        found.first->second.second = found.first->second.second || found.first->second.first != child.summary.disc;
    }
    for (const ChildPage& child : children) {
        if (child.summary.open == OpenDisc::No) {
            continue;
        }
        const bool beside = albums.at(std::make_pair(child.summary.title, child.summary.artist)).second;
        if (beside == (child.summary.open == OpenDisc::Beside)) {
            continue;
        }
        FolderOutcome& outcome = outcomes[child.outcome];
        FolderWork work(child.folder, child.parentName, options, files, tags);
        work.SetOtherDiscBeside(beside);
        RemakeAndCount(work, outcome, counts, events);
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

const CountedNoun FolderNoun = {"folder", "folders"}, AlbumFolderNoun = {"album folder", "album folders"},
                  PageNoun = {"page", "pages"};

const char* NounFor(int count, const CountedNoun& noun)
{
    return count == 1 ? noun.one : noun.many;
}

const char* LibraryActionWord(LibraryAction action)
{
    switch (action) {
    case LibraryAction::Write:
        return "written";
    case LibraryAction::Update:
        return "updated";
    case LibraryAction::UpToDate:
        return "up to date";
    case LibraryAction::Keep:
        return "kept";
    case LibraryAction::Remove:
        return "removed";
    case LibraryAction::None:
        break;
    }
    return "";
}

std::string SummaryLine(const WalkCounts& counts)
{
    std::string line;
    for (const RunCount& kind : RunCounts) {
        line += (line.empty() ? "" : ", ") + std::to_string(counts.*kind.count) + " " + kind.word;
    }
    if (counts.library != LibraryAction::None) {
        line += std::string("; library page ") + LibraryActionWord(counts.library);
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
    if (more.library != LibraryAction::None) {
        total.library = more.library;  // the last folder's that has one
    }
}

WalkCounts WalkLibrary(const std::wstring& root, const WalkOptions& givenOptions, FileLayer& files, TagReader& tags,
                       WalkEvents& events)
{
    WalkCounts counts;
    // The library that the pages link to: the run's folder where it holds a library page of ours,
    // else the nearest folder above that does, else the run's folder, provisionally, until its end
    // tells whether more than one album folder lies below it.
    WalkOptions options = givenOptions;
    const bool libraryHere = LibraryPageOfOurs(root, files);
    const std::wstring libraryAbove = libraryHere ? std::wstring() : LibraryAbove(root, files);
    options.libraryRoot = libraryAbove.empty() ? root : libraryAbove;
    options.libraryProvisional = !libraryHere && libraryAbove.empty();
    // Depth first, in name order, with a stack of its own: a deep library needs no deep recursion.
    struct Pending {
        std::wstring folder, parentName;
        bool childrenDone = false;  // no folder: the mark that the last folder's children are done
        bool listedSoon = false;  // the file layer was told that it comes soon
    };
    // The music folder's own parent is named as a folder's parent is below it: a run over an album
    // folder alone makes the page that a run over the whole library makes there. Its own siblings
    // are not looked at: its page keeps what the last run over their parent found of them.
    std::vector<Pending> pending = {{root, LastPart(ParentPath(root))}};
    std::vector<FolderOutcome> outcomes;
    // For each folder whose children are being walked, the pages of those done so far.
    std::vector<std::vector<ChildPage>> childPages;

    // A folder's end: its counts, its outcome, its page among its siblings' (`level`: the place of
    // its parent's among childPages, plus one; 0 for none), and its event.
    auto endFolder = [&](const std::wstring& folder, const std::wstring& parentName, const FolderWork* work, bool done,
                         FolderAction action, const std::string& error, size_t level) {
        if (!done) {
            ++counts.failed;
            outcomes.push_back({folder, FolderAction::None, true, false, AlbumSummary(), false});
            events.FolderFailed(folder, error, counts);
            return;
        }
        Count(counts, action);
        const AlbumSummary* summary = work->Summary();
        if (action != FolderAction::None) {
            outcomes.push_back({folder, action, false, false, AlbumSummary(), false});
            const bool current =
                action == FolderAction::Write || action == FolderAction::Update || action == FolderAction::UpToDate;
            if (current && summary != nullptr) {
                outcomes.back().listed = true;
                outcomes.back().summary = *summary;
                outcomes.back().linkDeferred = work->LibraryLinkDeferred();
                outcomes.back().filesStamp = work->FilesStamp();
            }
        }
        if (level > 0 && summary != nullptr && !summary->title.empty() && summary->disc > 0) {
            childPages[level - 1].push_back({folder, parentName, *summary, outcomes.size() - 1});
        }
        events.FolderDone(folder, action, work->WhyKept(), counts);
    };
    // The folder whose page is put in place beside the walk (FileLayer::Behind) while the next
    // folder's files are read: its end comes before any other folder's, so that every count, line
    // and outcome comes in the walk's order.
    struct FolderBehind {
        std::unique_ptr<FolderWork> work;
        std::wstring folder, parentName;
        FolderAction action = FolderAction::None;
        size_t level = 0;
        FolderWork::Behind result = FolderWork::Behind::Failed;
        std::string error;
    };
    std::unique_ptr<FolderBehind> behind;
    // However the walk is left, the thread beside it is done with its folder first.
    struct AwaitOnLeaving {
        FileLayer& files;
        ~AwaitOnLeaving()
        {
            try {
                files.AwaitBehind();
            } catch (...) {
                // The walk is being left for another failure already.
            }
        }
    } awaitOnLeaving {files};
    auto settle = [&] {
        if (behind == nullptr) {
            return;
        }
        files.AwaitBehind();
        std::unique_ptr<FolderBehind> ending = std::move(behind);
        FolderAction action = ending->action;
        bool done = ending->result == FolderWork::Behind::Done;
        if (ending->result == FolderWork::Behind::LookAgain) {
            ending->error.clear();
            done = ending->work->ActAgain(action, ending->error);
        }
        endFolder(ending->folder, ending->parentName, ending->work.get(), done, action, ending->error, ending->level);
    };

    bool cancelled = false;
    size_t toldSoon = 0;  // of the folders pending, those that the file layer was told of
    while (!pending.empty()) {
        if (events.Cancelled()) {
            cancelled = true;
            break;
        }
        Pending next = pending.back();
        pending.pop_back();
        if (next.childrenDone) {
            settle();
            DecideOpenDiscs(childPages.back(), options, files, tags, events, counts, outcomes);
            childPages.pop_back();
            continue;
        }
        toldSoon -= next.listedSoon ? 1 : 0;
        ++counts.foldersSeen;
        events.FolderStarted(next.folder);
        std::vector<FolderEntry> entries;
        std::string error;
        if (!files.ListAhead(next.folder, entries, error)) {
            settle();
            endFolder(next.folder, next.parentName, nullptr, false, FolderAction::None, error, 0);
            continue;
        }
        auto work = std::make_unique<FolderWork>(next.folder, next.parentName, options, files, tags);
        FolderLook look;
        bool looked = work->Look(std::move(entries), look, error);
        if (look.state.hasAudio) {
            ++counts.albumFolders;
        }
        if (options.libraryProvisional && counts.albumFolders > 1) {
            options.libraryProvisional = false;  // a library: the pages from here on link to its page
        }
        std::vector<FolderEntry> subfolders = std::move(look.found.folders);
        const size_t level = childPages.size();
        if (looked && work->WritesPage(look)) {
            // Its page is made while the last folder's is put in place, and put in place while the
            // next folder's files are read.
            const FolderAction action = look.action;
            work->MakeAhead(std::move(look));
            settle();
            behind.reset(new FolderBehind {std::move(work), next.folder, next.parentName, action, level,
                                           FolderWork::Behind::Failed, std::string()});
            FolderBehind* writing = behind.get();
            files.Behind([writing] { writing->result = writing->work->PutMadePage(writing->error); });
        } else {
            settle();
            FolderAction action = FolderAction::None;
            const bool done = looked && work->Act(std::move(look), action, error);
            endFolder(next.folder, next.parentName, work.get(), done, action, error, level);
        }
        std::wstring name = LastPart(next.folder);
        if (!subfolders.empty()) {
            childPages.emplace_back();
            pending.push_back({next.folder, std::wstring(), true});
        }
        for (auto sub = subfolders.rbegin(); sub != subfolders.rend(); ++sub) {
            pending.push_back({Join(next.folder, sub->name), name});
        }
        // The next few folders to be walked are listed ahead where the file layer can; only a few,
        // so that no more listings wait than those (a folder told of may be pushed further off by
        // the children of the one before it, and still counts).
        for (auto waiting = pending.rbegin(); waiting != pending.rend() && toldSoon < FoldersListedAhead; ++waiting) {
            if (!waiting->childrenDone && !waiting->listedSoon) {
                waiting->listedSoon = true;
                ++toldSoon;
                files.ListSoon(waiting->folder);
            }
        }
    }
    settle();
    if (!cancelled) {
        // The library page, once every folder is done: in a dry run too, which says what it would do.
        const LibraryOutcome library =
            SettleLibraryPage(root, options, files, outcomes, counts.albumFolders, !libraryAbove.empty(),
                              [&events] { return events.Cancelled(); });
        cancelled = library.stopped;
        counts.library = library.action;
        const bool libraryCame =
            library.ours && !library.failed && !library.stopped && !options.dryRun && !options.removing;
        if (libraryCame) {
            // The pages made before the walk knew that a library comes (two album folders at most)
            // are made again with the link to it.
            options.libraryProvisional = false;
            for (FolderOutcome& outcome : outcomes) {
                if (!outcome.listed || !outcome.linkDeferred) {
                    continue;
                }
                FolderWork work(outcome.folder, LastPart(ParentPath(outcome.folder)), options, files, tags);
                RemakeAndCount(work, outcome, counts, events);
            }
        }
        if (library.failed) {
            ++counts.failed;
            events.FolderFailed(library.page, library.error, counts);
        } else if (library.action != LibraryAction::None) {
            events.LibraryDone(library.page, library.action, counts);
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
