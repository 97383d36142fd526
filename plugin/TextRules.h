// The plug-in's text logic: plain functions over bytes, free of Windows calls, so that tests can
// call them directly.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Which byte values start a double-byte character in the ANSI code page.
struct LeadByteSet {
    bool isLeadByte[256];
};

// Fills `set` from lead-byte ranges given as (first, last) pairs, ended by a (0, 0) pair or by
// `rangeBytes`, whichever comes first: the form in which Windows reports them.
void LeadByteSetFromRanges(LeadByteSet& set, const unsigned char* ranges, size_t rangeBytes);

// Length of the folder part of a playlist entry's name: up to and including its last "\" or ":".
// With `leadBytes`, the second byte of a double-byte character is never taken for a separator.
// Zero when the name holds neither.
size_t FolderPartLength(const char* name, size_t length, const LeadByteSet* leadBytes);

// Length of the directory part of a file path: up to and including its last "\"; zero when there
// is none. Double-byte characters are honoured as in FolderPartLength.
size_t DirectoryPartLength(const char* path, size_t length, const LeadByteSet* leadBytes);

// Replaces the file name part of the NUL-terminated `path` (its `length` bytes, in a buffer of
// `capacity` bytes) with `fileName`, keeping the directory's trailing backslash. A path without a
// backslash becomes the bare `fileName`. Returns false, leaving the text unusable, when the result
// and its NUL do not fit the buffer.
bool ReplaceFileNamePart(char* path, size_t capacity, size_t length, const char* fileName,
                         const LeadByteSet* leadBytes);
// The same for a wide path, whose characters are whole in one unit each.
bool ReplaceWideFileNamePart(wchar_t* path, size_t capacity, size_t length, const wchar_t* fileName);

// The bytes that the page address carries unescaped: letters, digits and - . / : \ .
bool IsAddressSafeChar(unsigned char byte);

// Writes the escaped form of `address` to `escaped`, which must hold 3 * `length` bytes; every
// unsafe byte becomes "%" and two uppercase hexadecimal digits. Returns the escaped length; no NUL.
size_t EscapeAddress(const char* address, size_t length, char* escaped);

// The marker that stands in for an address while following is paused: a pseudo-random number
// from 0 to 99998, drawn from `state`, which starts at 0 and is advanced on every draw.
uint32_t NextMarker(uint32_t& state);

// Room for the longest 32-bit decimal text ("-2147483648") and its NUL.
const size_t DecimalTextSize = 12;

// Writes the shortest signed decimal text of `value` and a NUL; returns its length.
size_t FormatSignedDecimal(int32_t value, char (&text)[DecimalTextSize]);

// Fills `description` (capacity bytes) with title + " Plug-In v1.0 {" + fileName + "}", cut short
// to fit when it must; always NUL-terminated when capacity is not zero. Returns its length.
size_t BuildDescription(char* description, size_t capacity, const char* title, const char* fileName);

// Whether a playlist entry's folder part (its `length` bytes) is a file path of a drive or a share:
// a drive letter, ":" and "\", or "\\server\share\" with a server and a share of one or more
// bytes each. A stream, an empty entry or "C:x" is none. With `leadBytes`, the second byte of a
// double-byte character is never taken for a backslash.
bool IsDriveOrSharePath(const char* folder, size_t length, const LeadByteSet* leadBytes);

// Room for a shown page's name and its NUL: "tessaline-shown-", eight hexadecimal digits, ".html".
const size_t ShownPageNameSize = 30;

// Writes the name of the page shown for the folder `folder` (its `length` bytes): the same for
// every spelling of the folder that differs only in the case of its ASCII letters, and another for
// another folder but by chance (a 32-bit hash). Returns its length.
size_t ShownPageName(const char* folder, size_t length, char (&name)[ShownPageNameSize]);

// Appends to the command line `commandLine` (its `length` wide characters, in a buffer of
// `capacity`) a blank and `argument` (`argumentLength` characters) quoted so that a program's
// parser of its command line (the C runtime's, CommandLineToArgvW) reads back exactly `argument`:
// in double quotes, a quote in it as \", and the backslashes before a quote or before the closing
// quote doubled (a drive's root "D:\" would otherwise end in \", which reads as a quote). Returns
// the new length, with a NUL after it; 0, leaving the line unusable, when it does not fit.
size_t AppendQuotedArgument(wchar_t* commandLine, size_t capacity, size_t length, const wchar_t* argument,
                            size_t argumentLength);

// Fills `commandLine` (`capacity` wide characters) with the command line that asks the page maker
// `program` (a full path, which holds no quote) for the shown page of `folder`, written to the file
// `page`, and to post the timer message `timer` to the window `window` once it is there:
// "PROGRAM" --show "FOLDER" "PAGE" --notify WINDOW TIMER, each argument quoted as
// AppendQuotedArgument quotes it. Returns its length, with a NUL after it; 0 when it does not fit.
size_t BuildShowCommandLine(wchar_t* commandLine, size_t capacity, const wchar_t* program, size_t programLength,
                            const wchar_t* folder, size_t folderLength, const wchar_t* page, size_t pageLength,
                            uint32_t window, uint32_t timer);

// The fallback page: five lines, each ended by CR LF, redirecting to the maker's page about the
// plug-in after 30 seconds.
// What a write adds to a file's name for the temporary file that it goes to first, as the page
// maker names its own: ".tessaline-", the process id, "-", 16 digits that nobody can guess, ".tmp".
const size_t TemporarySuffixSize = 43;  // 11 + 10 digits + 1 + 16 + 4, and a NUL

// Writes that suffix, for `processId` and the 16 characters of `unguessableDigits`, into `suffix`
// and returns its length.
size_t FormatTemporarySuffix(char (&suffix)[TemporarySuffixSize], uint32_t processId, const char* unguessableDigits);

extern const char FallbackPage[];
extern const size_t FallbackPageLength;
