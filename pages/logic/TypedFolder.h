// The music folder as a person types or pastes it into the window: plain functions, so that a test
// holds them to what people do.
#pragma once

#include <string>

// `typed` without the blanks around it and one pair of quotes around the rest (Explorer's "Copy as
// path" gives a path in quotes), and without the backslashes after it but a drive's own.
std::wstring FolderFromTyped(const std::wstring& typed);

// Whether `folder` is a full path: a drive and its root ("C:\Music"), or a share ("\\server\share"),
// never a name that the current folder would complete.
bool IsFullFolderPath(const std::wstring& folder);
