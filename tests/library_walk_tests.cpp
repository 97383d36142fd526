// The walk over a library, over a file layer that answers as Windows would where Wine cannot make
// the condition (a junction, a cloud folder, a folder that cannot be written even by root, a run
// beside this one), and a tag reader that gives each file's facts.
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LibraryPage.h"
#include "LibraryWalk.h"
#include "ShownPages.h"
#include "TagText.h"

namespace {

// Folders and files in memory, by full path; a folder's entries are the paths one level below it.
class FakeFiles : public FileLayer {
public:
    void Folder(const std::wstring& path, bool isLink = false) { folders_[path] = isLink; }
    void File(const std::wstring& path, const std::string& bytes, uint64_t writeTime = 1)
    {
        files_[path] = {bytes, writeTime};
    }
    bool Has(const std::wstring& path) const { return files_.count(path) != 0; }
    std::string Bytes(const std::wstring& path) const { return files_.at(path).bytes; }
    void Touch(const std::wstring& path) { ++files_[path].writeTime; }
    // What the user or another program does to the folder, outside any run.
    void Erase(const std::wstring& path) { files_.erase(path); }

    std::set<std::wstring> readOnlyFolders;
    std::set<std::wstring> notLocal;  // opening them would fetch them from the cloud
    std::set<std::wstring> readOnly, hidden;
    int puts = 0, removes = 0, holds = 0;
    size_t bytesRead = 0;
    int audioReads = 0;  // reads of an audio file: the tag reader's own are not counted
    std::map<std::wstring, uint64_t> listedSize;  // a size that the listing tells other than the bytes'
    std::wstring held;  // the folder held now, if any

    std::map<std::wstring, int> listings;  // of each folder

    bool List(const std::wstring& folder, std::vector<FolderEntry>& entries, std::string& error) override
    {
        ++listings[folder];
        if (folders_.count(folder) == 0) {
            error = "The system cannot find the path specified";
            return false;
        }
        for (const auto& [path, isLink] : folders_) {
            if (Parent(path) == folder) {
                FolderEntry entry;
                entry.name = path.substr(folder.size() + 1);
                entry.isFolder = true;
                entry.isLink = isLink;
                entry.notLocal = notLocal.count(path) != 0;
                entries.push_back(entry);
            }
        }
        for (const auto& [path, file] : files_) {
            if (Parent(path) == folder) {
                FolderEntry entry;
                entry.name = path.substr(folder.size() + 1);
                entry.size = listedSize.count(path) != 0 ? listedSize.at(path) : file.bytes.size();
                entry.writeTime = file.writeTime;
                entry.notLocal = notLocal.count(path) != 0;
                entry.readOnly = readOnly.count(path) != 0;
                entry.hidden = hidden.count(path) != 0;
                entries.push_back(entry);
            }
        }
        return true;
    }

    bool Find(const std::wstring& path, FolderEntry& entry, bool& exists, std::string& error) override
    {
        ++finds;
        std::vector<FolderEntry> entries;
        const std::wstring folder = Parent(path), name = path.substr(folder.size() + 1);
        exists = false;
        if (!FakeFiles::List(folder, entries, error)) {
            return false;
        }
        --listings[folder];  // a look at one entry, not a listing
        for (const FolderEntry& listed : entries) {
            if (LowerAscii(listed.name) == LowerAscii(name)) {
                entry = listed;
                exists = true;
            }
        }
        return true;
    }
    int finds = 0;

    // As a layer that lists ahead: a folder is listed when the walk tells that it comes soon, and
    // that listing, of the folder as it was then, is what the walk gets when it comes to it.
    void ListSoon(const std::wstring& folder) override
    {
        if (!listingAhead) {
            return;
        }
        Ahead& ahead = ahead_[folder];
        ahead.listed = FakeFiles::List(folder, ahead.entries, ahead.error);
        toldSoon.push_back(folder);
        mostAhead = std::max(mostAhead, ahead_.size());
    }
    bool ListAhead(const std::wstring& folder, std::vector<FolderEntry>& entries, std::string& error) override
    {
        listedByWalk.push_back(folder);
        auto ahead = ahead_.find(folder);
        if (ahead == ahead_.end()) {
            walkedUntold.push_back(folder);
            return List(folder, entries, error);
        }
        if (onTakingAhead) {
            onTakingAhead(folder);
        }
        entries = ahead->second.entries;
        error = ahead->second.error;
        const bool listed = ahead->second.listed;
        ahead_.erase(ahead);
        return listed;
    }
    bool listingAhead = false;
    std::vector<std::wstring> toldSoon, listedByWalk, walkedUntold;
    size_t mostAhead = 0;  // the most listings made ahead and not yet taken
    size_t AheadLeft() const { return ahead_.size(); }
    std::function<void(const std::wstring&)> onTakingAhead;  // what happens meanwhile

    bool ReadAt(const std::wstring& path, uint64_t offset, size_t limit, std::string& bytes,
                std::string& error) override
    {
        if (!Has(path)) {
            error = "The system cannot find the file specified";
            return false;
        }
        EXPECT_EQ(notLocal.count(path), 0u) << "opened, and so fetched from the cloud";
        const std::string& all = files_[path].bytes;
        bytes = offset < all.size() ? all.substr(offset, limit) : std::string();
        bytesRead += bytes.size();
        audioReads += path.size() > 4 && path.compare(path.size() - 4, 4, L".mp3") == 0 ? 1 : 0;
        return true;
    }

    bool Put(const std::wstring& path, const std::string& bytes, bool replace, std::string& error) override
    {
        ++puts;
        if (readOnlyFolders.count(Parent(path)) != 0) {
            error = "Access is denied";
            return false;
        }
        if (!replace && Has(path)) {
            error = "Cannot create a file when that file already exists";
            return false;
        }
        EXPECT_TRUE(Held(path)) << "written outside a hold";
        files_[path] = {bytes, ++clock_};
        return true;
    }

    bool Remove(const std::wstring& path, std::string& error) override
    {
        ++removes;
        if (readOnlyFolders.count(Parent(path)) != 0) {
            error = "Access is denied";
            return false;
        }
        EXPECT_TRUE(Held(path)) << "removed outside a hold";
        files_.erase(path);
        return true;
    }

    bool MakeFolder(const std::wstring& path, std::string& error) override
    {
        if (readOnlyFolders.count(Parent(path)) != 0 || folders_.count(path) != 0 || Has(path)) {
            error = "Access is denied";
            return false;
        }
        EXPECT_TRUE(Held(path)) << "made outside a hold";
        folders_[path] = false;
        return true;
    }
    bool RemoveFolder(const std::wstring& path, std::string& error) override
    {
        EXPECT_TRUE(Held(path)) << "removed outside a hold";
        EXPECT_FALSE(folders_.count(path) != 0 && folders_.at(path)) << "a link removed";
        for (const auto& [file, stored] : files_) {
            if (Parent(file) == path) {
                error = "The directory is not empty";
                return false;
            }
        }
        for (const auto& [folder, isLink] : folders_) {
            if (Parent(folder) == path) {
                error = "The directory is not empty";
                return false;
            }
        }
        folders_.erase(path);
        return true;
    }
    bool HasFolder(const std::wstring& path) const { return folders_.count(path) != 0; }

    // As a layer with a thread beside the walk: a folder's writes are run only when the walk
    // awaits them, after it has read the next folder; `beforeBehind` happens first, meanwhile.
    void Behind(std::function<void()> writes) override
    {
        EXPECT_FALSE(behind_) << "one at a time, the last one awaited first";
        if (beforeBehind) {
            beforeBehind();
        }
        if (!deferBehind) {
            writes();
            return;
        }
        behind_ = std::move(writes);
    }
    void AwaitBehind() override
    {
        if (behind_) {
            std::function<void()> writes = std::move(behind_);
            behind_ = nullptr;
            runningBehind_ = true;
            writes();
            runningBehind_ = false;
        }
    }
    bool deferBehind = false;
    std::function<void()> beforeBehind;
    // Every file's bytes, by its path.
    std::map<std::wstring, std::string> Contents() const
    {
        std::map<std::wstring, std::string> contents;
        for (const auto& [path, file] : files_) {
            contents[path] = file.bytes;
        }
        return contents;
    }

    bool Hold(const std::wstring& folder, std::string&) override
    {
        EXPECT_TRUE(!behind_ || runningBehind_) << "no hold of the walk's while a folder is written behind it";
        EXPECT_EQ(held, L"") << "one folder at a time";
        ++holds;
        held = folder;
        return true;
    }
    void Release() override { held.clear(); }
    bool Touch(const std::wstring& path, std::string& error) override
    {
        if (!Has(path)) {
            error = "The system cannot find the file specified";
            return false;
        }
        files_[path].writeTime = ++clock_;
        ++touches;
        return true;
    }
    int touches = 0;

private:
    static std::wstring Parent(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\')); }
    // Whether `path`'s folder is held: its own hold, or the library's for its small covers' folder.
    bool Held(const std::wstring& path) const
    {
        const std::wstring folder = Parent(path);
        return held == folder || (!held.empty() && folder == held + L"\\tessaline-thumbnails");
    }

    struct Stored {
        std::string bytes;
        uint64_t writeTime = 0;
    };
    struct Ahead {
        bool listed = false;
        std::vector<FolderEntry> entries;
        std::string error;
    };
    std::map<std::wstring, Ahead> ahead_;
    std::function<void()> behind_;
    bool runningBehind_ = false;
    std::map<std::wstring, bool> folders_;
    std::map<std::wstring, Stored> files_;
    uint64_t clock_ = 1000;
};

// Every audio file is tagged with its own name as the title, in the album "Album".
class FakeTags : public TagReader {
public:
    TrackFacts Read(const std::wstring& path, EmbeddedCover* embedded) override
    {
        ++reads;
        const std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
        TrackFacts facts;
        facts.title = Utf8FromWide(name);
        facts.album = "Album";
        const std::wstring folder = path.substr(0, path.find_last_of(L'\\'));
        if (albums.count(folder) != 0) {
            facts.album = albums.at(folder).first;
            facts.disc = albums.at(folder).second;
        }
        if (embedded != nullptr) {
            ++coversAsked;
            auto own = covers.find(name);
            embedded->bytes = own != covers.end() ? own->second.bytes : cover;
            embedded->kind = own != covers.end() ? own->second.kind
                : cover.empty()                  ? PictureKind::None
                                                 : PictureKind::Front;
            if (placing && !embedded->bytes.empty()) {
                // Told by its place, after the five bytes "audio" (the test puts it there).
                embedded->placed = true;
                embedded->offset = 5;
                embedded->length = static_cast<uint32_t>(embedded->bytes.size());
                embedded->bytes.clear();
            }
        }
        return facts;
    }
    // As a reader with threads: `concurrency` files at once, read here from the last to the first.
    void ReadAll(std::vector<TagRead>& batch) override
    {
        size_t pictures = 0;
        for (auto read = batch.rbegin(); read != batch.rend(); ++read) {
            read->facts = Read(read->path, read->wantCover ? &read->cover : nullptr);
            pictures += read->wantCover ? 1 : 0;
        }
        mostPicturesAtOnce = std::max(mostPicturesAtOnce, pictures);
    }
    size_t Concurrency() const override { return concurrency; }
    size_t concurrency = 1, mostPicturesAtOnce = 0;
    bool placing = false;  // a picture is told by its place, as one of a file's own tag is
    int reads = 0, coversAsked = 0;
    std::string cover;  // embedded in every file as its front cover
    std::map<std::wstring, EmbeddedCover> covers;  // a file's own, by its name
    std::map<std::wstring, std::pair<std::string, int>> albums;  // a folder's album and disc, by its path
};

class Recorder : public WalkEvents {
public:
    void FolderDone(const std::wstring& folder, FolderAction action, KeptBecause why, const WalkCounts& counts) override
    {
        if (action != FolderAction::None) {
            done[folder] = action;
        }
        if (why != KeptBecause::NotKept) {
            kept[folder] = why;
        }
        ends.push_back(Utf8FromWide(folder) + " " + ActionWord(action) + ", " + SummaryLine(counts));
    }
    void FolderFailed(const std::wstring& folder, const std::string& error, const WalkCounts& counts) override
    {
        failed[folder] = error;
        ends.push_back(Utf8FromWide(folder) + " failed: " + error + ", " + SummaryLine(counts));
    }
    std::vector<std::string> ends;  // each folder's end as it came, with the counts then
    void RunFinished(const std::wstring& root, const std::vector<FolderOutcome>& outcomes) override
    {
        ++runsFinished;
        finishedRoot = root;
        finished = outcomes;
    }
    std::map<std::wstring, FolderAction> done;
    std::map<std::wstring, std::string> failed;
    std::map<std::wstring, KeptBecause> kept;
    int runsFinished = 0;
    std::wstring finishedRoot;
    std::vector<FolderOutcome> finished;
};

// A PNG's first bytes, as far as the size reader looks: its signature and its header's size.
std::string PngOfSize(int width, int height)
{
    std::string bytes = "\x89PNG\r\n\x1A\n";
    bytes += std::string("\0\0\0\x0DIHDR", 8);
    for (int value : {width, height}) {
        for (int shift : {24, 16, 8, 0}) {
            bytes += static_cast<char>((value >> shift) & 0xFF);
        }
    }
    return bytes + std::string(5, '\0');
}

class Walk : public testing::Test {
protected:
    void SetUp() override
    {
        files.Folder(L"M:\\Music");
        files.Folder(L"M:\\Music\\A");
        files.File(L"M:\\Music\\A\\1.mp3", "audio");
        files.File(L"M:\\Music\\A\\2.mp3", "audio");
    }

