// The page maker's own files in an album folder: the names that only it uses, and when each is
// made, kept, replaced and removed. The tool removes nothing but by these rules: a name read from a
// file (a marker can say anything) never chooses what goes, only the folder's listing at that
// moment does. Plain functions over names, free of Windows, so that one table of cases holds them.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

// The file that holds a folder for one run while it writes or removes there, against another run in
// this or another process, or on another machine on the same share.
extern const char OwnLockName[];

// Whether `name` is one of the tool's own cover names: "tessaline-cover." with one of the
// extensions that OwnCoverName gives, in any letter case.
bool IsOwnCoverName(const std::string& name);

// The tool's own name for a cover file that it writes beside the page, by the image's type.
std::string OwnCoverName(const std::string& imageBytes);

// What a write of a file adds to its name for the temporary file that it goes to first:
// ".tessaline-PID-DIGITS.tmp", where DIGITS are 16 lowercase hexadecimal digits that nobody can
// guess, so that nobody can plant a link of that name first.
std::string OwnTemporarySuffix(uint32_t processId, const std::string& unguessableDigits);

// Whether `name` has the form of a temporary file that a write makes (NAME and an
// OwnTemporarySuffix, whatever the process id and digits, or the ".tessaline-PID.tmp" that earlier
// versions wrote); `target`, in lower case, is then the NAME.
bool SplitTemporaryName(const std::string& name, std::string& target);

// Whether `name` is a temporary file of the tool's own: its page's or one of its covers' name with
// an OwnTemporarySuffix, whatever the process id.
bool IsOwnTemporaryName(const std::string& name);

// Whether the text of an "index.html", ours or the user's, refers to the file `fileName`.
bool PageRefersTo(const std::string& pageBytes, const std::string& fileName);

// What is known of a folder's "index.html" once the run has acted there.
enum class PageKnown {
    None,  // there is none
    Read,  // its text is at hand
    Unread,  // there is one, or something by that name, whose text was not read (a folder, a file
             // that opening would fetch from the cloud, one past the size that is read)
};

// The tool's own files in `names` (a folder's files as listed at that moment) that go: its
// temporary files, left by a run that was killed, and its own covers that no "index.html" refers
// to. Where the page is unread, every cover stays.
std::vector<std::string> OwnFilesToRemove(const std::vector<std::string>& names, PageKnown page,
                                          const std::string& pageBytes);
