// The texts of the page maker's window that say how far a run got, and what it copies: plain
// functions, with the numbers written by the caller's own function (the window groups the digits as
// the user's locale does).
#pragma once

#include <string>
#include <vector>

#include "LibraryWalk.h"

typedef std::wstring (*NumberText)(int number);

// "12 of 1,500 folders": the album folders done of those counted, never more done than counted
// (a folder added while the run went on is not counted).
std::wstring ShareDoneText(int done, int total, NumberText number);

// "Done: 1,531 folders read, 1,500 album folders.", "Cancelled after 1 folder read, 0 album folders."
std::wstring EndText(int foldersRead, int albumFolders, bool cancelled, NumberText number);

// The console's summary line with the window's numbers: "1,500 written, 0 updated, ...".
std::wstring CountsText(const WalkCounts& counts, NumberText number);

// A folder whose page was kept, as the window lists it beside the failures:
// "C:\Music\A: kept, a page of ours edited since".
std::wstring KeptLine(const std::wstring& folder, KeptBecause why);

// Lines as the clipboard takes text: each ended by CR LF.
std::wstring LinesForClipboard(const std::vector<std::wstring>& lines);
