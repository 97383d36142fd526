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

// WalkLibrary over `root`, on the system's files and tags, reading `threads` files at once (with
// more than one, the next folders listed ahead and each page put in place beside the walk), with
// what the run does told to the record as it goes. Its music folder
// goes in as soon as a page of ours is written, updated or found up to date there, however the run
// ends (a cancel, a failure, a second Ctrl+C that ends the process at once); it goes out, with the
// recorded folders below it, only after a removal over it that ended without a cancel or a
// failure. A dry run tells nothing. `events` hears the walk as it would without the record. The
// record's file is changed under a lock of its folder, so runs in other processes or on other
// threads never lose each other's folders.
WalkCounts WalkAndRecord(const std::wstring& root, const WalkOptions& options, int threads, WalkEvents& events);

// The link of a shown page of `folder` to the recorded library that it lies in (ShownLibraryLink),
// over `files`: the library's style sheet only where the library's folder is owned by the
// user (IsOwnedByTheUser).
LibraryLink RecordedLibraryLink(const std::wstring& folder, FileLayer& files);
