// The window's work, on threads of its own: the walk, and the count of its album folders beside it.
// The walk's thread and the window's share a Work, under its lock; the count's thread tells only its
// number.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "LibraryWalk.h"

// The walk's end, posted so that the window reads it on its own thread.
const UINT DoneMessage = WM_APP + 2;

struct Work {
    HWND window = nullptr;
    std::wstring folder;
    WalkOptions options;
    volatile LONG cancelled = 0;
    // The album folders to do, as the count's thread tells them when it ends; -1 until then, and
    // where it did not end with a count.
    volatile LONG albumFolders = -1;

    // Read by the window on its timer; written by the walk.
    CRITICAL_SECTION lock;
    std::wstring current;
    WalkCounts counts;
    // The folders that failed and those whose pages were kept, a line each, in the walk's order.
    std::vector<std::wstring> listed;
};

// The walk over `parameter`, a Work: its counts and failures as it goes, DoneMessage at its end.
DWORD WINAPI RunWork(void* parameter);

// The count of the album folders of `parameter`, a Work, into its albumFolders.
DWORD WINAPI RunCount(void* parameter);
