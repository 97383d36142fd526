// One album folder's work for the walk and for a shown page: its files as the walk sorts them, the
// look at them that decides, and what is carried out; with the path rules that both use. Meant for
// one walking thread (PutMadePage may run on the one beside it): a FolderWork holds the file
// layer's one hold while it acts.
#pragma once

#include <string>
#include <vector>

#include "AlbumPage.h"
#include "FileLayer.h"
#include "OwnFiles.h"

// A page of ours takes about 130 bytes a track (5.4 MB for a folder of 40,000 singles); a larger
// "index.html" than this, a page for half a million tracks, is the user's and is never read.
const size_t PageBytesLimit = 64 * 1024 * 1024;

// A file of a folder, with its name in UTF-8 as the page and the marker spell it, made once.
struct FolderFile {
    FolderEntry entry;
    std::string name;
    std::string lowerName;  // its ASCII letters in lower case
};

// Images of another folder and where they lie: as a path, and as the page links to it ("../").
struct ImagePlace {
    std::wstring folder;
    std::string link;
    bool byNameOnly = false;  // only an image whose name says it is the cover, never the only one
    std::vector<FolderFile> images;
};

// One folder's files, as the walk sorts them.
struct FolderFiles {
    std::vector<FolderFile> audio, images, cueSheets;
    std::vector<FolderFile> ownFiles;  // the names that only the tool uses: its covers and temporaries
    std::vector<FolderEntry> folders;
    // Images of other folders, the cover where the folder's own name none, before any picture in
    // its files: a disc folder's ("CD1", "Disc 2") album folder's where it has no image of its own,
    // then its Artwork, Scans or Covers folder's, by name alone.
    std::vector<ImagePlace> otherImages;
    bool hasPage = false;  // an "index.html" of any kind, even a folder by that name
    FolderEntry page;  // as the folder lists it
};

// Whether a folder of that name is one that the walk never enters: the recycle bin and the system's
// own folder of a volume.
bool IsSkippedFolderName(const std::wstring& name);
std::wstring WideFromAscii(const std::string& text);
std::wstring Join(const std::wstring& folder, const std::wstring& name);
// The last part of `path`, trailing backslashes left out.
std::wstring LastPart(const std::wstring& path);
// The folder that holds `path`; "" for a drive's or a share's root.
std::wstring ParentPath(const std::wstring& path);
// The folder that holds `path`, as a folder is listed ("M:\Music\Atlas", "C:\"); "" for none.
std::wstring ListedParent(const std::wstring& path);
// A folder's entries sorted by name and by kind, as the walk and a shown page look at them.
FolderFiles SortEntries(std::vector<FolderEntry> entries);

// What one look at a folder tells: its files, its page, and what to do there.
struct FolderLook {
    FolderFiles found;
    FolderState state;
    PageKnown page = PageKnown::None;
    std::string pageBytes;
    FolderAction action = FolderAction::None;
};

// A folder's page made and not yet put in place: its text, and the copy of its cover that goes
// beside it under the tool's own name, where it has one.
struct MadePage {
    std::string text, ownCover, coverBytes;
};

// The names of `folder`'s path below `root` ("M:\Music\A\CD1" below "M:\Music": "A", "CD1"; none
// for `root` itself); false where it does not lie at or below `root`.
bool NamesBelow(const std::wstring& root, const std::wstring& folder, std::vector<std::wstring>& names);

// Where the page of `folder` finds its library (WalkOptions::libraryRoot): none outside it, and
// deferred below a provisional one.
LibraryLink LibraryLinkOf(const std::wstring& folder, const WalkOptions& options);

class FolderWork {
public:
    FolderWork(const std::wstring& folder, const std::wstring& parentName, const WalkOptions& options, FileLayer& files,
               TagReader& tags)
        : folder_(folder)
        , parentName_(parentName)
        , options_(options)
        , files_(files)
        , tags_(tags)
    {
    }

