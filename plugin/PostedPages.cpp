#include "PostedPages.h"

#include <windows.h>

#include "GenPlugStructures.h"
#include "PlugMain.h"
#include "TextRules.h"

bool IsExistingFile(const char* path)
{
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(path, &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    FindClose(search);
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

namespace {

// The slot that the next post fills: the one whose text was posted PostedPageSlots posts ago.
Text& NextPostedPage()
{
    return PostedPageAddresses[NextPostedPageSlot];
}

// Posts the text of the slot that NextPostedPage gave. The player reads it when it handles the
// message, after the tick has returned, so it stays in its slot until PostedPageSlots more posts
// have been made.
void PostPageAddress(const Text& posted)
{
    PostMessageA(Plugin.hostWindow, WM_USER, reinterpret_cast<WPARAM>(posted.bytes), HostMsgOpenMiniBrowser);
    NextPostedPageSlot = (NextPostedPageSlot + 1) % PostedPageSlots;
}

// Fills `escaped` with the escaped form of the `length` bytes of `address`.
bool EscapeInto(Text& escaped, const char* address, size_t length)
{
    if (length > static_cast<size_t>(-1) / 3 || !TextReserve(escaped, length * 3)) {
        return false;
    }
    escaped.length = EscapeAddress(address, length, escaped.bytes);
    escaped.bytes[escaped.length] = '\0';
    return true;
}

}  // namespace

bool PostEscapedAddress(const char* address, size_t length)
{
    Text& posted = NextPostedPage();
    if (!EscapeInto(posted, address, length)) {
        return false;
    }
    PostPageAddress(posted);
    return true;
}

bool PostFolderPage()
{
    return PostEscapedAddress(LastPageAddress.bytes, LastPageAddress.length);
}
