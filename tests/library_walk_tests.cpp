// The walk over a library, over a file layer that answers as Windows would where Wine cannot make
// the condition (a junction, a folder that cannot be written even by root), and a tag reader that
// gives each file's facts.
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LibraryWalk.h"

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

    std::set<std::wstring> readOnlyFolders;
    int puts = 0, removes = 0;

    bool List(const std::wstring& folder, std::vector<FolderEntry>& entries, std::string& error) override
    {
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
                entries.push_back(entry);
            }
        }
        for (const auto& [path, file] : files_) {
            if (Parent(path) == folder) {
                FolderEntry entry;
                entry.name = path.substr(folder.size() + 1);
                entry.size = file.bytes.size();
                entry.writeTime = file.writeTime;
                entries.push_back(entry);
            }
        }
        return true;
    }

    bool Read(const std::wstring& path, size_t limit, std::string& bytes, std::string& error) override
    {
        if (!Has(path)) {
            error = "The system cannot find the file specified";
            return false;
        }
        bytes = files_[path].bytes.substr(0, limit);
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
        files_.erase(path);
        return true;
    }

private:
    static std::wstring Parent(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\')); }

    struct Stored {
        std::string bytes;
        uint64_t writeTime = 0;
    };
    std::map<std::wstring, bool> folders_;
    std::map<std::wstring, Stored> files_;
    uint64_t clock_ = 1000;
};

// Every audio file is tagged with its own name as the title, in the album "Album".
class FakeTags : public TagReader {
public:
    TrackFacts Read(const std::wstring& path, std::string* embedded) override
    {
        ++reads;
        TrackFacts facts;
        facts.tagged = true;
        facts.title = Utf8FromWide(path.substr(path.find_last_of(L'\\') + 1));
        facts.album = "Album";
        if (embedded != nullptr) {
            *embedded = cover;
        }
        return facts;
    }
    int reads = 0;
    std::string cover;  // embedded in every file
};

class Recorder : public WalkEvents {
public:
    void FolderDone(const std::wstring& folder, FolderAction action, const WalkCounts&) override
    {
        if (action != FolderAction::None) {
            done[folder] = action;
        }
    }
    void FolderFailed(const std::wstring& folder, const std::string& error, const WalkCounts&) override
    {
        failed[folder] = error;
    }
    std::map<std::wstring, FolderAction> done;
    std::map<std::wstring, std::string> failed;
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
        return WalkLibrary(L"M:\\Music", options, files, tags, recorder);
    }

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
    EXPECT_NE(written.find("<td>1.mp3</td>"), std::string::npos);

    int readsBefore = tags.reads, putsBefore = files.puts;
    WalkCounts second = Run();
    EXPECT_EQ(second.upToDate, 1);
    EXPECT_EQ(tags.reads, readsBefore) << "an unchanged folder is skipped without reading a tag";
    EXPECT_EQ(files.puts, putsBefore);

    files.File(L"M:\\Music\\A\\3.mp3", "audio");
    WalkCounts third = Run();
    EXPECT_EQ(third.updated, 1);
    EXPECT_NE(files.Bytes(PageOfA).find("<td>3.mp3</td>"), std::string::npos);
    files.Touch(L"M:\\Music\\A\\1.mp3");
    EXPECT_EQ(Run().updated, 1) << "a newer file is a change too";
}

TEST_F(Walk, TheUsersPageAndAnEditedPageOfOursAreKept)
{
    files.File(PageOfA, "<html>mine</html>");
    EXPECT_EQ(Run().kept, 1);
    EXPECT_EQ(files.Bytes(PageOfA), "<html>mine</html>");

    files.Remove(PageOfA, ignored);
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
    files.Remove(L"M:\\Music\\A\\1.mp3", ignored);
    files.Remove(L"M:\\Music\\A\\2.mp3", ignored);
    EXPECT_EQ(Run().removed, 1) << "a folder that lost its audio";
    EXPECT_FALSE(files.Has(PageOfA));
    EXPECT_FALSE(files.Has(L"M:\\Music\\A\\tessaline-cover.png"));
}

TEST_F(Walk, ACoverFileOfTheUsersIsNeverWrittenOver)
{
    files.File(L"M:\\Music\\A\\tessaline-cover.png", "the user's own picture");
    files.File(L"M:\\Music\\A\\scan1.png", "x");
    files.File(L"M:\\Music\\A\\scan2.png", "y");
    tags.cover = PngOfSize(10, 10);
    EXPECT_EQ(Run().written, 1);
    EXPECT_EQ(files.Bytes(L"M:\\Music\\A\\tessaline-cover.png"), "the user's own picture");
    EXPECT_EQ(files.Bytes(PageOfA).find("<img"), std::string::npos);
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
