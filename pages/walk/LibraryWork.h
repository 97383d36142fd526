// The library page of a run: found, decided and carried out at the run's end, where its folders
// meet, over the same file layer as the album pages.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "FileLayer.h"
#include "LibraryPage.h"

struct FolderOutcome;

// What a run did with the library page at its folder.
struct LibraryOutcome {
    LibraryAction action = LibraryAction::None;
    std::wstring page;  // its path
    bool ours = false;  // a library page of ours is there once the run is done
    bool failed = false;
    bool stopped = false;  // cancelled while its small covers were made: nothing done to the page
    std::string error;
};

// The nearest folder above `root` that holds a library page of ours, "" for none: a run over
// `root` is then over a part of that library, and leaves the library's page to a run over the
// library. A folder that cannot be looked at holds none.
std::wstring LibraryAbove(const std::wstring& root, FileLayer& files);

// Whether `folder` holds a library page of ours, edited or not: looked at by its first bytes alone
// (StartsAsLibraryPage), so that a page of thousands of albums is not read whole to be linked to.
bool LibraryPageOfOurs(const std::wstring& folder, FileLayer& files);

// Looks at the library page at `root`, with what the run's `outcomes` list of the album pages of
// ours below it, `albumFolders`, the folders that hold audio, and `partOfLibrary`, that a folder
// above holds a library page of ours (LibraryAbove, as the walk found it at its start), and carries
// out what that decides: under the root's hold for a write or a removal, looked at again there;
// nothing in a dry run. `cancelled` is asked before each small cover is made: once it says so, the
// page is left as it was (action None, `stopped`), and the small covers made so far wait for the
// next run.
LibraryOutcome SettleLibraryPage(const std::wstring& root, const WalkOptions& options, FileLayer& files,
                                 const std::vector<FolderOutcome>& outcomes, int albumFolders, bool partOfLibrary,
                                 const std::function<bool()>& cancelled);
