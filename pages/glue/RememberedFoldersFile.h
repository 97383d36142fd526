// The record of the music folders that pages were made in, in the user's own application data
// ("Morvandel Tessaline\pages-folders.txt"), kept by both programs so that the uninstaller can offer
// to remove those pages. Every change is made under the folder's lock, so two runs at once never
// lose each other's folder.
#pragma once

#include <string>
#include <vector>

#include "LibraryWalk.h"

// The recorded folders, the latest first; none where there is no record.
std::vector<std::wstring> ReadRememberedFolders();

// What one run tells the record. Its music folder goes in as soon as a page of ours is written,
// updated or found up to date there, however the run ends (a cancel, a failure, a second Ctrl+C
// that ends the process at once); it goes out, with the recorded folders below it, only after a
// removal over it that ended without a cancel or a failure. A dry run tells nothing. Meant for the
// one thread that walks; the record's file itself is changed under a lock of its folder, so runs in
// other processes (or threads with their own RunRecord) never lose each other's folders.
class RunRecord {
public:
    RunRecord(const std::wstring& root, const WalkOptions& options);
    void FolderDone(FolderAction action);
    void RunEnded(const WalkCounts& counts, bool cancelled);

private:
    std::wstring root_;
    WalkOptions options_;
    bool recorded_ = false;
};