    // Looks at the folder as `entries` list it and decides.
    bool Look(std::vector<FolderEntry> entries, FolderLook& look, std::string& error);
    // Carries out what `look` decided, holding the folder where that writes or removes anything;
    // false, with `error`, when the folder failed. It takes `look` and lets go of it (a look under
    // the hold replaces it): what else the caller needs of it is read before.
    bool Act(FolderLook&& look, FolderAction& action, std::string& error);
    // Act in two parts, for a walk that puts a folder's page in place while it reads the next
    // folder's files. Where Act would write a page (WritesPage), MakeAhead makes it as Act would,
    // reading the folder's files but writing nothing, and takes `look`; PutMadePage then puts it
    // in place under the folder's hold, as Act does, where the page is as the look saw it. It
    // reads no tags, and may run on another thread than the walk's while the walk reads another
    // folder. Where the page changed meanwhile, nothing is done (LookAgain), and ActAgain, on the
    // walking thread, looks at the folder again under the hold and acts.
    bool WritesPage(const FolderLook& look) const;
    void MakeAhead(FolderLook&& look);
    enum class Behind { Done, Failed, LookAgain };
    Behind PutMadePage(std::string& error);
    bool ActAgain(FolderAction& action, std::string& error);
    // Makes the page anew, a current one too, as Act does (for a folder whose disc a folder beside it
    // decides otherwise than its page says); only a page of ours that is no one else's now.
    bool Remake(FolderAction& action, std::string& error);
    // What the page says and shows: the album from the tags, and the cover, an image of the folder's
    // (`cover.fileName`) or bytes to be copied (`coverBytes`); false where there is no cover. The
    // list of audio files is let go once their tracks are read.
    bool GatherPage(FolderFiles& found, AlbumFacts& album, CoverImage& cover, std::string& coverBytes);

    // Whether a folder beside it holds another disc of its album, for a folder whose disc is open;
    // by default, as its page says (what the last run over the folder's parent found).
    void SetOtherDiscBeside(bool beside) { beside_ = beside ? Beside::Yes : Beside::No; }
    // The summary of the folder's page once acted, where it is a current page of ours; else null.
    const AlbumSummary* Summary() const { return haveSummary_ ? &summary_ : nullptr; }
    // Why the folder's page was kept, once acted; NotKept where it was not.
    KeptBecause WhyKept() const { return keptBecause_; }
    // Whether its page was made without the link to a library that may still come.
    bool LibraryLinkDeferred() const { return library_.deferred; }
    // The stamp of the folder's files as last looked at (InputsStamp).
    uint64_t FilesStamp() const { return filesStamp_; }

private:
    bool CarryOut(FolderLook& look, std::string& error);
    // Whether the folder's page is as `look` saw it, looked at under the hold.
    bool PageAsSeen(const FolderLook& look, bool& asSeen, std::string& error);
    // Under the hold: the folder looked at again, and what that decides carried out.
    bool LookAgainAndCarryOut(FolderAction& action, std::string& error);
    void MakePage(FolderLook& look, MadePage& made);
    bool PutPage(const FolderLook& look, const MadePage& made, bool replace, std::string& error);
    void RemoveLeftovers(const FolderFiles& found, PageKnown page, const std::string& pageBytes);
    bool ShownImageSize(const std::wstring& folder, const FolderFile& image, CoverImage& cover);
    // The best of `images` in `folder` as the page's cover: shown where it is when the old engine
    // can open its name, else its bytes to be copied; false where none is one.
    bool ChooseImage(const std::wstring& folder, const std::vector<FolderFile>& images, bool byNameOnly,
                     CoverImage& cover, std::string& coverBytes);

    // What the look that is acted on decided: the page's summary, and why it is kept.
    void NoteDecision(const FolderLook& look);

    std::wstring folder_, parentName_;
    const WalkOptions& options_;
    FileLayer& files_;
    TagReader& tags_;
    enum class Beside { AsThePageSays, Yes, No } beside_ = Beside::AsThePageSays;
    bool pageSaysBeside_ = false;
    AlbumSummary summary_;
    bool haveSummary_ = false;
    KeptBecause keptBecause_ = KeptBecause::NotKept;
    LibraryLink library_;  // of the last look
    uint64_t filesStamp_ = 0;  // of the last look
    FolderLook ahead_;  // MakeAhead's look, and the page that it made
    MadePage made_;
};
