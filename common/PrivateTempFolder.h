// The user's own folder for the pages that the mini-browser is shown from outside the music
// folders (the shown pages, their covers, the fallback page): a temp folder may be shared by every
// user (TEMP=C:\Temp, a script's environment), and another user could then replace a page between
// its write and its load. Plain Windows calls, no exceptions: the plug-in and the page maker both
// use it, and both must find the same folder.
#pragma once

#include <windows.h>

// Room for the folder's path: the temp folder as GetTempPathW gives it (the plug-in takes up to
// 1023 characters), our folder's name with the user's SID in it, and the backslash at its end.
const DWORD PrivateTempFolderSize = 1024 + 200;

// What the name of the folder begins with; the user's SID follows ("tessaline-S-1-5-21-...").
extern const wchar_t PrivateTempFolderPrefix[];

// Fills `folder` with the user's own folder below the temp folder, with a backslash at its end,
// and returns its length; 0, and an empty text, where there is none. It is "tessaline-" and the
// user's SID, so that under a temp folder that all users share every user has one and none can
// take another's name first. Where it is missing it is made for the user alone (the user, SYSTEM
// and Administrators, nothing inherited), and the pages that earlier versions left at the top of
// the temp folder go, by the tool's own names. Where it is there, it is used only when it is a
// folder that is no link (no reparse point: a junction, a symbolic link, a Unix link as Wine shows
// it) and that belongs to the user. Never the Windows folder, which GetTempPathW gives where TMP,
// TEMP and USERPROFILE are all unset.
DWORD GetPrivateTempFolder(wchar_t (&folder)[PrivateTempFolderSize]);