    WalkCounts Run(bool dryRun = false, bool removing = false)
    {
        recorder = Recorder();
        WalkOptions options;
        options.dryRun = dryRun;
        options.removing = removing;
        options.thumbnails = thumbnails;
        return WalkLibrary(L"M:\\Music", options, files, tags, recorder);
    }
    ThumbnailMaker* thumbnails = nullptr;

    FakeFiles files;
    FakeTags tags;
    Recorder recorder;
    std::string ignored;
};

const std::wstring PageOfA = L"M:\\Music\\A\\index.html";

}  // namespace

TEST_F(Walk, WritesAPageThenLeavesItAloneThenFollowsAChange)
{
    WalkCounts first = Run();
    EXPECT_EQ(first.written, 1);
    ASSERT_TRUE(files.Has(PageOfA));
    std::string written = files.Bytes(PageOfA);
    EXPECT_NE(written.find("<td class=\"title\">1.mp3</td>"), std::string::npos);

    int readsBefore = tags.reads, putsBefore = files.puts;
    WalkCounts second = Run();
    EXPECT_EQ(second.upToDate, 1);
    EXPECT_EQ(tags.reads, readsBefore) << "an unchanged folder is skipped without reading a tag";
    EXPECT_EQ(files.puts, putsBefore);

    files.File(L"M:\\Music\\A\\3.mp3", "audio");
    WalkCounts third = Run();
    EXPECT_EQ(third.updated, 1);
    EXPECT_NE(files.Bytes(PageOfA).find("<td class=\"title\">3.mp3</td>"), std::string::npos);
    files.Touch(L"M:\\Music\\A\\1.mp3");
    EXPECT_EQ(Run().updated, 1) << "a newer file is a change too";
}

TEST_F(Walk, TheUsersPageAndAnEditedPageOfOursAreKept)
{
    files.File(PageOfA, "<html>mine</html>");
    EXPECT_EQ(Run().kept, 1);
    EXPECT_EQ(files.Bytes(PageOfA), "<html>mine</html>");

    files.Erase(PageOfA);
    Run();
    std::string edited = files.Bytes(PageOfA) + "<!-- my note -->";
    files.File(PageOfA, edited);
    files.File(L"M:\\Music\\A\\3.mp3", "audio");
    EXPECT_EQ(Run().kept, 1);
    EXPECT_EQ(Run(false, true).kept, 1) << "--remove keeps it too";
    EXPECT_EQ(files.Bytes(PageOfA), edited);
}

TEST_F(Walk, DryRunReportsAndChangesNothing)
{
    files.Folder(L"M:\\Music\\Gone");
    WalkCounts counts = Run(true);
    EXPECT_EQ(counts.written, 1);
    EXPECT_EQ(files.puts + files.removes, 0);
    EXPECT_FALSE(files.Has(PageOfA));
}

TEST_F(Walk, APageOfOursGoesWithTheAudioOrWhenAskedAndItsCoverWithIt)
{
    files.Folder(L"M:\\Music\\B");
    files.File(L"M:\\Music\\B\\1.mp3", "audio");
    files.File(L"M:\\Music\\B\\index.html", "<html>the user's</html>");
    tags.cover = PngOfSize(96, 80);
    EXPECT_EQ(Run().written, 1);
    ASSERT_TRUE(files.Has(L"M:\\Music\\A\\tessaline-cover.png"));
    EXPECT_NE(files.Bytes(PageOfA).find("<img src=\"tessaline-cover.png\" width=\"96\" height=\"80\""),
              std::string::npos);

    WalkCounts removed = Run(false, true);
    EXPECT_EQ(removed.removed, 1);
    EXPECT_EQ(removed.kept, 1);
    EXPECT_FALSE(files.Has(PageOfA));
    EXPECT_FALSE(files.Has(L"M:\\Music\\A\\tessaline-cover.png"));
    EXPECT_EQ(files.Bytes(L"M:\\Music\\B\\index.html"), "<html>the user's</html>");

    Run();
    files.Erase(L"M:\\Music\\A\\1.mp3");
    files.Erase(L"M:\\Music\\A\\2.mp3");
    EXPECT_EQ(Run().removed, 1) << "a folder that lost its audio";
    EXPECT_FALSE(files.Has(PageOfA));
    EXPECT_FALSE(files.Has(L"M:\\Music\\A\\tessaline-cover.png"));
}

TEST_F(Walk, APageWhoseOwnCoverWentIsMadeAgainWithIt)
{
    tags.cover = PngOfSize(96, 80);
    ASSERT_EQ(Run().written, 1);
    const std::wstring cover = L"M:\\Music\\A\\tessaline-cover.png";
    files.Erase(cover);
    EXPECT_EQ(Run().updated, 1) << "no longer up to date: it would show a broken image";
    EXPECT_TRUE(files.Has(cover));
    EXPECT_EQ(Run().upToDate, 1);
}

TEST_F(Walk, AMarkerThatNamesAFileOfTheUsersNeverRemovesIt)
{
    files.File(L"M:\\Music\\A\\Bonus_track.ogg", "audio");
    tags.cover = PngOfSize(10, 10);
    Run();
    // Changed by hand, by a sync tool or by a damaged disk: the marker is outside the page's hash.
    std::string page = files.Bytes(PageOfA);
    page.replace(page.find("cover=tessaline-cover.png"), 25, "cover=Bonus_track.ogg");
    files.File(PageOfA, page);
    files.Touch(L"M:\\Music\\A\\1.mp3");
    EXPECT_EQ(Run().kept, 1);
    EXPECT_EQ(Run(false, true).kept, 1);
    EXPECT_TRUE(files.Has(L"M:\\Music\\A\\Bonus_track.ogg"));
    EXPECT_TRUE(files.Has(L"M:\\Music\\A\\tessaline-cover.png")) << "the page still shows it";
    EXPECT_EQ(files.Bytes(PageOfA), page);
}

TEST_F(Walk, WhatAKilledRunLeftIsClearedByTheNextRunThatHoldsTheFolder)
{
    ASSERT_EQ(Run().written, 1);
    const std::vector<std::wstring> leftovers = {
        L"M:\\Music\\A\\index.html.tessaline-256.tmp", L"M:\\Music\\A\\tessaline-cover.jpg.tessaline-32.tmp",
        L"M:\\Music\\A\\tessaline-cover.jpg",  // an orphan: no page refers to it
    };
    for (const std::wstring& leftover : leftovers) {
        files.File(leftover, "");
    }
    files.File(L"M:\\Music\\A\\notes.tessaline-1.tmp", "the user's");
    int holdsBefore = files.holds;
    EXPECT_EQ(Run(true).upToDate, 1);
    EXPECT_EQ(files.holds, holdsBefore) << "a dry run holds nothing";
    for (const std::wstring& leftover : leftovers) {
        EXPECT_TRUE(files.Has(leftover)) << "a dry run removes nothing";
    }
    WalkCounts counts = Run();
    EXPECT_EQ(counts.upToDate, 1) << "none of them is the user's, nor an input";
    EXPECT_EQ(counts.failed, 0);
    for (const std::wstring& leftover : leftovers) {
        EXPECT_FALSE(files.Has(leftover));
    }
    EXPECT_TRUE(files.Has(L"M:\\Music\\A\\notes.tessaline-1.tmp"));
    holdsBefore = files.holds;
    Run();
    EXPECT_EQ(files.holds, holdsBefore) << "a folder that is up to date is never touched";
}

TEST_F(Walk, AnOwnCoverStaysWhileAnyPageRefersToIt)
{
    tags.cover = PngOfSize(10, 10);
    Run();
    const std::wstring cover = L"M:\\Music\\A\\tessaline-cover.png";
    // The user's own page now, which still shows our cover: the cover is theirs to keep.
    std::string edited = files.Bytes(PageOfA) + "<!-- my note -->";
    files.File(PageOfA, edited);
    EXPECT_EQ(Run(false, true).kept, 1);
    EXPECT_TRUE(files.Has(cover));
    files.File(PageOfA, "<html><img src=\"tessaline-cover.png\"></html>");
    Run();
    EXPECT_TRUE(files.Has(cover));
    files.File(PageOfA, "<html>no picture</html>");
    Run();
    EXPECT_FALSE(files.Has(cover)) << "no page refers to it: a leftover of ours";
    EXPECT_EQ(files.Bytes(PageOfA), "<html>no picture</html>");
}

TEST_F(Walk, AnOrphanOfTheToolsCoverNameIsReplacedNotTakenForTheUsers)
{
    files.File(L"M:\\Music\\A\\tessaline-cover.png", "left by a killed run");
    files.File(L"M:\\Music\\A\\scan1.png", "x");
    files.File(L"M:\\Music\\A\\scan2.png", "y");
    tags.cover = PngOfSize(10, 10);
    EXPECT_EQ(Run().written, 1);
    EXPECT_EQ(files.Bytes(L"M:\\Music\\A\\tessaline-cover.png"), tags.cover);
    EXPECT_NE(files.Bytes(PageOfA).find("<img src=\"tessaline-cover.png\""), std::string::npos);
}

TEST_F(Walk, AFolderThatAnotherRunDoesMeanwhileIsUpToDateNotAFailure)
{
    // The other run holds the folder when this one asks, and writes the page and its cover before
    // letting go: this run then finds it done.
    class OtherRunFirst : public FakeFiles {
    public:
        bool Hold(const std::wstring& folder, std::string& error) override
        {
            if (folder == L"M:\\Music\\A" && !otherRunDone) {
                otherRunDone = true;
                Recorder others;
                WalkCounts counts = WalkLibrary(L"M:\\Music", WalkOptions(), *this, *otherTags, others);
                EXPECT_EQ(counts.written, 1);
            }
            return FakeFiles::Hold(folder, error);
        }
        bool otherRunDone = false;
        TagReader* otherTags = nullptr;
    } files;
    files.Folder(L"M:\\Music");
    files.Folder(L"M:\\Music\\A");
    files.File(L"M:\\Music\\A\\1.mp3", "audio");
    tags.cover = PngOfSize(10, 10);
    files.otherTags = &tags;
    Recorder events;
    WalkCounts counts = WalkLibrary(L"M:\\Music", WalkOptions(), files, tags, events);
    EXPECT_EQ(counts.upToDate, 1);
    EXPECT_EQ(counts.failed, 0);
    EXPECT_TRUE(files.Has(L"M:\\Music\\A\\tessaline-cover.png")) << "the other run's cover stays";
    EXPECT_NE(files.Bytes(PageOfA).find("tessaline-cover.png"), std::string::npos);
}

TEST_F(Walk, ACloudFolderIsWalkedAndNothingInItIsFetched)
{
    files.Folder(L"M:\\Music\\Cloud");
    files.File(L"M:\\Music\\Cloud\\01 - Only Online.flac", "audio");
    files.File(L"M:\\Music\\Cloud\\02 Here.mp3", "audio");
    files.File(L"M:\\Music\\Cloud\\folder.jpg", PngOfSize(10, 10));
    files.notLocal = {L"M:\\Music\\Cloud\\01 - Only Online.flac", L"M:\\Music\\Cloud\\folder.jpg"};
    files.Folder(L"M:\\Music\\Synced");
    files.File(L"M:\\Music\\Synced\\1.mp3", "audio");
    files.File(L"M:\\Music\\Synced\\index.html", "<html>not here yet</html>");
    files.notLocal.insert(L"M:\\Music\\Synced\\index.html");
    // A library already: no page is made again for its link at the run's end.
    files.File(L"M:\\Music\\tessaline-library.html", LibraryPageText({}, 0));
    int readsBefore = tags.reads;
    WalkCounts counts = Run();
    EXPECT_EQ(counts.written, 2);
    EXPECT_EQ(counts.kept, 1) << "a page that opening would fetch is kept unopened";
    EXPECT_EQ(tags.reads - readsBefore, 3) << "the file in the cloud is listed by its name, unread";
    std::string page = files.Bytes(L"M:\\Music\\Cloud\\index.html");
    EXPECT_NE(page.find("<td class=\"number\">1</td><td class=\"title\">Only Online</td>"), std::string::npos) << page;
    EXPECT_EQ(page.find("<img"), std::string::npos);
}

TEST(Entries, WhatTheSystemListsOfAnEntry)
{
    // The attributes and reparse tags as FindFirstFileW gives them.
    const struct {
        const char* what;
        uint32_t attributes, reparseTag;
        bool folder, link, notLocal, readOnly, hidden;
    } cases[] = {
        {"a folder", 0x10, 0, true, false, false, false, false},
        {"a OneDrive folder (a cloud reparse point)", 0x10 | 0x400, 0x9000601Au, true, false, false, false, false},
        {"a junction", 0x10 | 0x400, 0xA0000003u, true, true, false, false, false},
        {"a symbolic link to a folder", 0x10 | 0x400, 0xA000000Cu, true, true, false, false, false},
        {"a deduplicated file", 0x20 | 0x400, 0x80000013u, false, false, false, false, false},
        {"a file online only (recall on data access)", 0x20 | 0x400 | 0x400000, 0x9000001Au, false, false, true, false,
         false},
        {"a file online only (recall on open)", 0x20 | 0x40000, 0, false, false, true, false, false},
        {"an offline file", 0x20 | 0x1000, 0, false, false, true, false, false},
        {"a read-only file", 0x21, 0, false, false, false, true, false},
        {"a hidden file", 0x22, 0, false, false, false, false, true},
        {"a system file", 0x24, 0, false, false, false, false, true},
        {"a file", 0x20, 0, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        FolderEntry entry;
        ClassifyEntry(c.attributes, c.reparseTag, entry);
        EXPECT_EQ(entry.isFolder, c.folder) << c.what;
        EXPECT_EQ(entry.isLink, c.link) << c.what;
        EXPECT_EQ(entry.notLocal, c.notLocal) << c.what;
        EXPECT_EQ(entry.readOnly, c.readOnly) << c.what;
        EXPECT_EQ(entry.hidden, c.hidden) << c.what;
    }
}

TEST_F(Walk, APageTheUserMadeReadOnlyOrHiddenAndAFolderNamedIndexHtmlAreKept)
{
    ASSERT_EQ(Run().written, 1);
    files.File(L"M:\\Music\\A\\3.mp3", "audio");
    std::string page = files.Bytes(PageOfA);
    for (std::set<std::wstring>* attribute : {&files.readOnly, &files.hidden}) {
        attribute->insert(PageOfA);
        EXPECT_EQ(Run().kept, 1);
        EXPECT_EQ(Run(false, true).kept, 1);
        EXPECT_EQ(files.Bytes(PageOfA), page);
        attribute->clear();
    }

    files.Folder(L"M:\\Music\\B");
    files.File(L"M:\\Music\\B\\1.mp3", "audio");
    files.Folder(L"M:\\Music\\B\\index.html");
    for (bool dryRun : {true, false, false}) {
        WalkCounts counts = Run(dryRun);
        EXPECT_EQ(counts.failed, 0) << dryRun;
        EXPECT_EQ(recorder.done[L"M:\\Music\\B"], FolderAction::Keep) << dryRun;
    }
}

TEST_F(Walk, LinksToFoldersTheRecycleBinAndSystemFoldersAreNotEntered)
{
    // A junction back to the library would loop; one elsewhere would leave it.
    files.Folder(L"M:\\Music\\A\\loop", true);
    files.File(L"M:\\Music\\A\\loop\\1.mp3", "audio");
    for (const wchar_t* skipped : {L"M:\\Music\\$RECYCLE.BIN", L"M:\\Music\\System Volume Information"}) {
        files.Folder(skipped);
        files.File(std::wstring(skipped) + L"\\x.mp3", "audio");
    }
    WalkCounts counts = Run();
    EXPECT_EQ(counts.foldersSeen, 2);
    EXPECT_EQ(counts.written, 1);
    EXPECT_FALSE(files.Has(L"M:\\Music\\A\\loop\\index.html"));
}

TEST_F(Walk, AFolderThatCannotBeWrittenFailsAloneWithTheSystemsText)
{
    files.Folder(L"M:\\Music\\Locked");
    files.File(L"M:\\Music\\Locked\\1.mp3", "audio");
    files.readOnlyFolders.insert(L"M:\\Music\\Locked");
    files.Folder(L"M:\\Music\\Z");
    files.File(L"M:\\Music\\Z\\1.mp3", "audio");
    WalkCounts counts = Run();
    EXPECT_EQ(counts.failed, 1);
    EXPECT_EQ(counts.written, 2) << "the walk goes on with the next folder";
    EXPECT_EQ(recorder.failed[L"M:\\Music\\Locked"], "Access is denied");
}

// The run's end hears of every folder that has or had a page, or failed, in the walk's order, and
// only where the run went over the whole library and could change it.
TEST_F(Walk, EveryFoldersOutcomeReachesTheRunsEndOnlyAfterAWholeRun)
{
    files.Folder(L"M:\\Music\\B");
    files.File(L"M:\\Music\\B\\1.mp3", "audio");
    files.File(L"M:\\Music\\B\\index.html", "<html>mine</html>");
    files.Folder(L"M:\\Music\\C");
    files.File(L"M:\\Music\\C\\1.mp3", "audio");
    files.readOnlyFolders.insert(L"M:\\Music\\C");
    files.Folder(L"M:\\Music\\Empty");

    Run();
    ASSERT_EQ(recorder.runsFinished, 1);
    EXPECT_EQ(recorder.finishedRoot, L"M:\\Music");
    struct Expected {
        const wchar_t* folder;
        FolderAction action;
        bool failed;
    };
    const Expected expected[] = {{L"M:\\Music\\A", FolderAction::Write, false},
                                 {L"M:\\Music\\B", FolderAction::Keep, false},
                                 {L"M:\\Music\\C", FolderAction::None, true}};
    ASSERT_EQ(recorder.finished.size(), 3u) << "the library's own folder and the empty one have no page";
    for (size_t at = 0; at < 3; ++at) {
        EXPECT_EQ(recorder.finished[at].folder, expected[at].folder);
        EXPECT_EQ(recorder.finished[at].action, expected[at].action) << at;
        EXPECT_EQ(recorder.finished[at].failed, expected[at].failed) << at;
    }
    Run();
    ASSERT_EQ(recorder.finished.size(), 3u);
    EXPECT_EQ(recorder.finished[0].action, FolderAction::UpToDate) << "a current page is an outcome too";

    Run(true);
    EXPECT_EQ(recorder.runsFinished, 0) << "a dry run";
    class CancelsAtTheSecondFolder : public Recorder {
    public:
        bool Cancelled() override { return ++asked > 2; }
        int asked = 0;
    } cancelling;
    WalkLibrary(L"M:\\Music", WalkOptions(), files, tags, cancelling);
    EXPECT_EQ(cancelling.runsFinished, 0) << "a cancelled run";
}

TEST_F(Walk, APageThatAppearsMeanwhileIsNotOverwritten)
{
    // The user saves a page between the walk's look at the folder and its write.
    class SavesFirst : public FakeFiles {
    public:
        bool Put(const std::wstring& path, const std::string& bytes, bool replace, std::string& error) override
        {
            if (path == PageOfA && !Has(path)) {
                File(path, "saved meanwhile");
            }
            return FakeFiles::Put(path, bytes, replace, error);
        }
    } racing;
    racing.Folder(L"M:\\Music");
    racing.Folder(L"M:\\Music\\A");
    racing.File(L"M:\\Music\\A\\1.mp3", "audio");
    Recorder events;
    WalkCounts counts = WalkLibrary(L"M:\\Music", WalkOptions(), racing, tags, events);
    EXPECT_EQ(counts.failed, 1);
    EXPECT_EQ(racing.Bytes(PageOfA), "saved meanwhile");
}

TEST_F(Walk, HiddenAudioAndAMacsAppleDoubleFilesAreNoTracksButAHiddenFolderJpgIsACover)
{
    files.File(L"M:\\Music\\A\\._1.mp3", "\x00\x05\x16\x07 AppleDouble");
    files.File(L"M:\\Music\\A\\._2.mp3", "\x00\x05\x16\x07 AppleDouble");
    files.File(L"M:\\Music\\A\\3.mp3", "audio");
    files.File(L"M:\\Music\\A\\Folder.jpg", PngOfSize(200, 200));
    files.File(L"M:\\Music\\A\\AlbumArtSmall.jpg", PngOfSize(75, 75));
    files.hidden = {L"M:\\Music\\A\\3.mp3", L"M:\\Music\\A\\Folder.jpg", L"M:\\Music\\A\\AlbumArtSmall.jpg"};
    files.Folder(L"M:\\Music\\A\\.AppleDouble");
    files.File(L"M:\\Music\\A\\.AppleDouble\\1.mp3", "\x00\x05\x16\x07 AppleDouble");
    WalkCounts counts = Run();
    EXPECT_EQ(counts.written, 1);
    EXPECT_EQ(counts.foldersSeen, 2) << ".AppleDouble is not walked";
    EXPECT_EQ(counts.albumFolders, 1);
    std::string page = files.Bytes(PageOfA);
    EXPECT_NE(page.find("2 tracks"), std::string::npos) << page;
    EXPECT_NE(page.find("<img src=\"Folder.jpg\""), std::string::npos) << page;
    files.Touch(L"M:\\Music\\A\\._1.mp3");
    EXPECT_EQ(Run().upToDate, 1) << "nor are they inputs of the page";
}

// Embedded pictures by what they show, whichever file holds them: a front cover, then one of no
// stated kind, then another kind; once a front cover is had, no more pictures are read.
TEST_F(Walk, TheNextFoldersAreListedAheadAFewAtATimeAndAPageSavedMeanwhileIsKept)
{
    // Twelve artists of two albums each, then B, whose listing is taken ahead before the user saves
    // a page of their own there.
    for (int artist = 1; artist <= 12; ++artist) {
        const std::wstring folder = L"M:\\Music\\Artist " + std::to_wstring(100 + artist);
        files.Folder(folder);
        for (const wchar_t* album : {L"\\One", L"\\Two"}) {
            files.Folder(folder + album);
            files.File(folder + album + L"\\1.mp3", "audio");
        }
    }
    files.Folder(L"M:\\Music\\B");
    files.File(L"M:\\Music\\B\\1.mp3", "audio");
    files.listingAhead = true;
    files.onTakingAhead = [&](const std::wstring& folder) {
        if (folder == L"M:\\Music\\B") {
            files.File(L"M:\\Music\\B\\index.html", "<p>my own notes</p>");
        }
    };
    WalkCounts counts = Run();
    EXPECT_EQ(counts.written, 1 + 24) << "A, and the artists' albums";
    EXPECT_EQ(counts.kept, 1);
    EXPECT_EQ(files.Bytes(L"M:\\Music\\B\\index.html"), "<p>my own notes</p>");

    // The walk lists the folders in its own order, each but the first told of once before.
    const std::vector<std::wstring> walked = files.listedByWalk;
    ASSERT_EQ(walked.size(), 1u + 1 + 12 * 3 + 1);
    EXPECT_EQ(walked[1], L"M:\\Music\\A");
    EXPECT_EQ(walked[2], L"M:\\Music\\Artist 101");
    EXPECT_EQ(walked[3], L"M:\\Music\\Artist 101\\One");
    EXPECT_EQ(walked.back(), L"M:\\Music\\B");
    EXPECT_EQ(files.walkedUntold, std::vector<std::wstring> {L"M:\\Music"});
    std::vector<std::wstring> told = files.toldSoon, expected(walked.begin() + 1, walked.end());
    std::sort(told.begin(), told.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(told, expected);
    EXPECT_EQ(files.mostAhead, 8u) << "only a few listings wait";
    EXPECT_EQ(files.AheadLeft(), 0u);
}

TEST_F(Walk, TheEmbeddedCoverIsTheBestKindOfAnyFile)
{
    files.File(L"M:\\Music\\A\\3.mp3", "audio");
    const struct {
        const char* what;
        PictureKind first, second, third;
        int chosenWidth;
        int coversAsked;
        int picturesRead;  // where they are told by their place: those that the walk takes in turn
    } cases[] = {
        {"a front cover after a back cover", PictureKind::Other, PictureKind::Front, PictureKind::Front, 20, 2, 2},
        {"an untyped picture after a back cover", PictureKind::Other, PictureKind::Unstated, PictureKind::None, 20, 3,
         2},
        {"the first of one kind", PictureKind::Unstated, PictureKind::Unstated, PictureKind::Other, 10, 3, 1},
        {"the front cover first", PictureKind::Front, PictureKind::Front, PictureKind::Front, 10, 1, 1},
    };
    // One file at a time, and as a reader with threads does it: several at once, the last first;
    // each picture read with its tags, or told by its place.
    for (bool placing : {false, true}) {
        for (size_t concurrency : {1, 2, 8}) {
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(c.what) + ", files read at once: " + std::to_string(concurrency) +
                             (placing ? ", pictures by their place" : ""));
                tags.concurrency = concurrency;
                tags.placing = placing;
                tags.mostPicturesAtOnce = 0;
                tags.covers.clear();
                tags.covers[L"1.mp3"] = {PngOfSize(10, 10), c.first};
                tags.covers[L"2.mp3"] = {PngOfSize(20, 20), c.second};
                tags.covers[L"3.mp3"] = {PngOfSize(30, 30), c.third};
                if (c.third == PictureKind::None) {
                    tags.covers[L"3.mp3"].bytes.clear();
                }
                for (const wchar_t* name : {L"1.mp3", L"2.mp3", L"3.mp3"}) {
                    files.File(std::wstring(L"M:\\Music\\A\\") + name, "audio" + tags.covers[name].bytes);
                }
                files.Erase(PageOfA);
                tags.coversAsked = 0;
                files.audioReads = 0;
                ASSERT_EQ(Run().written, 1);
                const std::string size = std::to_string(c.chosenWidth);
                EXPECT_NE(files.Bytes(PageOfA).find("width=\"" + size + "\" height=\"" + size + "\""),
                          std::string::npos)
                    << files.Bytes(PageOfA);
                if (concurrency == 1) {
                    EXPECT_EQ(tags.coversAsked, c.coversAsked);
                }
                EXPECT_LE(tags.mostPicturesAtOnce, concurrency) << "a picture at most for each thread";
                EXPECT_EQ(files.audioReads, placing ? c.picturesRead : 0);
            }
        }
    }
}

TEST_F(Walk, ACoverTooLargeOrReadShortIsNeverCopiedCutShort)
{
    // The only image, a 23 MB scan whose name the old engine cannot open: no copy of it, so the
    // embedded cover stands in.
    files.File(L"M:\\Music\\A\\Booklet [Front].jpg", PngOfSize(2000, 3000) + std::string(23 * 1024 * 1024, 'x'));
    tags.cover = PngOfSize(50, 50);
    ASSERT_EQ(Run().written, 1);
    EXPECT_EQ(files.Bytes(L"M:\\Music\\A\\tessaline-cover.png"), tags.cover);
    EXPECT_NE(files.Bytes(PageOfA).find("width=\"50\" height=\"50\""), std::string::npos);

    // A file that reads short of the size that its folder lists (it shrank, or the read broke off).
    files.Folder(L"M:\\Music\\B");
    files.File(L"M:\\Music\\B\\1.mp3", "audio");
    files.File(L"M:\\Music\\B\\Cover Art #1.png", PngOfSize(90, 90));
    files.listedSize[L"M:\\Music\\B\\Cover Art #1.png"] = 90000;
    tags.cover.clear();
    ASSERT_EQ(Run().written, 1);
    EXPECT_FALSE(files.Has(L"M:\\Music\\B\\tessaline-cover.png"));
    EXPECT_EQ(files.Bytes(L"M:\\Music\\B\\index.html").find("<img"), std::string::npos);
}

TEST_F(Walk, AFolderJpgWhoseMetadataComesFirstIsShownAndReadOnlyWhereItMust)
{
    std::string jpeg = "\xFF\xD8";
    for (int segment = 0; segment < 5; ++segment) {
        jpeg += std::string("\xFF\xE1\xFF\xFF", 4) + std::string(0xFFFD, 'x');
    }
    jpeg += std::string("\xFF\xC0\x00\x11\x08\x02\x58\x02\x58", 9) + std::string(2 * 1024 * 1024, 'y');
    files.File(L"M:\\Music\\A\\folder.jpg", jpeg);
    ASSERT_EQ(Run().written, 1);
    EXPECT_NE(files.Bytes(PageOfA).find("<img src=\"folder.jpg\" width=\"128\" height=\"128\""), std::string::npos)
        << files.Bytes(PageOfA);
    EXPECT_LT(files.bytesRead, 300u * 1024) << "its image data is never read";
}

namespace {

// Cancels once the count has listed `folders` folders.
class CancelAfter : public WalkEvents {
public:
    explicit CancelAfter(int folders)
        : left_(folders)
    {
    }
    bool Cancelled() override { return left_-- <= 0; }

private:
    int left_;
};

}  // namespace

TEST_F(Walk, TheCountOfAlbumFoldersFindsWhatTheWalkFindsAndOpensNoFile)
{
    // Beside A: an album below a folder without audio, a folder of hidden audio only, a Mac's
    // AppleDouble files only, a link and the recycle bin, and a cloud album.
    files.Folder(L"M:\\Music\\Artist");
    files.Folder(L"M:\\Music\\Artist\\B");
    files.File(L"M:\\Music\\Artist\\B\\1.flac", "audio");
    files.File(L"M:\\Music\\Artist\\notes.txt", "text");
    files.Folder(L"M:\\Music\\Hidden");
    files.File(L"M:\\Music\\Hidden\\1.mp3", "audio");
    files.hidden = {L"M:\\Music\\Hidden\\1.mp3"};
    files.Folder(L"M:\\Music\\Mac");
    files.File(L"M:\\Music\\Mac\\._1.mp3", "\x00\x05\x16\x07 AppleDouble");
    files.Folder(L"M:\\Music\\A\\loop", true);
    files.File(L"M:\\Music\\A\\loop\\1.mp3", "audio");
    files.Folder(L"M:\\Music\\$RECYCLE.BIN");
    files.File(L"M:\\Music\\$RECYCLE.BIN\\x.mp3", "audio");
    files.Folder(L"M:\\Music\\Cloud");
    files.File(L"M:\\Music\\Cloud\\1.mp3", "audio");
    files.notLocal = {L"M:\\Music\\Cloud", L"M:\\Music\\Cloud\\1.mp3"};

    Recorder events;
    int counted = -1;
    ASSERT_TRUE(CountAlbumFolders(L"M:\\Music", files, events, counted));
    EXPECT_EQ(files.bytesRead, 0u);
    EXPECT_EQ(files.holds, 0);
    EXPECT_EQ(counted, 3);
    EXPECT_EQ(Run().albumFolders, counted);

    CancelAfter cancel(2);
    EXPECT_FALSE(CountAlbumFolders(L"M:\\Music", files, cancel, counted));
}

TEST_F(Walk, ARunOverAnAlbumFolderAloneMakesThePageThatARunOverTheLibraryMakesThere)
{
    // "CD1" takes its album's name from its parent, whichever folder the run starts from.
    // So does its link to the library's page, found above it.
    files.Folder(L"M:\\Music\\Big Album");
    files.Folder(L"M:\\Music\\Big Album\\CD1");
    files.File(L"M:\\Music\\Big Album\\CD1\\1.mp3", "audio");
    EXPECT_EQ(Run().written, 2);
    const std::string page = files.Bytes(L"M:\\Music\\Big Album\\CD1\\index.html");
    EXPECT_NE(page.find("<a href=\"../../tessaline-library.html\">All albums</a>"), std::string::npos) << page;
    files.Erase(L"M:\\Music\\Big Album\\CD1\\index.html");
    Recorder alone;
    WalkLibrary(L"M:\\Music\\Big Album\\CD1", WalkOptions(), files, tags, alone);
    EXPECT_EQ(files.Bytes(L"M:\\Music\\Big Album\\CD1\\index.html"), page);
    WalkCounts counts = Run();
    EXPECT_EQ(counts.upToDate, 2) << "A and CD1";
}

namespace {

// The engine's address of a path in a code page of ASCII alone: a path with any other character
// has none.
std::string AsciiAddressOf(const std::wstring& path)
{
    std::string bytes;
    for (wchar_t c : path) {
        if (c > 0x7F) {
            return "";
        }
        bytes += static_cast<char>(c);
    }
    return FileAddress(bytes);
}

const std::wstring Temp = L"T:\\Temp";
const std::wstring ShownOfA = L"T:\\Temp\\tessaline-shown-a.html";

}  // namespace

TEST_F(Walk, AShownPageSaysWhatAFolderPageSaysWritesNothingIntoTheFolderAndIsKeptWhileCurrent)
{
    files.Folder(Temp);
    files.File(L"M:\\Music\\A\\folder.jpg", PngOfSize(300, 300));
    std::string error;
    ASSERT_EQ(ShowAlbumPage(L"M:\\Music\\A", ShownOfA, files, tags, AsciiAddressOf, LibraryLink(), error), ShowResult::Written)
        << error;
    EXPECT_FALSE(files.Has(PageOfA)) << "nothing written into the music folder";
    const std::string shown = files.Bytes(ShownOfA);
    EXPECT_NE(shown.find("<img src=\"file:///M:\\Music\\A\\folder.jpg\""), std::string::npos) << shown;
    EXPECT_EQ(ReadPage(shown).ours, false) << "never taken for a folder page";
    // What a folder page there says, but for the marker and the cover's address.
    Run();
    std::string folderPage = files.Bytes(PageOfA);
    auto afterMarker = [](const std::string& page) {
        std::string body = page.substr(page.find("-->\r\n") + 5);
        size_t src = body.find("<img src=\"");
        return body.substr(0, src) + body.substr(body.find('"', src + 10));
    };
    EXPECT_EQ(afterMarker(shown), afterMarker(folderPage));

    // Current: its bytes stay, its time is now, and no tag is read.
    const int reads = tags.reads;
    ASSERT_EQ(ShowAlbumPage(L"M:\\Music\\A", ShownOfA, files, tags, AsciiAddressOf, LibraryLink(), error), ShowResult::UpToDate);
    EXPECT_EQ(tags.reads, reads);
    EXPECT_EQ(files.Bytes(ShownOfA), shown);
    EXPECT_EQ(files.touches, 1);
    // A change of the folder's files makes it anew.
    files.File(L"M:\\Music\\A\\3.mp3", "audio");
    EXPECT_EQ(ShowAlbumPage(L"M:\\Music\\A", ShownOfA, files, tags, AsciiAddressOf, LibraryLink(), error), ShowResult::Written);
    EXPECT_NE(files.Bytes(ShownOfA).find("3 tracks"), std::string::npos);
}

TEST_F(Walk, AShownPagesCoverIsCopiedBesideItWhereTheEngineCannotReachItsOwn)
{
    files.Folder(Temp);
    files.Folder(L"M:\\Music\\S\u00F3lveig");
    files.File(L"M:\\Music\\S\u00F3lveig\\1.mp3", "audio");
    files.File(L"M:\\Music\\S\u00F3lveig\\cover.png", PngOfSize(100, 100));
    tags.cover = PngOfSize(50, 50);
    std::string error;
    const std::wstring page = L"T:\\Temp\\tessaline-shown-b.html";
    ASSERT_EQ(ShowAlbumPage(L"M:\\Music\\S\u00F3lveig", page, files, tags, AsciiAddressOf, LibraryLink(), error), ShowResult::Written)
        << error;
    ASSERT_TRUE(files.Has(L"T:\\Temp\\tessaline-shown-b-cover.png"));
    EXPECT_EQ(files.Bytes(L"T:\\Temp\\tessaline-shown-b-cover.png"), PngOfSize(100, 100)) << "the folder's own image";
    EXPECT_NE(files.Bytes(page).find("src=\"file:///T:\\Temp\\tessaline-shown-b-cover.png\""), std::string::npos);
    // The copy is part of what makes it current.
    files.Erase(L"T:\\Temp\\tessaline-shown-b-cover.png");
    EXPECT_EQ(ShowAlbumPage(L"M:\\Music\\S\u00F3lveig", page, files, tags, AsciiAddressOf, LibraryLink(), error), ShowResult::Written);
    EXPECT_TRUE(files.Has(L"T:\\Temp\\tessaline-shown-b-cover.png"));

    // An embedded cover is copied too; a page name not of ours is refused, and nothing is written.
    files.Erase(L"M:\\Music\\A\\folder.jpg");
    ASSERT_EQ(ShowAlbumPage(L"M:\\Music\\A", ShownOfA, files, tags, AsciiAddressOf, LibraryLink(), error), ShowResult::Written);
    EXPECT_EQ(files.Bytes(L"T:\\Temp\\tessaline-shown-a-cover.png"), PngOfSize(50, 50));
    const int puts = files.puts;
    EXPECT_EQ(ShowAlbumPage(L"M:\\Music\\A", L"T:\\Temp\\index.html", files, tags, AsciiAddressOf, LibraryLink(), error),
              ShowResult::Failed);
    EXPECT_EQ(files.puts, puts);
}

TEST_F(Walk, TheShownPagesTakeBoundedRoom)
{
    files.Folder(Temp);
    files.File(L"T:\\Temp\\notes.txt", "the user's");
    tags.cover = PngOfSize(50, 50);
    std::string error;
    for (int album = 0; album < 20; ++album) {
        const std::wstring folder = L"M:\\Music\\Album " + std::to_wstring(album);
        files.Folder(folder);
        files.File(folder + L"\\1.mp3", "audio");
        const std::wstring page = L"T:\\Temp\\tessaline-shown-" + std::to_wstring(album) + L".html";
        ASSERT_EQ(ShowAlbumPage(folder, page, files, tags, AsciiAddressOf, LibraryLink(), error), ShowResult::Written) << error;
    }
    std::vector<FolderEntry> entries;
    ASSERT_TRUE(files.List(Temp, entries, error));
    std::set<std::wstring> names;
    for (const FolderEntry& entry : entries) {
        names.insert(entry.name);
    }
    std::set<std::wstring> expected = {L"notes.txt"};
    for (int album = 12; album < 20; ++album) {
        expected.insert(L"tessaline-shown-" + std::to_wstring(album) + L".html");
        expected.insert(L"tessaline-shown-" + std::to_wstring(album) + L"-cover.png");
    }
    EXPECT_EQ(names, expected);
}

TEST_F(Walk, ACueSheetIsAnInputOfThePageAndARerunReadsNone)
{
    files.File(L"M:\\Music\\A\\album.CUE",
               "TITLE \"From The Sheet\"\nFILE \"1.wav\" WAVE\nTRACK 01 AUDIO\nTITLE \"First Half\"\nINDEX 01 00:00:00\n"
               "TRACK 02 AUDIO\nTITLE \"Second Half\"\nINDEX 01 01:00:00\n");
    EXPECT_EQ(Run().written, 1);
    std::string page = files.Bytes(PageOfA);
    EXPECT_NE(page.find("<h1>From The Sheet</h1>"), std::string::npos) << page;
    EXPECT_NE(page.find("<td class=\"title\">Second Half</td>"), std::string::npos);
    EXPECT_NE(page.find("<td class=\"title\">2.mp3</td>"), std::string::npos)
        << "the file that the sheet does not name";

    size_t readBefore = files.bytesRead;
    EXPECT_EQ(Run().upToDate, 1);
    EXPECT_EQ(files.bytesRead - readBefore, files.Bytes(PageOfA).size()) << "the page alone is read again";

    // An edited sheet updates the page; one that opening would fetch is listed but never read.
    files.Touch(L"M:\\Music\\A\\album.CUE");
    EXPECT_EQ(Run().updated, 1);
    files.notLocal.insert(L"M:\\Music\\A\\album.CUE");
    files.Touch(L"M:\\Music\\A\\album.CUE");
    EXPECT_EQ(Run().updated, 1);
    EXPECT_NE(files.Bytes(PageOfA).find("<td class=\"title\">1.mp3</td>"), std::string::npos);
}

TEST_F(Walk, ASheetThatCannotBeUsedLeavesTheFilesListedAsWithoutIt)
{
    for (const char* sheet : {"TRACK 01 AUDIO\nINDEX 01 00:00:00\n",  // no FILE
                              "FILE 1.mp3 WAVE\nTRACK 01 AUDIO\nINDEX 01 01:00:00\nTRACK 02 AUDIO\nINDEX 01 00:30:00\n",
                              "FILE 1.mp3 WAVE\nTRACK 01 AUDIO\nINDEX 00 00:00:00\n", "\x01\x02\xFF\xFE\x00binary"}) {
        files.File(L"M:\\Music\\A\\album.cue", sheet);
        Run();
        const std::string page = files.Bytes(PageOfA);
        EXPECT_NE(page.find("<td class=\"title\">1.mp3</td>"), std::string::npos) << sheet << "\n" << page;
        EXPECT_NE(page.find("<td class=\"title\">2.mp3</td>"), std::string::npos) << sheet;
        EXPECT_NE(page.find("<p class=\"total\">2 tracks"), std::string::npos) << sheet;
    }
}

// A disc folder without an image of its own shows its album folder's, linked where it is, before
// any picture in its files; the image is an input of its page. Its shown page takes it too.
TEST_F(Walk, ADiscFolderTakesItsAlbumFoldersImage)
{
    files.Folder(L"M:\\Music\\Atlas");
    files.File(L"M:\\Music\\Atlas\\folder.jpg", PngOfSize(300, 300));
    files.Folder(L"M:\\Music\\Atlas\\CD1");
    files.File(L"M:\\Music\\Atlas\\CD1\\1.mp3", "audio");
    files.Folder(L"M:\\Music\\Atlas\\CD2");
    files.File(L"M:\\Music\\Atlas\\CD2\\1.mp3", "audio");
    files.File(L"M:\\Music\\Atlas\\CD2\\front.png", PngOfSize(50, 50));
    files.Folder(L"M:\\Music\\Atlas\\Bonus");
    files.File(L"M:\\Music\\Atlas\\Bonus\\1.mp3", "audio");
    tags.cover = PngOfSize(10, 10);
    Run();
    const std::wstring discPage = L"M:\\Music\\Atlas\\CD1\\index.html";
    EXPECT_NE(files.Bytes(discPage).find("<img src=\"../folder.jpg\" width=\"128\" height=\"128\""), std::string::npos)
        << files.Bytes(discPage);
    EXPECT_FALSE(files.Has(L"M:\\Music\\Atlas\\CD1\\tessaline-cover.png")) << "no picture of its files copied";
    EXPECT_NE(files.Bytes(L"M:\\Music\\Atlas\\CD2\\index.html").find("<img src=\"front.png\""), std::string::npos)
        << "its own image first";
    EXPECT_TRUE(files.Has(L"M:\\Music\\Atlas\\Bonus\\tessaline-cover.png")) << "a folder of another name: no disc";

    EXPECT_EQ(Run().updated, 0);
    files.File(L"M:\\Music\\Atlas\\folder.jpg", PngOfSize(200, 100), 2);
    WalkCounts changed = Run();
    EXPECT_EQ(changed.updated, 1) << "the album folder's image is an input of the disc folder's page";
    EXPECT_NE(files.Bytes(discPage).find("width=\"128\" height=\"64\""), std::string::npos);

    files.Folder(Temp);
    std::string error;
    ASSERT_EQ(ShowAlbumPage(L"M:\\Music\\Atlas\\CD1", ShownOfA, files, tags, AsciiAddressOf, LibraryLink(), error),
              ShowResult::Written)
        << error;
    EXPECT_NE(files.Bytes(ShownOfA).find("<img src=\"file:///M:\\Music\\Atlas\\folder.jpg\""), std::string::npos)
        << files.Bytes(ShownOfA);
}

// A folder whose images name no cover takes the front image of its Artwork, Scans or Covers
// folder, linked there, never that folder's back, CD or inlay; its own named cover comes first.
TEST_F(Walk, AScansFoldersFrontImageIsTheCoverWhereTheFolderNamesNone)
{
    files.File(L"M:\\Music\\A\\booklet.png", PngOfSize(40, 40));
    files.Folder(L"M:\\Music\\A\\Scans");
    files.File(L"M:\\Music\\A\\Scans\\Back.jpg", PngOfSize(20, 20));
    files.File(L"M:\\Music\\A\\Scans\\Front.jpg", PngOfSize(60, 60));
    files.Folder(L"M:\\Music\\B");
    files.File(L"M:\\Music\\B\\1.mp3", "audio");
    files.Folder(L"M:\\Music\\B\\Artwork");
    files.File(L"M:\\Music\\B\\Artwork\\CD.jpg", PngOfSize(20, 20));
    files.File(L"M:\\Music\\B\\Artwork\\Inlay.jpg", PngOfSize(20, 20));
    tags.cover = PngOfSize(10, 10);
    Run();
    EXPECT_NE(files.Bytes(PageOfA).find("<img src=\"Scans/Front.jpg\" width=\"60\" height=\"60\""), std::string::npos)
        << files.Bytes(PageOfA);
    EXPECT_NE(files.Bytes(L"M:\\Music\\B\\index.html").find("<img src=\"tessaline-cover.png\" width=\"10\""),
              std::string::npos)
        << "no front among the scans: the embedded picture";

    files.File(L"M:\\Music\\A\\Scans\\Front.jpg", PngOfSize(70, 70), 2);
    EXPECT_EQ(Run().updated, 1) << "the scans are inputs of the page";
    files.File(L"M:\\Music\\A\\cover.jpg", PngOfSize(30, 30));
    Run();
    EXPECT_NE(files.Bytes(PageOfA).find("<img src=\"cover.jpg\""), std::string::npos) << "its own named cover first";
}

// Disc 1 with no count of discs, as rippers tag an album of one disc too, is shown as one of several
// only where a folder beside it holds another disc of the same album, whatever the folders' names;
// a re-run over the library as it was reads no tag, and the page follows its siblings' changes.
TEST_F(Walk, AnOpenDiscIsShownWhereAFolderBesideItHoldsAnotherDiscOfTheAlbum)
{
    const std::wstring artist = L"M:\\Music\\Vale", first = artist + L"\\Atlas", second = artist + L"\\Atlas Bonus",
                       other = artist + L"\\Harbour";
    for (const std::wstring& folder : {artist, first, second, other}) {
        files.Folder(folder);
    }
    for (const std::wstring& folder : {first, second, other}) {
        files.File(folder + L"\\1.mp3", "audio");
    }
    // The second disc's folder comes first by name in the other case: the order does not matter.
    tags.albums = {{first, {"Atlas", 1}}, {second, {"Atlas", 2}}, {other, {"Harbour", 1}}};
    auto title = [&](const std::wstring& folder) {
        const std::string page = files.Bytes(folder + L"\\index.html");
        const size_t start = page.find("<title>") + 7;
        return page.substr(start, page.find("</title>") - start);
    };
    WalkCounts made = Run();
    EXPECT_EQ(made.written, 4);
    EXPECT_EQ(made.updated, 0) << "a page made twice in one run is counted once";
    EXPECT_EQ(title(first), "Atlas (Disc 1)");
    EXPECT_EQ(title(second), "Atlas (Disc 2)");
    EXPECT_EQ(title(other), "Harbour") << "disc 1 of an album alone beside others";
    EXPECT_EQ(title(L"M:\\Music\\A"), "Album");

    const int reads = tags.reads, puts = files.puts;
    EXPECT_EQ(Run().upToDate, 4);
    EXPECT_EQ(tags.reads, reads) << "what the folders beside it hold comes from their pages";
    EXPECT_EQ(files.puts, puts);
    EXPECT_EQ(Run(true).upToDate, 4) << "a dry run finds the same";

    // A run over the folder alone keeps what the run over its parent found of its siblings.
    files.File(first + L"\\2.mp3", "audio");
    WalkOptions options;
    EXPECT_EQ(WalkLibrary(first, options, files, tags, recorder).updated, 1);
    EXPECT_EQ(title(first), "Atlas (Disc 1)");

    // The second disc goes: the first is an album of one disc, and only its page is made anew.
    files.Erase(second + L"\\1.mp3");
    files.Erase(second + L"\\index.html");
    EXPECT_EQ(Run(true).updated, 1) << "a dry run says that it would update it";
    EXPECT_EQ(title(first), "Atlas (Disc 1)");
    WalkCounts gone = Run();
    EXPECT_EQ(gone.updated, 1);
    EXPECT_EQ(gone.upToDate, 2);
    EXPECT_EQ(recorder.done[first], FolderAction::Update);
    EXPECT_EQ(title(first), "Atlas");

    // It comes back under another name, in a folder of its own name order.
    files.Folder(artist + L"\\0 Atlas Extra");
    files.File(artist + L"\\0 Atlas Extra\\1.mp3", "audio");
    tags.albums[artist + L"\\0 Atlas Extra"] = {"Atlas", 2};
    WalkCounts back = Run();
    EXPECT_EQ(back.written, 1);
    EXPECT_EQ(back.updated, 1);
    EXPECT_EQ(title(first), "Atlas (Disc 1)");
    EXPECT_EQ(Run().upToDate, 4);
}

// A folder's page put in place beside the walk, while the walk reads the next folder: every end,
// count and page as where each is put in place at once, a page saved meanwhile kept too.
TEST_F(Walk, APagePutInPlaceBehindTheWalkEndsInTheWalksOrder)
{
    std::vector<std::string> ends[2];
    std::map<std::wstring, std::string> contents[2];
    std::vector<FolderOutcome> finished[2];
    for (int deferred = 0; deferred < 2; ++deferred) {
        SCOPED_TRACE(deferred ? "put in place behind the walk" : "put in place at once");
        files = FakeFiles();
        tags = FakeTags();
        SetUp();
        const std::wstring artist = L"M:\\Music\\Vale";
        for (const wchar_t* album : {L"", L"\\Atlas", L"\\Atlas Bonus", L"\\Harbour", L"\\Quay"}) {
            files.Folder(artist + album);
        }
        for (const wchar_t* album : {L"\\Atlas", L"\\Atlas Bonus", L"\\Harbour", L"\\Quay"}) {
            files.File(artist + album + L"\\1.mp3", "audio");
        }
        tags.albums = {{artist + L"\\Atlas", {"Atlas", 1}}, {artist + L"\\Atlas Bonus", {"Atlas", 2}}};
        files.readOnlyFolders.insert(artist + L"\\Atlas Bonus");  // its page fails
        files.listingAhead = true;
        files.onTakingAhead = [&](const std::wstring& folder) {
            if (folder == artist + L"\\Quay") {
                files.Erase(artist + L"\\Quay\\1.mp3");
            }
        };
        files.deferBehind = deferred != 0;
        files.beforeBehind = [&] {
            if (!files.Has(artist + L"\\Harbour\\index.html")) {
                files.File(artist + L"\\Harbour\\index.html", "<p>mine, saved meanwhile</p>");
            }
        };
        WalkCounts counts = Run();
        EXPECT_EQ(counts.kept, 1);
        EXPECT_EQ(counts.failed, 1);
        EXPECT_EQ(files.Bytes(artist + L"\\Harbour\\index.html"), "<p>mine, saved meanwhile</p>");
        EXPECT_TRUE(files.Has(artist + L"\\Atlas\\index.html"));
        ends[deferred] = recorder.ends;
        contents[deferred] = files.Contents();
        finished[deferred] = recorder.finished;
    }
    EXPECT_EQ(ends[0], ends[1]);
    EXPECT_EQ(contents[0], contents[1]);
    ASSERT_EQ(finished[0].size(), finished[1].size());
    for (size_t at = 0; at < finished[0].size(); ++at) {
        EXPECT_EQ(finished[0][at].folder, finished[1][at].folder);
        EXPECT_EQ(finished[0][at].action, finished[1][at].action);
    }
}

// Under the hold only the page is looked at again: a folder is listed once where nothing changed
// meanwhile, and a page that the user edited between the look and the hold is kept.
TEST_F(Walk, UnderTheHoldOnlyThePageIsLookedAtAgain)
{
    EXPECT_EQ(Run().written, 1);
    EXPECT_EQ(files.listings[L"M:\\Music\\A"], 1) << "no second listing under the hold";
    EXPECT_GE(files.finds, 1);

    class EditsBeforeTheHold : public FakeFiles {
    public:
        bool Hold(const std::wstring& folder, std::string& error) override
        {
            if (armed && folder == L"M:\\Music\\A") {
                armed = false;
                File(PageOfA, Bytes(PageOfA) + "<p>my note</p>", 5000);
            }
            return FakeFiles::Hold(folder, error);
        }
        bool armed = false;
    } editing;
    editing.Folder(L"M:\\Music");
    editing.Folder(L"M:\\Music\\A");
    editing.File(L"M:\\Music\\A\\1.mp3", "audio");
    Recorder events;
    EXPECT_EQ(WalkLibrary(L"M:\\Music", WalkOptions(), editing, tags, events).written, 1);
    editing.File(L"M:\\Music\\A\\2.mp3", "audio");  // so that the page is to be updated
    editing.armed = true;
    WalkCounts counts = WalkLibrary(L"M:\\Music", WalkOptions(), editing, tags, events);
    EXPECT_EQ(counts.kept, 1);
    EXPECT_EQ(counts.updated, 0);
    EXPECT_NE(editing.Bytes(PageOfA).find("<p>my note</p>"), std::string::npos);
}

// A page of ours for a folder of tens of thousands of singles runs to megabytes: it is still ours on
// the next run, current, and removed when asked, never taken for the user's.
TEST_F(Walk, APageOfOursOfManyMegabytesIsStillOurs)
{
    for (int number = 0; number < 40000; ++number) {
        files.File(L"M:\\Music\\A\\Single " + std::to_wstring(number) + L" - a long title of its own.mp3", "a");
    }
    EXPECT_EQ(Run().written, 1);
    ASSERT_GT(files.Bytes(PageOfA).size(), 4u * 1024 * 1024);
    EXPECT_EQ(Run().upToDate, 1);
    EXPECT_EQ(Run(false, true).removed, 1);
    EXPECT_FALSE(files.Has(PageOfA));
}

// ---- The library page at a run's folder

namespace {

const std::wstring LibraryOfMusic = L"M:\\Music\\tessaline-library.html";

}  // namespace

TEST_F(Walk, ALibraryOfTwoAlbumFoldersGetsItsPageWhichARerunLeavesAlone)
{
    files.Folder(L"M:\\Music\\B");
    files.File(L"M:\\Music\\B\\1.mp3", "audio");
    EXPECT_EQ(static_cast<int>(Run().library), static_cast<int>(LibraryAction::Write));
    ASSERT_TRUE(files.Has(LibraryOfMusic));
    const std::string page = files.Bytes(LibraryOfMusic);
    EXPECT_NE(page.find("<a href=\"A/index.html\">Album</a>"), std::string::npos) << page;
    EXPECT_NE(page.find("<a href=\"B/index.html\">Album</a>"), std::string::npos) << page;
    EXPECT_NE(page.find("2 albums, 3 tracks"), std::string::npos) << page;
    // Every album page links to it and to the user's own style sheet beside it, those made before
    // the walk knew that a library comes too.
    for (const wchar_t* album : {PageOfA.c_str(), L"M:\\Music\\B\\index.html"}) {
        const std::string albumPage = files.Bytes(album);
        EXPECT_NE(albumPage.find("<p class=\"library\"><a href=\"../tessaline-library.html\">All albums</a></p>"),
                  std::string::npos)
            << albumPage;
        EXPECT_NE(albumPage.find("<link rel=\"stylesheet\" type=\"text/css\" href=\"../tessaline.css\">"),
                  std::string::npos);
        EXPECT_LT(albumPage.find("</style>"), albumPage.find("tessaline.css")) << "after the page's own look";
    }

    // A re-run of the unchanged library reads no tag and writes nothing.
    const int readsBefore = tags.reads, putsBefore = files.puts;
    EXPECT_EQ(static_cast<int>(Run().library), static_cast<int>(LibraryAction::UpToDate));
    EXPECT_EQ(tags.reads, readsBefore);
    EXPECT_EQ(files.puts, putsBefore);
    EXPECT_EQ(files.Bytes(LibraryOfMusic), page);

    // An album that comes brings it up to date; an edit of it keeps it as it is.
    files.Folder(L"M:\\Music\\C");
    files.File(L"M:\\Music\\C\\1.mp3", "audio");
    EXPECT_EQ(static_cast<int>(Run().library), static_cast<int>(LibraryAction::Update));
    EXPECT_NE(files.Bytes(LibraryOfMusic).find("<a href=\"C/index.html\">"), std::string::npos);
    const std::string edited = files.Bytes(LibraryOfMusic) + "<p>my note</p>\r\n";
    files.File(LibraryOfMusic, edited);
    files.Erase(L"M:\\Music\\C\\1.mp3");
    EXPECT_EQ(static_cast<int>(Run().library), static_cast<int>(LibraryAction::Keep));
    EXPECT_EQ(files.Bytes(LibraryOfMusic), edited);
}

TEST_F(Walk, OneAlbumFolderOrAPartOfALibraryGetsNoLibraryPage)
{
    EXPECT_EQ(static_cast<int>(Run().library), static_cast<int>(LibraryAction::None));
    EXPECT_FALSE(files.Has(LibraryOfMusic)) << "one album folder is no library";
    EXPECT_EQ(files.Bytes(PageOfA).find("tessaline-library.html"), std::string::npos);
    EXPECT_EQ(files.Bytes(PageOfA).find("tessaline.css"), std::string::npos);
    const int putsBefore = files.puts;
    Run();
    EXPECT_EQ(files.puts, putsBefore) << "a re-run writes nothing";

    files.Folder(L"M:\\Music\\Part");
    for (const wchar_t* album : {L"M:\\Music\\Part\\X", L"M:\\Music\\Part\\Y"}) {
        files.Folder(album);
        files.File(std::wstring(album) + L"\\1.mp3", "audio");
    }
    Run();
    ASSERT_TRUE(files.Has(LibraryOfMusic));
    const std::string library = files.Bytes(LibraryOfMusic);
    files.Folder(L"M:\\Music\\Part\\Z");
    files.File(L"M:\\Music\\Part\\Z\\1.mp3", "audio");
    // A run over a part of the library leaves the library's page to a run over the library.
    Recorder part;
    const WalkCounts counts = WalkLibrary(L"M:\\Music\\Part", WalkOptions(), files, tags, part);
    EXPECT_EQ(counts.written, 1);
    EXPECT_EQ(static_cast<int>(counts.library), static_cast<int>(LibraryAction::None));
    EXPECT_FALSE(files.Has(L"M:\\Music\\Part\\tessaline-library.html"));
    EXPECT_EQ(files.Bytes(LibraryOfMusic), library);
    EXPECT_EQ(static_cast<int>(Run().library), static_cast<int>(LibraryAction::Update));
}

TEST_F(Walk, ADryRunOrACancelledRunLeavesTheLibraryPageAndRemoveTakesOnlyOursAway)
{
    files.Folder(L"M:\\Music\\B");
    files.File(L"M:\\Music\\B\\1.mp3", "audio");
    const WalkCounts dry = Run(true);
    EXPECT_EQ(static_cast<int>(dry.library), static_cast<int>(LibraryAction::Write)) << "what it would do";
    EXPECT_FALSE(files.Has(LibraryOfMusic));
    class CancelsAtTheSecondFolder : public Recorder {
    public:
        bool Cancelled() override { return ++asked > 2; }
        int asked = 0;
    } cancelling;
    EXPECT_EQ(static_cast<int>(WalkLibrary(L"M:\\Music", WalkOptions(), files, tags, cancelling).library),
              static_cast<int>(LibraryAction::None));
    EXPECT_FALSE(files.Has(LibraryOfMusic));

    Run();
    ASSERT_TRUE(files.Has(LibraryOfMusic));
    EXPECT_EQ(static_cast<int>(Run(false, true).library), static_cast<int>(LibraryAction::Remove));
    EXPECT_FALSE(files.Has(LibraryOfMusic));
    EXPECT_FALSE(files.Has(PageOfA));
    // An edited one, and a file of the user's by its name, stay.
    Run();
    const std::string edited = files.Bytes(LibraryOfMusic) + "<p>mine</p>";
    files.File(LibraryOfMusic, edited);
    EXPECT_EQ(static_cast<int>(Run(false, true).library), static_cast<int>(LibraryAction::Keep));
    EXPECT_EQ(files.Bytes(LibraryOfMusic), edited);
    files.File(LibraryOfMusic, "<html>my own list</html>");
    EXPECT_EQ(static_cast<int>(Run().library), static_cast<int>(LibraryAction::Keep));
    EXPECT_EQ(files.Bytes(LibraryOfMusic), "<html>my own list</html>");
}

namespace {

// Makes a "small cover" of the picture's own bytes, as a maker through GDI+ would make a JPEG; or,
// where `ready` is false, as a machine without GDI+, none.
class FakeThumbnails : public ThumbnailMaker {
public:
    bool Ready() override { return ready; }
    bool Make(const std::string& imageBytes, int longerSide, std::string& jpeg, int& width, int& height) override
    {
        EXPECT_TRUE(ready);
        EXPECT_EQ(longerSide, 96);
        ++made;
        if (imageBytes.find("broken") != std::string::npos) {
            return false;
        }
        jpeg = "small " + imageBytes;
        width = 96;
        height = 80;
        return true;
    }
    bool ready = true;
    int made = 0;
};

const std::wstring ThumbnailsOfMusic = L"M:\\Music\\tessaline-thumbnails";

}  // namespace

class LibraryCovers : public Walk {
protected:
    void SetUp() override
    {
        Walk::SetUp();
        files.File(L"M:\\Music\\A\\folder.jpg", PngOfSize(500, 500) + "A");
        files.Folder(L"M:\\Music\\B");
        files.File(L"M:\\Music\\B\\1.mp3", "audio");
        files.File(L"M:\\Music\\B\\folder.jpg", PngOfSize(600, 500) + "B");
        thumbnails = &maker;
    }
    // The small covers' folder's files, by name.
    std::vector<std::string> SmallCovers() const
    {
        std::vector<std::string> names;
        for (const auto& [path, bytes] : files.Contents()) {
            if (path.compare(0, ThumbnailsOfMusic.size() + 1, ThumbnailsOfMusic + L"\\") == 0) {
                names.push_back(Utf8FromWide(path.substr(ThumbnailsOfMusic.size() + 1)));
            }
        }
        return names;
    }
    FakeThumbnails maker;
};

TEST_F(LibraryCovers, AreMadeOnceAndShownAtHalfTheirSizeWithTheirLinks)
{
    EXPECT_EQ(static_cast<int>(Run().library), static_cast<int>(LibraryAction::Write));
    ASSERT_EQ(SmallCovers().size(), 2u);
    const std::string page = files.Bytes(LibraryOfMusic);
    for (const std::string& name : SmallCovers()) {
        EXPECT_EQ(files.Bytes(ThumbnailsOfMusic + L"\\" + WideFromUtf8(name)).compare(0, 6, "small "), 0);
        EXPECT_NE(page.find("<img class=\"cover\" src=\"tessaline-thumbnails/" + name +
                            "\" width=\"48\" height=\"40\" alt=\"\" loading=\"lazy\">"),
                  std::string::npos)
            << page;
    }
    EXPECT_NE(page.find("<a href=\"A/index.html\"><img class=\"cover\""), std::string::npos) << "within its link";

    // A re-run makes none (so reads no picture: one is read only to be made small) and writes nothing.
    const int putsBefore = files.puts, holdsBefore = files.holds;
    EXPECT_EQ(static_cast<int>(Run().library), static_cast<int>(LibraryAction::UpToDate));
    EXPECT_EQ(maker.made, 2);
    EXPECT_EQ(files.puts, putsBefore);
    EXPECT_EQ(files.holds, holdsBefore);
}

TEST_F(LibraryCovers, AnAlbumRenamedOrAChangedCoverGetsANewOneAndTheStaleOnesGo)
{
    Run();
    const std::vector<std::string> first = SmallCovers();
    ASSERT_EQ(first.size(), 2u);
    // B is renamed: its files go to a folder of another name.
    files.Folder(L"M:\\Music\\B (Remaster)");
    files.File(L"M:\\Music\\B (Remaster)\\1.mp3", "audio");
    files.File(L"M:\\Music\\B (Remaster)\\folder.jpg", files.Bytes(L"M:\\Music\\B\\folder.jpg"));
    files.Erase(L"M:\\Music\\B\\1.mp3");
    files.Erase(L"M:\\Music\\B\\folder.jpg");
    EXPECT_EQ(static_cast<int>(Run().library), static_cast<int>(LibraryAction::Update));
    std::vector<std::string> renamed = SmallCovers();
    ASSERT_EQ(renamed.size(), 2u);
    EXPECT_EQ(maker.made, 3);
    EXPECT_NE(files.Bytes(LibraryOfMusic).find("B%20(Remaster)/index.html\"><img class=\"cover\""),
              std::string::npos);

    // A's cover changes.
    files.File(L"M:\\Music\\A\\folder.jpg", PngOfSize(500, 500) + "A, new", 99);
    EXPECT_EQ(static_cast<int>(Run().library), static_cast<int>(LibraryAction::Update));
    const std::vector<std::string> changed = SmallCovers();
    ASSERT_EQ(changed.size(), 2u);
    int keptFromBefore = 0, anew = 0;
    for (const std::string& name : changed) {
        keptFromBefore += static_cast<int>(std::count(renamed.begin(), renamed.end(), name));
        anew += std::count(renamed.begin(), renamed.end(), name) + std::count(first.begin(), first.end(), name) == 0;
        EXPECT_NE(files.Bytes(LibraryOfMusic).find(name), std::string::npos);
    }
    EXPECT_EQ(keptFromBefore, 1) << "B's stays";
    EXPECT_EQ(anew, 1) << "A's is new";
    EXPECT_EQ(maker.made, 4);
}

TEST_F(LibraryCovers, RemoveTakesThemAndTheirFolderOnlyWhereNothingElseIsThere)
{
    Run();
    Run(false, true);
    EXPECT_FALSE(files.Has(LibraryOfMusic));
    EXPECT_TRUE(SmallCovers().empty());
    EXPECT_FALSE(files.HasFolder(ThumbnailsOfMusic)) << "the folder goes once empty";

    Run();
    files.File(ThumbnailsOfMusic + L"\\my notes.txt", "mine");
    files.File(ThumbnailsOfMusic + L"\\0123456789abcdef.jpg", "mine too");
    Run(false, true);
    EXPECT_EQ(SmallCovers(), (std::vector<std::string> {"0123456789abcdef.jpg", "my notes.txt"}));
    EXPECT_TRUE(files.HasFolder(ThumbnailsOfMusic));

    // An edited library page keeps the small covers that it shows.
    Run();
    files.File(LibraryOfMusic, files.Bytes(LibraryOfMusic) + "<p>mine</p>");
    Run(false, true);
    EXPECT_EQ(SmallCovers().size(), 4u);
}

TEST_F(LibraryCovers, NoneAreMadeWithoutTheMakerInADryRunOrIntoALinkAndABrokenPictureMakesNone)
{
    maker.ready = false;  // no GDI+ on this machine
    EXPECT_EQ(static_cast<int>(Run().library), static_cast<int>(LibraryAction::Write));
    EXPECT_FALSE(files.HasFolder(ThumbnailsOfMusic));
    EXPECT_EQ(files.Bytes(LibraryOfMusic).find("<img"), std::string::npos);
    EXPECT_EQ(files.Bytes(LibraryOfMusic).find("<span class=\"nocover\">"), std::string::npos)
        << "no blanks where none has one";
    const int putsBefore = files.puts;
    Run();
    EXPECT_EQ(files.puts, putsBefore);

    maker.ready = true;
    Run(true);
    EXPECT_EQ(maker.made, 0) << "a dry run makes none";
    EXPECT_FALSE(files.HasFolder(ThumbnailsOfMusic));

    // A link by the folder's name is never written into, nor its files removed.
    files.Folder(ThumbnailsOfMusic, true);
    files.File(ThumbnailsOfMusic + L"\\0123456789abcdef-96x96.jpg", "elsewhere");
    EXPECT_EQ(static_cast<int>(Run().library), static_cast<int>(LibraryAction::UpToDate));
    EXPECT_EQ(maker.made, 0);
    EXPECT_EQ(SmallCovers(), (std::vector<std::string> {"0123456789abcdef-96x96.jpg"}));
    EXPECT_EQ(files.Bytes(LibraryOfMusic).find("<img"), std::string::npos);

    // A picture that cannot be made small leaves its album with a blank beside the others.
    Walk::files = FakeFiles();
    SetUp();
    files.File(L"M:\\Music\\B\\folder.jpg", PngOfSize(600, 500) + "broken");
    Run();
    EXPECT_EQ(SmallCovers().size(), 1u);
    EXPECT_NE(files.Bytes(LibraryOfMusic).find("<a href=\"B/index.html\"><span class=\"nocover\"></span>"),
              std::string::npos)
        << files.Bytes(LibraryOfMusic);
}

namespace {

bool SameIgnoringAsciiCase(const std::wstring& one, const std::wstring& other)
{
    return LowerAscii(one) == LowerAscii(other);
}
bool OwnedByTheUser(const std::wstring&)
{
    return true;
}
bool OwnedByAnother(const std::wstring&)
{
    return false;
}

}  // namespace

TEST_F(Walk, AShownPageLinksTheRecordedLibraryByAddressAndItsStyleSheetOnlyWhereTheLibraryIsTheUsers)
{
    files.Folder(L"M:\\Music\\B");
    files.File(L"M:\\Music\\B\\1.mp3", "audio");
    files.Folder(L"M:\\Music\\A\\Live");
    files.File(L"M:\\Music\\A\\Live\\1.mp3", "audio");
    Run();
    ASSERT_TRUE(files.Has(LibraryOfMusic));
    const std::string libraryAddress = "file:///M:\\Music\\tessaline-library.html";
    const std::string sheetAddress = "file:///M:\\Music\\tessaline.css";
    const struct {
        const char* what;
        std::wstring folder;
        std::vector<std::wstring> recorded;
        bool (*owned)(const std::wstring&);
        std::string page, sheet;
    } cases[] = {
        {"the user's library", L"M:\\Music\\A", {L"M:\\Other", L"M:\\Music"}, OwnedByTheUser, libraryAddress,
         sheetAddress},
        {"another's library", L"M:\\Music\\A", {L"M:\\Music"}, OwnedByAnother, libraryAddress, ""},
        {"two levels below", L"M:\\Music\\A\\Live", {L"M:\\Music"}, OwnedByTheUser, libraryAddress, sheetAddress},
        {"recorded in another case", L"M:\\Music\\A", {L"m:\\MUSIC"}, OwnedByTheUser, libraryAddress, sheetAddress},
        {"recorded with a backslash", L"M:\\Music\\A", {L"M:\\Music\\"}, OwnedByTheUser, libraryAddress, sheetAddress},
        {"the nearest with a library page", L"M:\\Music\\A\\Live", {L"M:\\Music", L"M:\\Music\\A"}, OwnedByTheUser,
         libraryAddress, sheetAddress},
        {"not recorded", L"M:\\Music\\A", {L"M:\\Other"}, OwnedByTheUser, "", ""},
        {"recorded without a library page", L"M:\\Music\\A", {L"M:\\Music\\A"}, OwnedByTheUser, "", ""},
        {"a name that begins alike", L"M:\\Music2\\A", {L"M:\\Music"}, OwnedByTheUser, "", ""},
    };
    for (const auto& c : cases) {
        const LibraryLink link = ShownLibraryLink(
            c.folder, [&c] { return c.recorded; }, files, AsciiAddressOf, SameIgnoringAsciiCase, c.owned);
        EXPECT_EQ(link.pageAddress, c.page) << c.what;
        EXPECT_EQ(link.styleSheetAddress, c.sheet) << c.what;
    }

    // Where no folder above holds a library page, the record is not even read.
    files.Folder(L"M:\\Elsewhere");
    files.Folder(L"M:\\Elsewhere\\X");
    EXPECT_EQ(ShownLibraryLink(
                  L"M:\\Elsewhere\\X",
                  [] {
                      ADD_FAILURE() << "the record read";
                      return std::vector<std::wstring>();
                  },
                  files, AsciiAddressOf, SameIgnoringAsciiCase, OwnedByTheUser)
                  .pageAddress,
              "");

    // The shown page links by those addresses, and is made anew where they change.
    files.Folder(Temp);
    std::string error;
    const auto music = [] { return std::vector<std::wstring> {L"M:\\Music"}; };
    const LibraryLink users =
        ShownLibraryLink(L"M:\\Music\\B", music, files, AsciiAddressOf, SameIgnoringAsciiCase, OwnedByTheUser);
    ASSERT_EQ(ShowAlbumPage(L"M:\\Music\\B", ShownOfA, files, tags, AsciiAddressOf, users, error), ShowResult::Written);
    std::string shown = files.Bytes(ShownOfA);
    EXPECT_NE(shown.find("<p class=\"library\"><a href=\"" + libraryAddress + "\">All albums</a></p>"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("<link rel=\"stylesheet\" type=\"text/css\" href=\"" + sheetAddress + "\">"),
              std::string::npos);
    const LibraryLink anothers =
        ShownLibraryLink(L"M:\\Music\\B", music, files, AsciiAddressOf, SameIgnoringAsciiCase, OwnedByAnother);
    ASSERT_EQ(ShowAlbumPage(L"M:\\Music\\B", ShownOfA, files, tags, AsciiAddressOf, anothers, error),
              ShowResult::Written);
    shown = files.Bytes(ShownOfA);
    EXPECT_NE(shown.find("All albums"), std::string::npos);
    EXPECT_EQ(shown.find("tessaline.css"), std::string::npos) << "no sheet of another's";
    ASSERT_EQ(ShowAlbumPage(L"M:\\Music\\B", ShownOfA, files, tags, AsciiAddressOf, LibraryLink(), error),
              ShowResult::Written);
    EXPECT_EQ(files.Bytes(ShownOfA).find("All albums"), std::string::npos);
}

TEST_F(LibraryCovers, AnotherRunThatMakesThemMeanwhileIsNoFailure)
{
    // The other run holds the library when this one has made its first small cover and asks for
    // the hold, and does the whole library before letting go.
    class OtherRunFirst : public FakeFiles {
    public:
        bool Hold(const std::wstring& folder, std::string& error) override
        {
            if (folder == L"M:\\Music" && !otherRunDone) {
                otherRunDone = true;
                Recorder others;
                WalkOptions options;
                options.thumbnails = otherMaker;
                const WalkCounts counts = WalkLibrary(L"M:\\Music", options, *this, *otherTags, others);
                EXPECT_EQ(static_cast<int>(counts.library), static_cast<int>(LibraryAction::Write));
            }
            return FakeFiles::Hold(folder, error);
        }
        bool otherRunDone = false;
        TagReader* otherTags = nullptr;
        ThumbnailMaker* otherMaker = nullptr;
    } other;
    for (const auto& [path, bytes] : files.Contents()) {
        other.File(path, bytes);
    }
    for (const wchar_t* folder : {L"M:\\Music", L"M:\\Music\\A", L"M:\\Music\\B"}) {
        other.Folder(folder);
    }
    other.otherTags = &tags;
    other.otherMaker = &maker;
    Recorder events;
    WalkOptions options;
    options.thumbnails = &maker;
    const WalkCounts counts = WalkLibrary(L"M:\\Music", options, other, tags, events);
    EXPECT_TRUE(other.otherRunDone);
    EXPECT_EQ(counts.failed, 0) << (events.ends.empty() ? "" : events.ends.back());
    EXPECT_EQ(static_cast<int>(counts.library), static_cast<int>(LibraryAction::UpToDate));
    int smallCovers = 0;
    for (const auto& [path, bytes] : other.Contents()) {
        smallCovers += path.compare(0, ThumbnailsOfMusic.size(), ThumbnailsOfMusic) == 0;
    }
    EXPECT_EQ(smallCovers, 2);
}

TEST_F(LibraryCovers, AMarkersCoverThroughALinkOrOutsideTheLibraryMakesNone)
{
    Run();
    ASSERT_EQ(maker.made, 2);
    // A marker's summary is no part of its page's text: edited, the page is still current.
    files.Folder(L"M:\\Music\\A\\Linked", true);
    files.File(L"M:\\Music\\A\\Linked\\front.jpg", PngOfSize(500, 500) + "elsewhere");
    const std::string page = files.Bytes(PageOfA);
    for (const char* link : {"Linked%2Ffront.jpg", "..%2F..%2Foutside.jpg", "C%3A%5Cx.jpg"}) {
        std::string edited = page;
        const size_t at = edited.find("coverlink=folder.jpg");
        ASSERT_NE(at, std::string::npos) << page.substr(0, 400);
        edited.replace(at, 20, std::string("coverlink=") + link);
        files.File(PageOfA, edited);
        Run();
        EXPECT_EQ(maker.made, 2) << link;
        EXPECT_EQ(static_cast<int>(recorder.done.at(L"M:\\Music\\A")), static_cast<int>(FolderAction::UpToDate));
        EXPECT_NE(files.Bytes(LibraryOfMusic).find("<a href=\"A/index.html\"><span class=\"nocover\"></span>"),
                  std::string::npos)
            << link;
    }
}

TEST_F(LibraryCovers, ACancelWhileTheyAreMadeLeavesTheLibraryPageAsItWas)
{
    // Cancelled once the first small cover is made, as Ctrl+C or Cancel may come at the run's end.
    class CancelsAfterOne : public Recorder {
    public:
        bool Cancelled() override { return maker->made >= 1; }
        FakeThumbnails* maker = nullptr;
    } cancelling;
    cancelling.maker = &maker;
    WalkOptions options;
    options.thumbnails = &maker;
    const WalkCounts counts = WalkLibrary(L"M:\\Music", options, files, tags, cancelling);
    EXPECT_EQ(static_cast<int>(counts.library), static_cast<int>(LibraryAction::None));
    EXPECT_EQ(maker.made, 1);
    EXPECT_FALSE(files.Has(LibraryOfMusic));
    EXPECT_EQ(cancelling.runsFinished, 0) << "no whole run";
    EXPECT_EQ(SmallCovers().size(), 1u) << "the one made waits for the next run";
    EXPECT_EQ(static_cast<int>(Run().library), static_cast<int>(LibraryAction::Write));
    EXPECT_EQ(maker.made, 2) << "which makes only the other";
    EXPECT_EQ(SmallCovers().size(), 2u);
}
