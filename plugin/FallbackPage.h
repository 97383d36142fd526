// The fallback page, shown for a folder without a page of its own, and the user's own folder below
// the temp folder where it goes, with the shown pages.
#pragma once

#include <windows.h>

// Room for the user's own folder, in ANSI.
const DWORD TempFolderSize = 1024;

// Copies the user's own folder (a folder of ours below the temp folder, for the user alone), which
// ends in a backslash, into `folder` (TempFolderSize bytes) as ANSI text that names exactly that
// folder, and returns its length; 0 where there is none. Looked for when first needed and kept; a
// write that fails there forgets it, so that the next need looks again.
DWORD GetPrivateFolder(char* folder);

// Posts the fallback page, written where it is not there whole; where it cannot be had, the
// folder's own missing page. False when memory ran out before the post.
bool PostFallbackPage();
