// The window's list of the folders that failed and of those whose pages were kept: filled as a run
// goes, copied to the clipboard, with a context menu of its own.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

void ClearFailures(HWND dialog);

// Adds the lines to the failures list, widening what it scrolls to sideways to the widest of them.
void AddFailures(HWND dialog, const std::vector<std::wstring>& failures);

// Puts the selected lines of the failures list (every line where none is selected) on the
// clipboard, as text.
void CopyFailures(HWND dialog);

// The list's context menu at `where` (as WM_CONTEXTMENU gives it): Copy and Select all.
void ShowFailuresMenu(HWND dialog, LPARAM where);
